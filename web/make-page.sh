#!/bin/sh
# Makes the player page from its template: the program's JS as it is, its WebAssembly
# (code, data files and font) gzipped and in base64, so that one file holds everything.
#   web/make-page.sh TEMPLATE PROGRAM.js PROGRAM.wasm OUT.html
set -e
template=$1 js=$2 wasm=$3 out=$4
tmp=$out.tmp
{
    sed -n '1,/\/\*NIVAFLARE-WASM\*\//p' "$template" | sed '$d'
    gzip -9nc "$wasm" | base64 -w 0
    sed -n '/\/\*NIVAFLARE-WASM\*\//,/\/\*NIVAFLARE-PROGRAM\*\//p' "$template" | sed '1d;$d'
    # Nothing in the program may close its script element early.
    sed 's#</script#<\\/script#g' "$js"
    sed -n '/\/\*NIVAFLARE-PROGRAM\*\//,$p' "$template" | sed '1d'
} > "$tmp"
mv "$tmp" "$out"
