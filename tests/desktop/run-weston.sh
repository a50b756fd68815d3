#!/bin/bash
# run-weston.sh -- runs the real program on a Wayland compositor (Weston, nested in a
# virtual X server) and drives it as a user would: the launcher shows with a title bar,
# Enter starts the show, its frames reach the screen, Escape ends it with exit 0.
#
#   run-weston.sh CASE PROGRAM DATA_DIR SHOT_DIR
#
# CASE: native    only WAYLAND_DISPLAY is set: the program speaks Wayland itself, its title bars
#                 drawn by libdecor's plugin
#       xwayland  DISPLAY (Weston's XWayland) and WAYLAND_DISPLAY both, as on a GNOME or
#                 KDE Wayland session: the program goes through X11
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
# Screenshots of Weston's output with the launcher and with the show are left in SHOT_DIR.
#
# Weston draws its output into one X window at the top-left of the virtual X server;
# keys typed there (xdotool, with the pointer over it) go to Weston's focused window.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 SHOTS=$4
TITLE="Nivaflare 2oo6"
OUT_W=1024 OUT_H=768
FACE=D4D0C8   # the launcher's face grey

TOOLS="Xvfb xdotool import convert compare weston"
[ "$CASE" = xwayland ] && TOOLS="$TOOLS Xwayland"
. "$(dirname "$0")/common.sh"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
HOST=:$(head -1 "$WORK/display")

# Weston with no panel and a plain background, so the launcher's grey is the program's.
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$WORK/weston.ini" <<EOF
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff203050
[xwayland]
path=$(command -v Xwayland || echo /usr/bin/Xwayland)
EOF
extra=
[ "$CASE" = xwayland ] && extra=--xwayland
DISPLAY=$HOST weston --backend=x11-backend.so --width=$OUT_W --height=$OUT_H --socket=wayland-test \
    --config="$WORK/weston.ini" $extra >"$WORK/weston.log" 2>&1 &
HPID=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-test" ] || fail "weston did not start: $(tail -5 "$WORK/weston.log")"

# The show starts as the party room fades in, bright and moving (the bottle worked open),
# the passes before drawn but neither shown nor waited for (see README, For developers).
START_PASS=1880
if [ "$CASE" = xwayland ]; then
    for _ in $(seq 100); do grep -q 'xserver listening on display' "$WORK/weston.log" && break; sleep 0.1; done
    XW=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/weston.log" | head -1)
    [ -n "$XW" ] || fail "weston started no XWayland: $(tail -5 "$WORK/weston.log")"
    (cd "$DATA" && DISPLAY=$XW WAYLAND_DISPLAY=wayland-test SDL_AUDIODRIVER=dummy NIVAFLARE_START_PASS=$START_PASS \
        exec "$PROGRAM") \
        >"$WORK/program.log" 2>&1 &
else
    (cd "$DATA" && unset DISPLAY && WAYLAND_DISPLAY=wayland-test SDL_AUDIODRIVER=dummy NIVAFLARE_START_PASS=$START_PASS \
        exec "$PROGRAM") \
        >"$WORK/program.log" 2>&1 &
fi
PID=$!
export DISPLAY=$HOST

# Pixels of one colour, and lit pixels, in Weston's output.
FaceCount() {
    convert "$1" -crop "${OUT_W}x$OUT_H+0+0" +repage -fill black +opaque "#$FACE" -fill white -opaque "#$FACE" \
        -colorspace gray -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
LitCount() {
    convert "$1" -crop "${OUT_W}x$OUT_H+0+0" +repage -colorspace gray -threshold 50% \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}

# ---- The launcher ----
SHOT=$SHOTS/weston-$CASE-launcher.png
face=0
for _ in $(seq $((200 * ${NIVA_TEST_SLOW:-1}))); do
    import -window root "$SHOT" 2>/dev/null
    face=$(FaceCount "$SHOT")
    [ "${face:-0}" -ge 15000 ] && break
    kill -0 "$PID" 2>/dev/null || fail "the program ended at the launcher"
    sleep 0.1
done
[ "${face:-0}" -ge 15000 ] || fail "no launcher on Weston's screen within 20 s ($face face-grey pixels)"
# A title bar above it, either way: libdecor's plugin draws it natively, Weston's window
# manager for an X window. The launcher's client area is the face grey's bounding box; the
# strip just above it is neither that grey nor the background (once drawn: polled).
TitleBar() {
    import -window root "$SHOT" 2>/dev/null || return 1
    box=$(convert "$SHOT" -crop "${OUT_W}x$OUT_H+0+0" +repage -fill black +opaque "#$FACE" -format "%@" info: 2>/dev/null)
    bw=${box%%x*} rest=${box#*x}; bh=${rest%%+*}; rest=${rest#*+}; bx=${rest%%+*}; by=${rest#*+}
    [ "${by:-0}" -ge 16 ] 2>/dev/null || return 1
    bar=$(convert "$SHOT" -crop "${bw}x12+$bx+$((by - 14))" +repage -fuzz 6% -fill magenta -opaque "#203050" \
        -opaque "#$FACE" -fill white +opaque magenta -fill black -opaque magenta -colorspace gray \
        -format "%[fx:round(100*mean)]" info: 2>/dev/null)
    [ "${bar:-0}" -ge 60 ] 2>/dev/null
}
Poll 10 TitleBar || fail "no title bar above the launcher (${bar:-no} % of the strip drawn; client area ${box:-none})"
echo "title bar above the launcher's ${bw}x$bh client area at $bx,$by: $bar % of the strip drawn"
if [ "$CASE" = xwayland ]; then
    # Through X11: the launcher is an X window of XWayland's.
    DISPLAY=$XW xdotool search --name "^$TITLE\$" >/dev/null || fail "the launcher is no X window on XWayland"
fi

# ---- Enter starts the show ----
xdotool mousemove $((OUT_W / 2)) $((OUT_H - 10))
xdotool key Return
# Its frames reach the screen: the launcher's grey is covered, the picture lights up
# (the party room fades in from black) and moves (the bottle).
SHOT=$SHOTS/weston-$CASE-show.png
lit=0 face=$((OUT_W * OUT_H)) moved=no
for _ in $(seq $((120 * ${NIVA_TEST_SLOW:-1}))); do
    import -window root "$SHOT" 2>/dev/null
    face=$(FaceCount "$SHOT")
    lit=$(LitCount "$SHOT")
    if [ "${face:-1}" -lt 500 ] && [ "${lit:-0}" -ge 20000 ]; then
        sleep 0.3
        import -window root "$WORK/later.png" 2>/dev/null
        diff=$(compare -metric AE "$SHOT" "$WORK/later.png" null: 2>&1)
        [ "${diff%% *}" -ge 50 ] 2>/dev/null && moved=yes && break
    fi
    kill -0 "$PID" 2>/dev/null || fail "the program ended before the show played"
    sleep 0.25
done
[ "${face:-1}" -lt 500 ] || fail "the launcher is still on the screen ($face face-grey pixels)"
[ "${lit:-0}" -ge 20000 ] || fail "the show's frames do not reach the screen ($lit lit pixels)"
[ $moved = yes ] || fail "the show's picture does not move"

# ---- Escape ends it ----
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
WaitExit 20
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
echo "PASS (weston $CASE)"
