#!/bin/sh
# make-art.sh -- renders the picture sources in assets/src and encodes them into
# assets/images (the files compiled into the program). Running it twice gives
# the same bytes. Needs rsvg-convert, cjpeg and djpeg, and python3.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
work="${ART_WORK:-$top/build-art/work}"
mkdir -p "$work"
# Debian's own Python first, so the zlib that packs the PNGs is the system's.
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" -B "$top/tools/art/build.py" "$top" "$work"
