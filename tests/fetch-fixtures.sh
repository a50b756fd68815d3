#!/bin/sh
# Fetches real media files from Debian packages into the fixture folder (nothing of
# them is committed): .cache/fixtures in the source tree unless a folder is given.
# Every build's tests read that one folder, and make clean keeps it. Each fetch-*.sh
# beside this script adds one set; a set already complete is left alone. Fetches
# run one at a time under a lock, so two builds fetching at once share one download.
set -e
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:-$here/../.cache/fixtures}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
if [ -z "$NIVA_FIXTURES_LOCKED" ]; then
    NIVA_FIXTURES_LOCKED=1 exec flock "$dest/.lock" sh "$0" "$dest"
fi
for f in "$here"/fixtures/fetch-*.sh; do
    [ -e "$f" ] || continue
    sh "$f" "$dest"
done
