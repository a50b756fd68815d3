#!/bin/sh
# check-table-order.sh CXX SOURCE_DIR [FLAGS...] -- a back-end table with two entries swapped does not
# compile, while the same table in order does (so the failure is the swap's, not the file's).
cxx=$1 src=$2
shift 2
file=$src/tests/contract/table-order.cpp
if ! out=$("$cxx" -std=c++20 -fsyntax-only "$@" -I "$src" "$file" 2>&1); then
    echo "the table in order does not compile:"; echo "$out"; exit 1
fi
if out=$("$cxx" -std=c++20 -fsyntax-only -DSWAP "$@" -I "$src" "$file" 2>&1); then
    echo "a table with soundStop before serviceStart compiled"; exit 1
fi
echo "$out" | grep -i "designator\|order" | head -2
echo "in order: compiles; swapped: refused"
