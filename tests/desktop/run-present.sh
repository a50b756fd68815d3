#!/bin/bash
# run-present.sh -- the real program's window shows exactly the renderer's frame,
# nearest-scaled into the screen with the aspect kept and black bars around.
#
#   run-present.sh PATH WxH PROGRAM RENDERER DATA_DIR SHOT_DIR
#
# PATH: surface or texture (NIVAFLARE_PRESENT). The program runs on its own virtual X
# server of WxH pixels; START is clicked; NIVAFLARE_START_PASS and NIVAFLARE_FREEZE_FRAME
# make one frame of the snowfall the first shown and hold it on the screen while the show
# goes on, so the screenshot cannot catch the frame before or after. The expected picture
# is the renderer's PNG of that frame, point-scaled by ImageMagick into the letterbox.
# Exit 0 on a pixel-exact match, 1 on any difference, 77 when a tool is missing.
set -u
PRESENT=$1 SIZE=$2 PROGRAM=$3 RENDERER=$4 DATA=$5 SHOTS=$6
TITLE="Nivaflare 2oo6"
FRAME=400 # snow falling on the landscape as it fades in
W=${SIZE%x*} H=${SIZE#*x}

NAME=present-$PRESENT-$SIZE CASE=present-$PRESENT-$SIZE
TOOLS="Xvfb xdotool import convert compare"
. "$(dirname "$0")/common.sh"

"$RENDERER" --data "$DATA" --frames $((FRAME + 2)) --png "$WORK/ref" --png-frames $FRAME >/dev/null 2>&1 ||
    fail "the renderer failed"
REF=$(printf '%s/ref/frame-%05d.png' "$WORK" $FRAME)
[ -f "$REF" ] || fail "no reference frame"

Xvfb -displayfd 3 -screen 0 "${W}x${H}x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")

(cd "$DATA" && SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT=$PRESENT NIVAFLARE_START_PASS=$((FRAME + 1)) NIVAFLARE_FREEZE_FRAME=$FRAME \
    NIVAFLARE_SCALE=nearest \
    NIVAFLARE_PRESENT_STATS=1 exec "$PROGRAM") >"$WORK/program.log" 2>&1 &
PID=$!
LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$LAUNCHER")"
# The button is added after the window shows: until its lit top-left edge is there.
ButtonDrawn() {
    import -window root "$WORK/launcher.png" 2>/dev/null &&
        [ "$(convert "$WORK/launcher.png" -format "%[hex:p{$((X + 60)),$((Y + 115))}]" info: 2>/dev/null)" = FFFFFF ]
}
Poll 10 ButtonDrawn || fail "no START button in the launcher"
xdotool mousemove $((X + 90)) $((Y + 125)) click 1

# The frozen frame shown 30 times over: the kit reports the presents it has shown every second.
for _ in $(seq 300); do
    n=$(grep -o '[0-9]* presents' "$WORK/program.log" | tail -1 | cut -d' ' -f1)
    [ "${n:-0}" -gt 30 ] && break
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    sleep 0.1
done
[ "${n:-0}" -gt 30 ] || fail "only ${n:-0} presents in 30 s"
grep -q "on the $PRESENT path" "$WORK/program.log" || fail "not on the $PRESENT path"

# The letterbox: the largest rectangle of 4:3 that fits, centred.
if [ $((W * 600)) -le $((H * 800)) ]; then BW=$W BH=$((W * 600 / 800)); else BH=$H BW=$((H * 800 / 600)); fi
convert "$REF" -filter point -resize "${BW}x${BH}!" -background black -gravity center -extent "${W}x${H}" \
    "$WORK/expected.png"
import -window root "$SHOTS/$NAME.png" 2>/dev/null || fail "no screenshot"
# The count of differing pixels is the first word: ImageMagick 6 prints "0", 7 "0 (0)".
diff=$(compare -metric AE "$SHOTS/$NAME.png" "$WORK/expected.png" "$SHOTS/$NAME-diff.png" 2>&1)
[ "${diff%% *}" = 0 ] || fail "$diff pixels differ from the renderer's frame $FRAME scaled to ${BW}x$BH (see $SHOTS/$NAME-diff.png)"
echo "PASS ($NAME)"
