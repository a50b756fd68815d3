#!/bin/bash
# desktop.sh -- the show as a user runs it against xscreensaver's fireworkx, side by
# side on two virtual X servers of the same size (800 x 600, 1920 x 1080, then
# 3840 x 2160): each size starts both, gets the show past its launcher, waits for the
# fireworks and then measures both, and the X server each draws on, over the same seconds.
#
#   bench/desktop.sh PROGRAM DATA_DIR [WAIT_SECONDS] [MEASURE_SECONDS]
#
# Printed per program: CPU share of one core, its X server's, both together, CPU
# milliseconds per presented frame (the program's alone), frames per second, peak memory
# (VmHWM), the most threads seen; then the show's figures over fireworkx's. The show counts its presents itself
# (NIVAFLARE_PRESENT_STATS=1); fireworkx's frames are its XPutImage calls, counted by
# a small preloaded library. SIZES and NIVAFLARE_PRESENT pass through.
#
# DESKTOP=wayland: the show against itself instead, on two Westons nested in virtual X
# servers (800 x 600 and 1920 x 1080 by default), natively (WAYLAND_DISPLAY alone) on
# one and through the other's XWayland. The compositor's CPU stands where the X server's
# does. SCALE sets the Westons' output scale (1), WESTON_ARGS adds their options.
set -u
PROGRAM=$(realpath "$1") DATA=$(realpath "$2")
WAIT=${3:-42} MEASURE=${4:-20}
SIZES_ALL="800x600 1920x1080 3840x2160"
[ "${DESKTOP:-x11}" = wayland ] && SIZES_ALL="800x600 1920x1080"
SIZES=${SIZES:-$SIZES_ALL}
HACK=${FIREWORKX:-/usr/libexec/xscreensaver/fireworkx}
TITLE="Nivaflare 2oo6"
HERE=$(dirname "$(realpath "$0")")

for tool in Xvfb xdotool cc awk od; do
    command -v $tool >/dev/null || { echo "desktop.sh: $tool is not installed"; exit 1; }
done
[ "${DESKTOP:-x11}" = wayland ] || [ -x "$HACK" ] || { echo "desktop.sh: $HACK is missing (Debian package xscreensaver-data-extra)"; exit 1; }
WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
cc -O2 -shared -fPIC -o "$WORK/count_putimage.so" "$HERE/count_putimage.c" -ldl || exit 1
TICK=$(getconf CLK_TCK)

StartX() { # size name: sets XDISPLAY and XPID
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$WORK/$2.display" 2>"$WORK/$2.xvfb.log" &
    XPID=$!
    PIDS+=($XPID)
    for _ in $(seq 100); do [ -s "$WORK/$2.display" ] && break; sleep 0.1; done
    [ -s "$WORK/$2.display" ] || { echo "Xvfb did not start: $(cat "$WORK/$2.xvfb.log")"; exit 1; }
    XDISPLAY=:$(head -1 "$WORK/$2.display")
}
Cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }          # user + system ticks
Status() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
ShowFrames() { grep -o '[0-9]* presents' "$WORK/show.log" | tail -1 | cut -d' ' -f1; }
HackFrames() { od -An -t u8 "$WORK/count" | tr -d ' '; }
Now() { date +%s.%N; }

if [ "${DESKTOP:-x11}" = wayland ]; then
    . "$HERE/desktop_wayland.sh"
    exit
fi

printf '%-10s %-10s %7s %7s %7s %9s %7s %9s %7s\n' size program "cpu %" "X cpu %" "sum %" "ms/frame" fps \
    "VmHWM MB" threads
for size in $SIZES; do
    w=${size%x*} h=${size#*x}
    StartX "$size" show
    SHOW_DISPLAY=$XDISPLAY SHOW_X=$XPID
    StartX "$size" hack
    HACK_DISPLAY=$XDISPLAY HACK_X=$XPID

    (cd "$DATA" && DISPLAY=$SHOW_DISPLAY SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT_STATS=1 exec "$PROGRAM") \
        >"$WORK/show.log" 2>&1 &
    SHOW=$!
    PIDS+=($SHOW)
    launcher=$(DISPLAY=$SHOW_DISPLAY timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
    [ -n "$launcher" ] || { echo "no launcher on $SHOW_DISPLAY"; cat "$WORK/show.log"; exit 1; }
    sleep 1 # its controls are added after the window shows
    eval "$(DISPLAY=$SHOW_DISPLAY xdotool getwindowgeometry --shell "$launcher")"
    DISPLAY=$SHOW_DISPLAY xdotool mousemove $((X + 90)) $((Y + 125)) click 1

    head -c 8 /dev/zero >"$WORK/count"
    DISPLAY=$HACK_DISPLAY COUNT_PUTIMAGE_FILE=$WORK/count LD_PRELOAD=$WORK/count_putimage.so \
        "$HACK" -window -geometry "${w}x${h}+0+0" >"$WORK/hack.log" 2>&1 &
    HACKPID=$!
    PIDS+=($HACKPID)

    sleep "$WAIT" # the show's first scenes, about 40 s, before the fireworks
    kill -0 "$SHOW" 2>/dev/null || { echo "the show ended early"; cat "$WORK/show.log"; exit 1; }
    kill -0 "$HACKPID" 2>/dev/null || { echo "fireworkx ended early"; cat "$WORK/hack.log"; exit 1; }
    t0=$(Now) s0=$(Cpu $SHOW) h0=$(Cpu $HACKPID) sf0=$(ShowFrames) hf0=$(HackFrames)
    sx0=$(Cpu $SHOW_X) hx0=$(Cpu $HACK_X)
    showThreads=0 hackThreads=0
    for _ in $(seq "$MEASURE"); do
        sleep 1
        n=$(Status $SHOW Threads) && [ "$n" -gt $showThreads ] && showThreads=$n
        n=$(Status $HACKPID Threads) && [ "$n" -gt $hackThreads ] && hackThreads=$n
    done
    t1=$(Now) s1=$(Cpu $SHOW) h1=$(Cpu $HACKPID) sf1=$(ShowFrames) hf1=$(HackFrames)
    sx1=$(Cpu $SHOW_X) hx1=$(Cpu $HACK_X)
    showHwm=$(Status $SHOW VmHWM) hackHwm=$(Status $HACKPID VmHWM)
    path=$(grep -o 'on the [a-z]* path' "$WORK/show.log" | tail -1)

    awk -v size="$size" -v t0="$t0" -v t1="$t1" -v tick="$TICK" \
        -v sc=$((s1 - s0)) -v hc=$((h1 - h0)) -v sf=$((sf1 - sf0)) -v hf=$((hf1 - hf0)) \
        -v sxc=$((sx1 - sx0)) -v hxc=$((hx1 - hx0)) \
        -v sm="$showHwm" -v hm="$hackHwm" -v st="$showThreads" -v ht="$hackThreads" -v path="$path" 'BEGIN {
        wall = t1 - t0
        scpu = sc / tick; hcpu = hc / tick; sx = sxc / tick; hx = hxc / tick
        printf "%-10s %-10s %7.1f %7.1f %7.1f %9.2f %7.1f %9.1f %7d\n", size, "nivaflare", 100 * scpu / wall,
            100 * sx / wall, 100 * (scpu + sx) / wall, sf ? 1000 * scpu / sf : 0, sf / wall, sm / 1024, st
        printf "%-10s %-10s %7.1f %7.1f %7.1f %9.2f %7.1f %9.1f %7d\n", size, "fireworkx", 100 * hcpu / wall,
            100 * hx / wall, 100 * (hcpu + hx) / wall, hf ? 1000 * hcpu / hf : 0, hf / wall, hm / 1024, ht
        printf "%-10s %-10s %7.2f %7.2f %7.2f %9.2f %7.2f %9.2f   (nivaflare / fireworkx; %s)\n", size, "ratio",
            hcpu ? scpu / hcpu : 0, hx ? sx / hx : 0, (hcpu + hx) ? (scpu + sx) / (hcpu + hx) : 0,
            (sf && hf && hcpu) ? (scpu / sf) / (hcpu / hf) : 0, hf ? sf / hf : 0, hm ? sm / hm : 0, path
    }'
    kill -9 "$SHOW" 2>/dev/null # the show ends on Escape only
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    PIDS=()
    rm -f "$WORK"/*.display
done
