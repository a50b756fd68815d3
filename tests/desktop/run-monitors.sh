#!/bin/bash
# run-monitors.sh -- the real program on a 3840 x 1080 virtual screen of two monitors,
# with no window manager: one Xvfb output that `xrandr --setmonitor` splits in two (monitors
# SDL does not see), or two outputs of Xorg's dummy driver (which SDL sees too): the launcher opens whole on the pointer's monitor (the primary when the
# pointer is on none, the chosen one with --screen), START fills the monitor the launcher
# is on and that one alone, F11 gives a window centred there and full screen again,
# --screen N plays on monitor N, and a monitor that is not there is refused.
#
#   run-monitors.sh SETUP PROGRAM DATA_DIR SHOT_DIR
#
# SETUP: split    two halves, the left one first
#        swapped  two halves, the right one first
#        primary  two monitors with a gap between them, the second made primary
#        outputs  two outputs side by side, the right one primary (so numbered first)
#        openbox  split as above, under openbox (a window manager that frames windows and
#                 makes full screen on the monitor a window is on): full screen exactly so,
#                 the framed launcher and window whole on their monitor
# Where each monitor is, and its number, is read back from `xrandr --listmonitors`.
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 SHOTS=$4
TITLE="Nivaflare 2oo6"
TOOLS="Xvfb xrandr xdotool xwininfo import convert"
[ "$CASE" = outputs ] && TOOLS="Xorg xrandr xdotool xwininfo import convert"
[ "$CASE" = openbox ] && TOOLS="$TOOLS openbox xprop"
. "$(dirname "$0")/common.sh"
# ImageMagick's threads crawl on a loaded machine; one is plenty for a window's picture.
export MAGICK_THREAD_LIMIT=1

if [ "$CASE" = outputs ]; then
    [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] || { echo "SKIP: no dummy video driver for Xorg"; exit 77; }
    # A server of its own: no input devices, the one screen's outputs made 1920 x 1080 below.
    cat >"$WORK/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "panel"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "panel"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
CONF
    Xorg -displayfd 3 -config "$WORK/xorg.conf" -logfile "$WORK/xorg.log" -nolisten tcp -noreset \
        3>"$WORK/display" 2>"$WORK/xvfb.log" &
else
    Xvfb -displayfd 3 -screen 0 3840x1080x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
fi
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")

# Each monitor as NAME WIDTHxHEIGHT+X+Y, the first holding the screen's one output; a
# name starting with * is the primary.
case $CASE in
split | openbox) SPLIT="L 1920x1080+0+0 R 1920x1080+1920+0" ;;
swapped) SPLIT="R 1920x1080+1920+0 L 1920x1080+0+0" ;;
primary) SPLIT="A 1600x1080+0+0 *B 1600x1080+2240+0" ;;
outputs)
    SPLIT=
    xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 &&
        xrandr --addmode DUMMY1 1920x1080 &&
        xrandr --output DUMMY1 --mode 1920x1080 --pos 1920x0 --primary ||
        fail "could not set the dummy outputs: $(xrandr 2>&1 | grep -v '^ ')"
    ;;
*) fail "unknown setup" ;;
esac
output=screen
set -- $SPLIT
while [ $# -ge 2 ]; do
    # Millimetres of 96 dpi, so that the launcher keeps its own size.
    [[ $2 =~ ^([0-9]+)x([0-9]+)(\+.*)$ ]] || fail "bad monitor $2"
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
    geo="$w/$((w * 254 / 960))x$h/$((h * 254 / 960))${BASH_REMATCH[3]}"
    xrandr --setmonitor "$1" "$geo" "$output" >/dev/null 2>>"$WORK/xvfb.log" || fail "xrandr --setmonitor $1 $geo"
    output=none
    shift 2
done
# MX, MY, MW, MH: the monitors as the server numbers them; PRIMARY its primary's number.
MX=() MY=() MW=() MH=() PRIMARY=
while read -r n name geo _; do
    n=${n%:}
    [[ $geo =~ ^([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+([0-9]+)\+([0-9]+)$ ]] || continue
    MW[n]=${BASH_REMATCH[1]} MH[n]=${BASH_REMATCH[2]} MX[n]=${BASH_REMATCH[3]} MY[n]=${BASH_REMATCH[4]}
    case $name in \** | +\**) PRIMARY=$n ;; esac
done < <(xrandr --listmonitors)
COUNT=${#MX[@]}
[ "$COUNT" = 2 ] || fail "the server reports $COUNT monitors, not 2: $(xrandr --listmonitors)"
echo "monitors: $(xrandr --listmonitors | tail -n +2 | tr -s ' ' | tr '\n' ';')"

if [ "$CASE" = openbox ]; then
    # Its default settings, not a user's.
    mkdir -p "$WORK/home"
    HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    HPID=$!
    Poll 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"
fi

RESTORE_INT=
env --default-signal=INT true 2>/dev/null && RESTORE_INT=--default-signal=INT
Start() {
    (cd "$DATA" && exec env $RESTORE_INT SDL_AUDIODRIVER=dummy "$PROGRAM" "$@") >"$WORK/program.log" 2>&1 &
    PID=$!
}
# WIDTHxHEIGHT+X+Y of a window, as the server has it.
Geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h "+" x "+" y}'
}
Filling() { echo "${MW[$1]}x${MH[$1]}+${MX[$1]}+${MY[$1]}"; }
# Whether a window at $3 (WIDTHxHEIGHT+X+Y) of size $2 is where it belongs on monitor $1:
# centred on it, or under a window manager, which frames and places it, whole on it.
Placed() {
    [[ $3 =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || return 1
    [ "${3%%+*}" = "$2" ] || return 1
    if [ "$CASE" != openbox ]; then
        [ "$3" = "$(Centred "$1" "$2")" ]
        return
    fi
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    [ "$x" -ge "${MX[$1]}" ] && [ "$y" -ge "${MY[$1]}" ] &&
        [ $((x + w)) -le $((MX[$1] + MW[$1])) ] && [ $((y + h)) -le $((MY[$1] + MH[$1])) ]
}
# A window of WIDTHxHEIGHT centred on monitor $1.
Centred() {
    local w=${2%x*} h=${2#*x}
    echo "${w}x$h+$((MX[$1] + (MW[$1] - w) / 2))+$((MY[$1] + (MH[$1] - h) / 2))"
}
Launcher() {
    LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
    [ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
}
# The show's window: a visible window of the title, other than the launcher, of at least 640 x 480.
FindShow() {
    SHOW=
    for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
        [ "$w" = "${LAUNCHER:-}" ] && continue
        g=$(Geometry "$w")
        [ "${g%%x*}" -ge 640 ] 2>/dev/null && SHOW=$w && return 0
    done
    return 1
}
ShowIs() { FindShow && [ "$(Geometry "$SHOW")" = "$1" ]; }
ShowPlaced() { FindShow && Placed "$1" 800x600 "$(Geometry "$SHOW")"; }
Lit() {
    import -window "$1" "$WORK/lit.png" 2>/dev/null || { echo 0; return; }
    convert "$WORK/lit.png" -colorspace gray -threshold 4% -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
ShowLit() { [ "$(Lit "$SHOW")" -ge 1000 ] 2>/dev/null; }
# START by Enter on the launcher; the show fills monitor $1 ($2 says how it was chosen);
# with a shot name $3, it is seen painted there and the screen is photographed.
StartShowOn() {
    xdotool windowfocus --sync "$LAUNCHER"
    xdotool key Return
    Poll 20 ShowIs "$(Filling "$1")" ||
        fail "$2: the show is ${SHOW:+$(Geometry "$SHOW")}${SHOW:-not there}, not $(Filling "$1") (monitor $1)"
    [ -n "${3:-}" ] || return 0
    Poll 30 ShowLit || fail "$2: the show on monitor $1 stays black"
    import -window root "$SHOTS/monitors-$CASE-$3.png"
}
F11On() {
    xdotool windowfocus --sync "$SHOW"
    xdotool key F11
    Poll 10 ShowPlaced $1 || fail "F11 on monitor $1 gave $(Geometry "$SHOW"), not 800x600 centred on $(Filling $1)"
}
End() {
    xdotool windowfocus --sync "$SHOW"
    xdotool key Escape
    WaitExit 10
    [ "$CODE" = 0 ] || fail "$1: exit $CODE, wanted 0"
}
LauncherOn() {
    local size g
    g=$(Geometry "$LAUNCHER")
    size=${g%%+*}
    Placed "$1" "$size" "$g" || fail "$2: the launcher is at $g, not centred on monitor $1 ($(Filling "$1"))"
}
PointerOn() { xdotool mousemove $((MX[$1] + MW[$1] / 2)) $((MY[$1] + MH[$1] / 2)); }

# A monitor that is not there: one line counting the ones that are.
Start --screen "$COUNT"
WaitExit 5
[ "$CODE" = 2 ] || fail "--screen $COUNT: exit $CODE, wanted 2"
[ "$(grep -c . "$WORK/program.log")" = 1 ] && grep -q "the monitors are 0 to $((COUNT - 1))\$" "$WORK/program.log" ||
    fail "--screen $COUNT: not the one line counting the monitors"

for m in 0 1; do
    other=$((1 - m))
    # On the pointer's monitor; moved to the other one, START fills that one; F11 gives the
    # 800 x 600 window in its middle, and F11 full screen there again.
    PointerOn $m
    Start
    Launcher
    LauncherOn $m "pointer on monitor $m"
    size=$(Geometry "$LAUNCHER" | sed 's/+.*//')
    target=$(Centred $other "$size")
    xdotool windowmove "$LAUNCHER" "${target#*+}" "${target##*+}"
    Poll 10 eval 'Placed $other "$size" "$(Geometry "$LAUNCHER")"' || fail "the launcher did not move to monitor $other"
    # Seen painted once: the other monitor's window is made the same way. On the dummy
    # outputs SDL's own full screen is placed as on one monitor, and there a loaded machine
    # has kept the first picture from being read back for minutes, so its place alone counts.
    shot=
    [ $m = 0 ] && [ "$CASE" != outputs ] && shot=moved$other
    StartShowOn $other "launcher moved to monitor $other" $shot
    F11On $other
    xdotool windowfocus --sync "$SHOW"
    xdotool key F11
    Poll 10 ShowIs "$(Filling $other)" || fail "F11 again on monitor $other gave $(Geometry "$SHOW"), not $(Filling $other)"
    End "F11 on monitor $other"

    # --screen N wins over the pointer, for the launcher, the show and F11's window.
    PointerOn $other
    Start --screen $m
    Launcher
    LauncherOn $m "--screen $m"
    StartShowOn $m "--screen $m"
    F11On $m
    End "--screen $m"
done

# --window: the window in the middle of the chosen monitor, the one not first.
Start --window --screen 1
Launcher
xdotool windowfocus --sync "$LAUNCHER"
xdotool key Return
Poll 20 ShowPlaced 1 || fail "--window --screen 1 gave ${SHOW:+$(Geometry "$SHOW")}, not 800x600 centred on $(Filling 1)"
End "--window --screen 1"

if [ "$CASE" = primary ]; then
    # The pointer between the monitors: the launcher on the primary.
    [ -n "$PRIMARY" ] || fail "the server names no primary monitor"
    left=0
    [ "${MX[1]}" -lt "${MX[0]}" ] && left=1
    xdotool mousemove $((MX[left] + MW[left] + 1)) 540
    gap=$(xdotool getmouselocation --shell | sed -n 's/^X=//p')
    for m in 0 1; do
        [ "$gap" -ge "${MX[m]}" ] && [ "$gap" -lt $((MX[m] + MW[m])) ] && fail "the pointer at $gap is on monitor $m"
    done
    Start
    Launcher
    LauncherOn "$PRIMARY" "pointer on no monitor"
    StartShowOn "$PRIMARY" "pointer on no monitor"
    End "pointer on no monitor"
fi
echo "PASS ($CASE)"
