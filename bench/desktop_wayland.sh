# desktop_wayland.sh -- desktop.sh's Wayland mode (DESKTOP=wayland), sourced by it: the
# show natively on one Weston and through another Weston's XWayland, side by side over
# the same seconds. The compositor's CPU is Weston's with its XWayland's.
command -v weston >/dev/null || { echo "desktop.sh: weston is not installed"; exit 1; }
command -v Xwayland >/dev/null || { echo "desktop.sh: Xwayland is not installed"; exit 1; }
SCALE=${SCALE:-1}
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat >"$WORK/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
[xwayland]
path=$(command -v Xwayland)
INI

StartWeston() { # size name: sets WPID
    local w=${1%x*} h=${1#*x}
    StartX "$((w * SCALE + 64))x$((h * SCALE + 64))" "$2"
    DISPLAY=$XDISPLAY weston --backend=x11-backend.so --width="$w" --height="$h" --scale="$SCALE" \
        --socket="wayland-$2" --config="$WORK/weston.ini" --xwayland ${WESTON_ARGS:-} >"$WORK/$2.weston.log" 2>&1 &
    WPID=$!
    PIDS+=($WPID)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wayland-$2" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/wayland-$2" ] || { echo "weston did not start: $(tail -5 "$WORK/$2.weston.log")"; exit 1; }
    for _ in $(seq 100); do grep -q 'xserver listening on display' "$WORK/$2.weston.log" && break; sleep 0.1; done
    XW=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WORK/$2.weston.log" | head -1)
    [ -n "$XW" ] || { echo "weston started no XWayland: $(tail -5 "$WORK/$2.weston.log")"; exit 1; }
}
Frames() { grep -o '[0-9]* presents' "$WORK/$1.log" | tail -1 | cut -d' ' -f1; }
Compositor() { # weston's ticks and its children's (XWayland)
    local t
    t=$(Cpu "$1")
    for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do t=$((t + $(Cpu "$c" 2>/dev/null || echo 0))); done
    echo $t
}
Start() { # name host-display: presses Enter on the launcher until the show presents
    for _ in $(seq 30); do
        grep -q presents "$WORK/$1.log" && return
        kill -0 "$2" 2>/dev/null || { echo "the show ended at its launcher"; cat "$WORK/$1.log"; exit 1; }
        sleep 1
        DISPLAY=$3 xdotool mousemove 40 40 key Return
    done
    echo "the show did not start on $1"; cat "$WORK/$1.log"; exit 1
}

printf '%-10s %-10s %7s %7s %7s %9s %7s %9s %7s\n' size program "cpu %" "wl cpu %" "sum %" "ms/frame" fps \
    "VmHWM MB" threads
for size in $SIZES; do
    StartWeston "$size" native
    NATIVE_X=$XDISPLAY NATIVE_W=$WPID
    StartWeston "$size" xwayland
    XWAY_X=$XDISPLAY XWAY_W=$WPID XWAY_XW=$XW
    (cd "$DATA" && unset DISPLAY && WAYLAND_DISPLAY=wayland-native SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT_STATS=1 \
        exec "$PROGRAM") >"$WORK/native.log" 2>&1 &
    NATIVE=$!
    PIDS+=($NATIVE)
    (cd "$DATA" && DISPLAY=$XWAY_XW WAYLAND_DISPLAY=wayland-xwayland SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT_STATS=1 \
        exec "$PROGRAM") >"$WORK/xwayland.log" 2>&1 &
    XWAY=$!
    PIDS+=($XWAY)
    sleep 2
    Start native $NATIVE "$NATIVE_X"
    Start xwayland $XWAY "$XWAY_X"

    sleep "$WAIT"
    for p in $NATIVE $XWAY; do kill -0 $p 2>/dev/null || { echo "a show ended early"; cat "$WORK"/*.log; exit 1; }; done
    t0=$(Now) n0=$(Cpu $NATIVE) x0=$(Cpu $XWAY) nf0=$(Frames native) xf0=$(Frames xwayland)
    nw0=$(Compositor $NATIVE_W) xw0=$(Compositor $XWAY_W)
    nThreads=0 xThreads=0
    for _ in $(seq "$MEASURE"); do
        sleep 1
        n=$(Status $NATIVE Threads) && [ "$n" -gt $nThreads ] && nThreads=$n
        n=$(Status $XWAY Threads) && [ "$n" -gt $xThreads ] && xThreads=$n
    done
    t1=$(Now) n1=$(Cpu $NATIVE) x1=$(Cpu $XWAY) nf1=$(Frames native) xf1=$(Frames xwayland)
    nw1=$(Compositor $NATIVE_W) xw1=$(Compositor $XWAY_W)
    nHwm=$(Status $NATIVE VmHWM) xHwm=$(Status $XWAY VmHWM)
    npath=$(grep -o 'on the [a-z]* path' "$WORK/native.log" | tail -1)
    xpath=$(grep -o 'on the [a-z]* path' "$WORK/xwayland.log" | tail -1)

    awk -v size="$size" -v t0="$t0" -v t1="$t1" -v tick="$TICK" \
        -v sc=$((n1 - n0)) -v hc=$((x1 - x0)) -v sf=$((nf1 - nf0)) -v hf=$((xf1 - xf0)) \
        -v sxc=$((nw1 - nw0)) -v hxc=$((xw1 - xw0)) -v scale="$SCALE" \
        -v sm="$nHwm" -v hm="$xHwm" -v st="$nThreads" -v ht="$xThreads" -v np="$npath" -v xp="$xpath" 'BEGIN {
        wall = t1 - t0
        scpu = sc / tick; hcpu = hc / tick; sx = sxc / tick; hx = hxc / tick
        printf "%-10s %-10s %7.1f %7.1f %7.1f %9.2f %7.1f %9.1f %7d\n", size, "native", 100 * scpu / wall,
            100 * sx / wall, 100 * (scpu + sx) / wall, sf ? 1000 * scpu / sf : 0, sf / wall, sm / 1024, st
        printf "%-10s %-10s %7.1f %7.1f %7.1f %9.2f %7.1f %9.1f %7d\n", size, "xwayland", 100 * hcpu / wall,
            100 * hx / wall, 100 * (hcpu + hx) / wall, hf ? 1000 * hcpu / hf : 0, hf / wall, hm / 1024, ht
        printf "%-10s %-10s %7.2f %7.2f %7.2f %9.2f %7.2f %9.2f   (native / xwayland at scale %s; %s, %s)\n", size,
            "ratio", hcpu ? scpu / hcpu : 0, hx ? sx / hx : 0, (hcpu + hx) ? (scpu + sx) / (hcpu + hx) : 0,
            (sf && hf && hcpu) ? (scpu / sf) / (hcpu / hf) : 0, hf ? sf / hf : 0, hm ? sm / hm : 0, scale, np, xp
    }'
    for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null; done
    wait 2>/dev/null
    PIDS=()
    rm -f "$WORK"/*.display "$XDG_RUNTIME_DIR"/wayland-*
done
