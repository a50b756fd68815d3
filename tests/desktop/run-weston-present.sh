#!/bin/bash
# run-weston-present.sh -- on a native Wayland window the show presents through shared
# memory scaled by the compositor, and Weston's output shows the renderer's frame, whole
# and centred.
#
#   run-weston-present.sh WxH PROGRAM RENDERER DATA_DIR SHOT_DIR
#
# Weston (its pixman renderer, so that no GL driver takes part) runs nested in a virtual X
# server with an output of WxH; the program has only WAYLAND_DISPLAY. Enter on the launcher
# starts the show; NIVAFLARE_START_PASS and NIVAFLARE_FREEZE_FRAME make one frame of the
# snowfall the first shown and hold it. The present counter must name the wayland path.
# At 800x600 the compositor does not scale: the output must equal the renderer's PNG of
# that frame pixel for pixel. At any other size the bars beside the letterbox must be
# black and the picture inside it close to the frame scaled by ImageMagick (the
# compositor's own filter decides the last bit of each pixel).
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
SIZE=$1 PROGRAM=$2 RENDERER=$3 DATA=$4 SHOTS=$5
FRAME=400 # snow falling on the landscape as it fades in
W=${SIZE%x*} H=${SIZE#*x}
NAME=weston-present-$SIZE CASE=$NAME
TOOLS="Xvfb xdotool import convert compare weston"
. "$(dirname "$0")/common.sh"

"$RENDERER" --data "$DATA" --frames $((FRAME + 2)) --png "$WORK/ref" --png-frames $FRAME >/dev/null 2>&1 ||
    fail "the renderer failed"
REF=$(printf '%s/ref/frame-%05d.png' "$WORK" $FRAME)
[ -f "$REF" ] || fail "no reference frame"

Xvfb -displayfd 3 -screen 0 "$((W + 64))x$((H + 64))x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
HOST=:$(head -1 "$WORK/display")
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff203050\n' >"$WORK/weston.ini"
DISPLAY=$HOST weston --backend=x11-backend.so --use-pixman --width="$W" --height="$H" --socket=wayland-test \
    --config="$WORK/weston.ini" >"$WORK/weston.log" 2>&1 &
HPID=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-test" ] || fail "weston did not start: $(tail -5 "$WORK/weston.log")"

(cd "$DATA" && unset DISPLAY && WAYLAND_DISPLAY=wayland-test SDL_AUDIODRIVER=dummy NIVAFLARE_START_PASS=$((FRAME + 1)) \
    NIVAFLARE_FREEZE_FRAME=$FRAME NIVAFLARE_PRESENT_STATS=1 exec "$PROGRAM") >"$WORK/program.log" 2>&1 &
PID=$!
export DISPLAY=$HOST

# Enter on the launcher (Weston gives it the keyboard once it shows) until the screen opens.
Started() {
    grep -q presents "$WORK/program.log" && return 0
    kill -0 "$PID" 2>/dev/null || fail "the program ended at the launcher"
    xdotool mousemove $((W / 2)) $((H - 10)) key Return
    sleep 0.5
    return 1
}
Poll 30 Started || fail "the screen never opened"
# The frozen frame shown 30 times over.
Shown() {
    n=$(grep -o '[0-9]* presents' "$WORK/program.log" | tail -1 | cut -d' ' -f1)
    [ "${n:-0}" -gt 30 ]
}
Poll 30 Shown || fail "only ${n:-0} presents in 30 s"
grep -q "on the wayland path" "$WORK/program.log" ||
    fail "not on the wayland path: $(grep -o 'on the [a-z]* path' "$WORK/program.log" | tail -1)"

if [ $((W * 600)) -le $((H * 800)) ]; then BW=$W BH=$((W * 600 / 800)); else BH=$H BW=$((H * 800 / 600)); fi
BX=$(((W - BW) / 2)) BY=$(((H - BH) / 2))
SHOT=$SHOTS/$NAME.png
import -window root "$WORK/root.png" 2>/dev/null || fail "no screenshot"
convert "$WORK/root.png" -crop "${W}x$H+0+0" +repage "$SHOT"
if [ "$SIZE" = 800x600 ]; then
    # The count of differing pixels is the first word: ImageMagick 6 prints "0", 7 "0 (0)".
    diff=$(compare -metric AE "$SHOT" "$REF" "$SHOTS/$NAME-diff.png" 2>&1)
    [ "${diff%% *}" = 0 ] || fail "$diff pixels differ from the renderer's frame $FRAME (see $SHOTS/$NAME-diff.png)"
else
    # Bars: nothing but black outside the letterbox (a pixel of it either side left out,
    # where the compositor's filter may blend the picture's edge).
    convert "$SHOT" -fill magenta -draw "rectangle $((BX - 1)),$((BY - 1)) $((BX + BW)),$((BY + BH))" \
        -fill black -opaque magenta -fill white +opaque black "$WORK/bars.png"
    lit=$(convert "$WORK/bars.png" -colorspace gray -format "%[fx:round(mean*w*h)]" info:)
    [ "$lit" = 0 ] || fail "$lit pixels beside the ${BW}x$BH letterbox at $BX,$BY are not black"
    # The picture: both it and the frame averaged down to 400 x 300, where the filters'
    # differences are gone, within 3 % (RMS); and far nearer the frame than to the frame
    # moved by 4 of those pixels (a letterbox misplaced, or the wrong picture).
    convert "$SHOT" -crop "${BW}x$BH+$BX+$BY" +repage -scale '400x300!' "$WORK/box.png"
    convert "$REF" -scale '400x300!' "$WORK/expected.png"
    rmse=$(compare -metric RMSE "$WORK/box.png" "$WORK/expected.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
    awk -v e="$rmse" 'BEGIN { exit !(e < 0.03) }' ||
        fail "the letterbox differs from the frame by $rmse RMS (both averaged to 400x300)"
    convert "$WORK/expected.png" -roll +4+4 "$WORK/shifted.png"
    far=$(compare -metric RMSE "$WORK/box.png" "$WORK/shifted.png" null: 2>&1 | sed 's/.*(\(.*\)).*/\1/')
    awk -v e="$rmse" -v f="$far" 'BEGIN { exit !(e < f / 2) }' ||
        fail "the letterbox is as close to the frame moved ($far) as to the frame ($rmse)"
    echo "letterbox ${BW}x$BH at $BX,$BY: $rmse RMS from the frame (moved 4 pixels: $far), both averaged to 400x300"
fi
xdotool key Escape
WaitExit 20
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
echo "PASS ($NAME)"
