#!/bin/sh
# Fetches real media files from Debian packages into the fixture folder given
# as $1 (nothing of them is committed). Each fetch-*.sh beside this script adds
# one set; a set already present is left alone.
set -e
dest=${1:?usage: fetch-fixtures.sh DIR}
mkdir -p "$dest"
here=$(cd "$(dirname "$0")" && pwd)
for f in "$here"/fixtures/fetch-*.sh; do
    [ -e "$f" ] || continue
    sh "$f" "$dest"
done
