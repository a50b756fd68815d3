#!/bin/sh
# Makes the show's data files from our generators and writes them to data/:
# music.xm, bang.ogg, silbido.ogg, bang1.ogg, tick.ogg, chime.ogg and mess0.png .. mess120.png.
#
#   tools/data/make-data.sh           regenerate data/
#   tools/data/make-data.sh --preview contact sheets of the patterns (4x) and simulated
#                                     bursts at three spreads, in build-data/preview
#   tools/data/make-data.sh --check   regenerate into the work dir, then check the
#                                     result: identical to data/, the module renders in
#                                     openmpt123 and xmp without warnings and neither
#                                     clips nor falls silent, ogginfo and pngcheck accept
#                                     every file.
# Everything is deterministic: seeded noise, fixed Ogg serial numbers, no dates.
set -eu
export PYTHONDONTWRITEBYTECODE=1
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
WORK=${BUILD_DATA:-$ROOT/build-data}/gen
OUT=$ROOT/data
MODE=${1:-make}

cd "$HERE"
if [ "$MODE" = "--preview" ]; then
    P=${BUILD_DATA:-$ROOT/build-data}/preview
    mkdir -p "$P"
    python3 preview.py sheet "$P/message.png" 0 39
    python3 preview.py sheet "$P/small.png" 40 82
    python3 preview.py sheet "$P/large.png" 83 120
    for n in 1 18 44 90 101; do
        s="4 8 12"
        [ $n -gt 82 ] && s="4 9 16"
        python3 preview.py burst "$P/burst-$n.png" $n $s
    done
    echo "preview: $(ls "$P" | wc -l) pictures in $P"
    exit 0
fi

rm -rf "$WORK"
mkdir -p "$WORK/out"

python3 sounds.py "$WORK"
serial=1
for name in bang silbido bang1 tick chime; do
    oggenc --quiet --serial $serial --quality 5 -o "$WORK/out/$name.ogg" "$WORK/$name.wav"
    serial=$((serial + 1))
done
python3 music.py "$WORK/out/music.xm"
python3 patterns.py "$WORK/out"

if [ "$MODE" != "--check" ]; then
    mkdir -p "$OUT"
    cp "$WORK"/out/* "$OUT"/
    echo "data: wrote $(ls "$WORK/out" | wc -l) files to $OUT"
    exit 0
fi

fail=0
say() { echo "check: $*"; }
bad() { echo "check FAILED: $*"; fail=1; }

# 1. The committed files are exactly what the tools make.
for f in "$WORK"/out/*; do
    cmp -s "$f" "$OUT/$(basename "$f")" || bad "$(basename "$f") differs from data/"
done
[ "$(ls "$OUT" | wc -l)" -eq 127 ] || bad "data/ holds $(ls "$OUT" | wc -l) files, expected 127"

# 2. The module: both players render it without a warning; the mix neither clips nor falls silent.
xm=$WORK/out/music.xm
openmpt123 --batch --force --render "$xm" >"$WORK/openmpt.log" 2>&1 || bad "openmpt123 failed"
if grep -iE 'warn|error|invalid|unsupported' "$WORK/openmpt.log"; then bad "openmpt123 warned"; fi
xmp --quiet -o "$WORK/xmp.wav" "$xm" >"$WORK/xmp.log" 2>&1 || bad "xmp failed"
if grep -iE 'warn|error|invalid|unsupported|can.t' "$WORK/xmp.log"; then bad "xmp warned"; fi
for wav in "$xm.wav" "$WORK/xmp.wav"; do
    sox "$wav" -n stat 2>"$WORK/stat.txt" || bad "sox could not read $wav"
    peak=$(awk '/Maximum amplitude/ {a=$3} /Minimum amplitude/ {b=-$3} END {print (a>b)?a:b}' "$WORK/stat.txt")
    rms=$(awk '/RMS +amplitude/ {print $3}' "$WORK/stat.txt")
    len=$(awk '/Length/ {print $3}' "$WORK/stat.txt")
    say "$(basename "$wav"): length ${len}s peak $peak rms $rms"
    awk -v p="$peak" -v r="$rms" -v l="$len" 'BEGIN {exit !(p < 0.999 && r > 0.05 && r < 0.25 && l >= 90 && l <= 180)}' ||
        bad "$(basename "$wav") out of range (peak below 1, rms 0.05..0.25, 90..180 s)"
done
i=0
while [ $i -lt 54 ]; do
    r=$(sox "$xm.wav" -n trim $((i * 2)) 2 stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
    awk -v r="$r" 'BEGIN {exit !(r > 0.01)}' || bad "silence near ${i}x2 s (rms $r)"
    i=$((i + 1))
done

# 3. The sounds and the patterns.
for name in bang silbido bang1 tick chime; do
    ogginfo "$WORK/out/$name.ogg" >"$WORK/ogginfo.log" 2>&1 || bad "ogginfo rejects $name.ogg"
    if grep -iE 'warn|error' "$WORK/ogginfo.log"; then bad "ogginfo warned on $name.ogg"; fi
done
pngcheck -q "$WORK"/out/mess*.png || bad "pngcheck rejects a pattern"
n=$(ls "$WORK"/out/mess*.png | wc -l)
[ "$n" -eq 121 ] || bad "$n pattern files, expected 121"

[ $fail -eq 0 ] && say "all data files pass"
exit $fail
