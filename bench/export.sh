#!/bin/bash
# export.sh -- how fast nivaflare-render writes a video, as a user runs it: the opening
# 1,500 frames (20 s of show) and the whole default run (through the fireworks' first
# minute, 92 s), each RUNS times, timed by /usr/bin/time -v. Printed per run: wall
# seconds, times real time, CPU seconds (all processes), the largest process's peak
# memory, the file's size; then the best run of each.
#
#   bench/export.sh RENDERER [RUNS]
#
# NIVAFLARE_VIDEO_PIECES passes through.
set -u
RENDER=$(realpath "$1")
RUNS=${2:-3}
for tool in ffmpeg /usr/bin/time awk; do
    command -v $tool >/dev/null || { echo "export.sh: $tool is not installed"; exit 1; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

printf '%-8s %5s %8s %10s %8s %10s %9s\n' frames run "wall s" "x realtime" "cpu s" "peak MB" "size MB"
for frames in 1500 6933; do
    best=
    for run in $(seq "$RUNS"); do
        rm -f "$WORK/v.mp4"
        /usr/bin/time -v -o "$WORK/time.txt" "$RENDER" --frames "$frames" --video "$WORK/v.mp4" || exit 1
        # The video holds frames + 1 pictures (from the first present), 75 a second.
        awk -v frames="$frames" -v run="$run" -v size="$(stat -c %s "$WORK/v.mp4")" '
            /Elapsed \(wall clock\)/ { n = split($NF, t, ":"); wall = (n == 3 ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2]) }
            /User time/ { cpu += $NF } /System time/ { cpu += $NF }
            /Maximum resident/ { peak = $NF / 1024 }
            END { printf "%-8d %5d %8.2f %10.1f %8.1f %10.1f %9.1f\n", frames, run, wall, (frames + 1) / 75 / wall, cpu, peak, size / 1e6 }
        ' "$WORK/time.txt" | tee -a "$WORK/rows.txt"
    done
done
echo "best of $RUNS:"
awk '{ if (!($1 in best) || $3 < best[$1]) { best[$1] = $3; row[$1] = $0 } } END { for (f in row) print row[f] }' "$WORK/rows.txt" | sort -n
