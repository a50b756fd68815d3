#!/bin/bash
# run-launcher.sh -- runs the real program on its own virtual X server and drives its
# launcher like a user would.
#
#   run-launcher.sh CASE PROGRAM DATA_DIR CLOSE_TOOL SHOT_DIR
#
# CASE: start  click START, the show opens, Escape ends it
#       space  Space on the focused START button instead of a click
#       close  a close request on the launcher ends the program, no show
#       empty  as start, run from an empty directory (no music, sounds or patterns)
#       fifo   as start, with FIFOs under the names music.xm, bang.ogg and mess5.png
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
# Screenshots of the launcher and the show are left in SHOT_DIR.
#
# The X server runs no window manager, so window positions are client positions,
# keyboard focus is given with `xdotool windowfocus` (what a manager does when a
# window maps), and the close box is a WM_DELETE_WINDOW message sent by CLOSE_TOOL.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 CLOSER=$4 SHOTS=$5
TITLE="Nivaflare 2oo6"
SCREEN_W=1024 SCREEN_H=768
FACE=D4D0C8 HILIGHT=FFFFFF DARK=404040   # the launcher's face grey and button edges

TOOLS="Xvfb xdotool xprop import convert"
. "$(dirname "$0")/common.sh"

# A display of its own: the server picks a free number and tells it on fd 3.
Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")

RUNDIR=$DATA
if [ "$CASE" = empty ]; then
    RUNDIR=$WORK/empty
    mkdir -p "$RUNDIR"
elif [ "$CASE" = fifo ]; then
    # Nothing ever writes to them: a program that opened one to read would wait forever.
    RUNDIR=$WORK/fifo
    cp -r "$DATA" "$RUNDIR"
    for name in music.xm bang.ogg mess5.png; do
        rm -f "$RUNDIR/$name"
        mkfifo "$RUNDIR/$name"
    done
fi
(cd "$RUNDIR" && SDL_AUDIODRIVER=dummy exec "$PROGRAM") >"$WORK/program.log" 2>&1 &
PID=$!

Pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null; }
# Dark (text) pixels in a rectangle of a picture.
DarkCount() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 45% -negate \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}

# ---- The launcher ----
LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$LAUNCHER")"
LX=$X LY=$Y
[ "$WIDTH" = 180 ] && [ "$HEIGHT" = 170 ] || fail "launcher client area ${WIDTH}x$HEIGHT, not 180x170"
CX=$(((SCREEN_W - 180) / 2)) CY=$(((SCREEN_H - 170) / 2))
[ $((LX - CX)) -ge -1 ] && [ $((LX - CX)) -le 1 ] && [ $((LY - CY)) -ge -1 ] && [ $((LY - CY)) -le 1 ] ||
    fail "launcher at $LX,$LY, not centred at $CX,$CY"

# Fixed size (minimum = maximum = the client area) and an icon for the caption.
hints=$(xprop -id "$LAUNCHER" WM_NORMAL_HINTS)
echo "$hints" | grep -q "minimum size: 180 by 170" && echo "$hints" | grep -q "maximum size: 180 by 170" ||
    fail "the launcher can be resized: $hints"
xprop -id "$LAUNCHER" _NET_WM_ICON | grep -q "Icon (" || fail "the launcher has no icon"

SHOT=$SHOTS/$CASE-launcher.png
# The window shows before its controls are added: wait for the background and the
# button (the last control is added after it, so wait for the mailto line too).
for _ in $(seq 100); do
    import -window root "$SHOT" 2>/dev/null
    [ "$(Pixel "$SHOT" $((LX + 5)) $((LY + 100)))" = $FACE ] &&
        [ "$(Pixel "$SHOT" $((LX + 60)) $((LY + 115)))" = $HILIGHT ] &&
        [ "$(DarkCount "$SHOT" "$LX" $((LY + 150)) 180 16)" -ge 20 ] 2>/dev/null && break
    sleep 0.1
done
[ "$(Pixel "$SHOT" $((LX + 5)) $((LY + 100)))" = $FACE ] || fail "launcher background is not the face grey"
convert "$SHOT" -crop "180x170+$LX+$LY" +repage "$SHOTS/$CASE-launcher-window.png"
# The raised START button: lit top-left, dark bottom-right.
[ "$(Pixel "$SHOT" $((LX + 60)) $((LY + 115)))" = $HILIGHT ] || fail "START has no lit top-left edge"
[ "$(Pixel "$SHOT" $((LX + 119)) $((LY + 134)))" = $DARK ] || fail "START has no dark bottom-right edge"
# Text on each of the five lines and on the button; none between the lines.
for row in 8 40 60 80 150; do
    n=$(DarkCount "$SHOT" "$LX" $((LY + row)) 180 16)
    [ "${n:-0}" -ge 20 ] || fail "no text on the line at y $row ($n dark pixels)"
done
n=$(DarkCount "$SHOT" $((LX + 64)) $((LY + 119)) 52 12)
[ "${n:-0}" -ge 15 ] || fail "no caption on START"
n=$(DarkCount "$SHOT" "$LX" $((LY + 97)) 180 16)
[ "${n:-1}" -eq 0 ] || fail "stray dark pixels between the credits and START"

# ---- The user's action ----
case $CASE in
start | empty | fifo) xdotool mousemove $((LX + 90)) $((LY + 125)) click 1 ;;
space)
    xdotool mousemove $((LX + 20)) $((LY + 30))
    xdotool windowfocus --sync "$LAUNCHER"
    xdotool key space
    ;;
close) "$CLOSER" "$LAUNCHER" || fail "could not send the close request" ;;
*) fail "unknown case" ;;
esac

if [ "$CASE" = close ]; then
    WaitExit 15
    [ "$CODE" = 0 ] || fail "closing the launcher: exit $CODE, wanted 0"
    echo "PASS ($CASE)"
    exit 0
fi

# ---- The show ----
# The show's window, as it is now: SDL may replace the X window while it sets up
# its renderer, so it is looked up again before each use.
FindShow() {
    SHOW=
    for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
        [ "$w" = "$LAUNCHER" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
        [ "${WIDTH:-0}" -ge 800 ] && [ "${HEIGHT:-0}" -ge 600 ] && SHOW=$w && return
    done
}
for _ in $(seq 300); do
    FindShow
    [ -n "$SHOW" ] && break
    kill -0 "$PID" 2>/dev/null || fail "the program ended before the show opened"
    sleep 0.1
done
[ -n "$SHOW" ] || fail "no show window of at least 800x600 within 30 s"
kill -0 "$PID" 2>/dev/null || fail "the program ended at the start of the show"
# The show paints: its window covers the launcher, and something other than black
# appears in it (the first scene fades in from black).
SHOT=$SHOTS/$CASE-show.png
lit=0 covered=no
for _ in $(seq 60); do
    import -window root "$SHOT" 2>/dev/null
    FindShow
    if [ -n "$SHOW" ]; then
        lit=$(convert "$SHOT" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -colorspace gray -threshold 4% \
            -format "%[fx:round(mean*w*h)]" info: 2>/dev/null)
        covered=yes
        [ "$(Pixel "$SHOT" $((LX + 5)) $((LY + 100)))" = $FACE ] && covered=no
        [ "${lit:-0}" -ge 1000 ] && [ $covered = yes ] && break
    fi
    sleep 0.25
done
[ -n "$SHOW" ] || fail "the show window went away"
[ $covered = yes ] || fail "the launcher is not covered by the show"
[ "${lit:-0}" -ge 1000 ] || fail "the show window stays black"
echo "show window ${WIDTH}x$HEIGHT at $X,$Y"

# Keys go where the pointer is and to the focused window.
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool windowfocus --sync "$SHOW"
xdotool keydown Escape   # held across a few frames, as a hand would
sleep 0.3
xdotool keyup Escape
WaitExit 20
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
echo "PASS ($CASE)"
