#!/bin/bash
# run-desktop.sh -- the real program as a desktop citizen, on its own virtual X server:
# its command line, no sound device, no display, the window mode, playing inside a
# window another program made, quitting by signal and close request, short key taps,
# and the launcher's keys and DPI scaling.
#
#   run-desktop.sh CASE PROGRAM DATA_DIR CLOSE_TOOL HOLDER_TOOL RESOURCE_TOOL SHOT_DIR
#
# CASE: cli        --help, --version and bad command lines, without a display
#       nodisplay  no X server (none named, and a dead one): one line, an end within a second
#       nosound    no audio device: one line, the launcher, Enter starts, a 5 ms Escape tap ends it
#       alsanosound  the same through ALSA with no device configured, which has lines of its own
#       escape     Escape in the launcher ends the program, no show
#       nodata     --data on an empty folder: one line naming what it lacks, the launcher all the
#                  same; on the real data folder, no line
#       dpi        Xft.dpi 192: the launcher at twice its size, its text drawn large
#       window     --window: 800 x 600, F11 to full screen and back, 4:3 kept when resized,
#                  the close box ends it
#       windowid   --window-id into a window the test opens: no launcher, plays there, SIGTERM ends it
#       saver      --root with XSCREENSAVER_WINDOW naming the window: the same
#       nogl       --window-id as above on a system without libGL (hidden in a mount
#                  namespace of its own): plays there all the same, no box
#       exposebars --window-id into a wide window with no background of its own: the bars
#                  beside the picture are black again once a window that covered one goes
#       rootreset  --root as the only client of a server that resets when its last client
#                  leaves: it plays in the root window every time, SIGTERM ends it
#       busystart  30 starts on a server that resets when its last client leaves, every core
#                  kept busy: each shows the launcher, never an error box, and says nothing
#       sigterm    SIGTERM during the show ends it with exit 0
#       sigint     SIGINT, the same
#       boxterm    SIGTERM while a message box is up ends the program, box and all
#       boxenter   Enter closes the message box; the program ends with exit 0
#       boxdpi     Xft.dpi 192: the message box twice its size, its text drawn large
#       saverfail  as a screensaver, a window that does not exist: one line naming it, exit 1, no box
#       badscreen  --screen naming a monitor that is not there: one line, exit 2
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 CLOSER=$4 HOLDER=$5 RESOURCES=$6 SHOTS=$7
TITLE="Nivaflare 2oo6"
SCREEN_W=1024 SCREEN_H=768

TOOLS="Xvfb xdotool xprop import convert"
. "$(dirname "$0")/common.sh"
pass() { echo "PASS ($CASE)"; exit 0; }

StartX() {
    # Kept from resetting, but for the case about a server that does; the message box
    # cases with the server's built-in font alone, as without xfonts-base.
    local reset=-noreset fonts=
    case $CASE in rootreset | busystart) reset= ;; esac
    case $CASE in box*) fonts="-fp built-ins" ;; esac
    Xvfb -displayfd 3 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp $reset $fonts 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XPID=$!
    for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
    [ -s "$WORK/display" ] || fail "Xvfb did not start"
    export DISPLAY=:$(head -1 "$WORK/display")
}
# A job started with & begins with SIGINT ignored (bash 5.3 keeps that through exec), and
# SDL leaves an ignored signal ignored: env gives the program SIGINT back where it can.
RESTORE_INT=
env --default-signal=INT true 2>/dev/null && RESTORE_INT=--default-signal=INT
# Starts the program in the data folder with the given environment words and options.
Start() {
    (cd "$DATA" && exec env $RESTORE_INT "$@" "$PROGRAM" $OPTS) >"$WORK/program.log" 2>&1 &
    PID=$!
}
Lines() { grep -c . "$WORK/program.log"; }
# Lit pixels (over 4% grey) of a window's own picture.
Lit() {
    import -window "$1" "$WORK/lit.png" 2>/dev/null || { echo 0; return; }
    convert "$WORK/lit.png" -colorspace gray -threshold 4% -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
DarkCount() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace gray -threshold 45% -negate \
        -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
Launcher() {
    LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
    [ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
    xdotool windowfocus --sync "$LAUNCHER"
}
# The show's window: a visible window of the title, other than the launcher, of at least 640 x 480.
FindShow() {
    SHOW=
    for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
        [ "$w" = "${LAUNCHER:-}" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
        [ "${WIDTH:-0}" -ge 640 ] && [ "${HEIGHT:-0}" -ge 480 ] && SHOW=$w && return
    done
}
WaitShow() {
    for _ in $(seq 300); do
        FindShow
        [ -n "$SHOW" ] && [ "$(Lit "$SHOW")" -ge 1000 ] 2>/dev/null && return
        kill -0 "$PID" 2>/dev/null || fail "the program ended before the show played"
        sleep 0.1
    done
    fail "no lit show window within 30 s"
}
# Waits until the window $1 shows something other than black.
WaitLit() {
    for _ in $(seq 300); do
        [ "$(Lit "$1")" -ge 1000 ] 2>/dev/null && return
        kill -0 "$PID" 2>/dev/null || fail "the program ended before it painted"
        sleep 0.1
    done
    fail "window $1 stays black"
}
Size() { eval "$(xdotool getwindowgeometry --shell "$1")"; echo "${WIDTH}x$HEIGHT"; }
ShowSizeIs() { FindShow; [ -n "$SHOW" ] && [ "$(Size "$SHOW")" = "$1" ]; }
OPTS=

case $CASE in
cli)
    # Table: options | exit code | where the text goes (out: stdout, err: one line on stderr) | text
    while IFS='|' read -r opts code where text; do
        out=$(cd "$DATA" && env -u DISPLAY "$PROGRAM" $opts 2>"$WORK/err")
        got=$?
        [ "$got" = "$code" ] || fail "'$opts': exit $got, wanted $code"
        if [ "$where" = out ]; then
            echo "$out" | grep -q -- "$text" || fail "'$opts': stdout lacks '$text': $out"
            [ -s "$WORK/err" ] && fail "'$opts': wrote to stderr: $(tail -n 100 "$WORK/err")"
        else
            [ -z "$out" ] || fail "'$opts': wrote to stdout: $out"
            [ "$(grep -c . "$WORK/err")" = 1 ] || fail "'$opts': not one line on stderr: $(tail -n 100 "$WORK/err")"
            grep -q -- "$text" "$WORK/err" || fail "'$opts': stderr lacks '$text': $(tail -n 100 "$WORK/err")"
        fi
    done <<'TABLE'
--help|0|out|--window-id ID
--version|0|out|^nivaflare [0-9]
--window --help|0|out|Usage:
--frobnicate|2|err|unknown option '--frobnicate'
--screen|2|err|needs a value
--screen one|2|err|bad value 'one' for --screen
--screen -1|2|err|bad value '-1' for --screen
--window-id 0|2|err|bad value '0' for --window-id
--window-id 12x|2|err|bad value '12x' for --window-id
stray|2|err|unexpected argument 'stray'
TABLE
    pass
    ;;
nodisplay)
    for env in "-u DISPLAY -u WAYLAND_DISPLAY" "-u WAYLAND_DISPLAY DISPLAY=:999"; do
        start=$(date +%s%N)
        (cd "$DATA" && env -u SDL_VIDEODRIVER $env "$PROGRAM") >"$WORK/program.log" 2>&1 &
        PID=$!
        WaitExit 5
        ms=$((($(date +%s%N) - start) / 1000000))
        [ "$CODE" = 1 ] || fail "with $env: exit $CODE, wanted 1"
        [ "$(Lines)" = 1 ] || fail "with $env: not one line"
        grep -q "no display" "$WORK/program.log" || fail "with $env: the line does not say there is no display"
        [ $ms -lt 1000 ] || fail "with $env: took $ms ms"
        echo "with $env: $(tail -n 100 "$WORK/program.log") ($ms ms)"
    done
    pass
    ;;
esac

StartX
case $CASE in
nosound|alsanosound)
    if [ "$CASE" = nosound ]; then
        Start SDL_AUDIODRIVER=no-such-driver
    else
        : >"$WORK/no-devices.conf"
        Start SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$WORK/no-devices.conf"
    fi
    Launcher
    grep -q "no sound device" "$WORK/program.log" || fail "no line about the missing sound device"
    [ "$(Lines)" = 1 ] || fail "more than one line"
    xdotool key Return
    LAUNCHER_ID=$LAUNCHER
    WaitShow
    import -window root "$SHOTS/nosound-show.png"
    # A tap far shorter than a frame: pressed and released between two polls.
    xdotool windowfocus --sync "$SHOW"
    xdotool keydown Escape; sleep 0.005; xdotool keyup Escape
    WaitExit 10
    [ "$CODE" = 0 ] || fail "a 5 ms Escape tap: exit $CODE, wanted 0"
    [ "$(Lines)" = 1 ] || fail "more lines at the end"
    pass
    ;;
nodata)
    mkdir "$WORK/nothing"
    for folder in "$WORK/nothing" "$DATA"; do
        OPTS="--data $folder"
        Start SDL_AUDIODRIVER=dummy
        Launcher
        xdotool key Escape
        WaitExit 10
        [ "$CODE" = 0 ] || fail "--data $folder: Escape in the launcher: exit $CODE, wanted 0"
        if [ "$folder" = "$DATA" ]; then
            [ "$(Lines)" = 0 ] || fail "--data on the real data said: $(cat "$WORK/program.log")"
        else
            [ "$(Lines)" = 1 ] && grep -q "music.xm, bang.ogg, silbido.ogg, bang1.ogg and 121 of the 121 patterns" \
                "$WORK/program.log" || fail "not one line naming what is missing: $(cat "$WORK/program.log")"
        fi
    done
    pass
    ;;
escape)
    Start SDL_AUDIODRIVER=dummy
    Launcher
    xdotool key Escape
    WaitExit 10
    [ "$CODE" = 0 ] || fail "Escape in the launcher: exit $CODE, wanted 0"
    pass
    ;;
dpi)
    "$RESOURCES" "Xft.dpi:	192" ||
        fail "could not set the X resources"
    Start SDL_AUDIODRIVER=dummy
    Launcher
    [ "$(Size "$LAUNCHER")" = 360x340 ] || fail "launcher at 192 dpi is $(Size "$LAUNCHER"), not 360x340"
    # Each text line at twice its height: dark pixels on the doubled rows, at least twice as many.
    TextDrawn() {
        import -window "$LAUNCHER" "$SHOTS/dpi-launcher.png" || return 1
        for row in 16 80 120 160 300; do
            [ "$(DarkCount "$SHOTS/dpi-launcher.png" 0 "$row" 360 32)" -ge 80 ] 2>/dev/null || return 1
        done
    }
    Poll 10 TextDrawn
    for row in 16 80 120 160 300; do
        n=$(DarkCount "$SHOTS/dpi-launcher.png" 0 "$row" 360 32)
        [ "${n:-0}" -ge 80 ] || fail "too little text on the line at y $row ($n dark pixels)"
    done
    xdotool key Return
    WaitShow
    xdotool windowfocus --sync "$SHOW"
    xdotool key Escape
    WaitExit 10
    [ "$CODE" = 0 ] || fail "exit $CODE, wanted 0"
    pass
    ;;
window)
    OPTS=--window
    Start SDL_AUDIODRIVER=dummy
    Launcher
    xdotool key Return
    WaitShow
    [ "$(Size "$SHOW")" = 800x600 ] || fail "--window gave $(Size "$SHOW"), not 800x600"
    xprop -id "$SHOW" WM_NORMAL_HINTS | grep -q "maximum size" && fail "the window cannot be resized"
    import -window root "$SHOTS/window.png"
    xdotool windowfocus --sync "$SHOW"
    xdotool key F11
    Poll 10 ShowSizeIs ${SCREEN_W}x$SCREEN_H || fail "F11 gave $(Size "$SHOW"), not full screen"
    xdotool windowfocus --sync "$SHOW"
    xdotool key alt+Return
    Poll 10 ShowSizeIs 800x600 || fail "Alt+Enter gave $(Size "$SHOW"), not the window again"
    # Resized wide, the picture keeps 4:3: 667 x 500 in the middle, black bars either side.
    xdotool windowsize "$SHOW" 1000 500
    Poll 10 ShowSizeIs 1000x500 || fail "the resize gave $(Size "$SHOW")"
    BarLit() {
        convert "$SHOTS/window-wide.png" -crop "$1" +repage -colorspace gray -threshold 1% \
            -format "%[fx:round(mean*w*h)]" info:
    }
    # Until the show has presented at the new size.
    Letterboxed() {
        import -window "$SHOW" "$SHOTS/window-wide.png" || return 1
        [ "$(BarLit 160x500+0+0)" = 0 ] && [ "$(BarLit 160x500+840+0)" = 0 ] && [ "$(BarLit 600x500+200+0)" -ge 1000 ]
    }
    Poll 10 Letterboxed
    [ "$(BarLit 160x500+0+0)" = 0 ] && [ "$(BarLit 160x500+840+0)" = 0 ] || fail "no black bars at the sides"
    [ "$(BarLit 600x500+200+0)" -ge 1000 ] || fail "the picture is not in the middle"
    "$CLOSER" "$SHOW" || fail "could not send the close request"
    WaitExit 10
    [ "$CODE" = 0 ] || fail "the close request: exit $CODE, wanted 0"
    pass
    ;;
windowid | saver | nogl)
    coproc HOLD { exec "$HOLDER" 640 480; }
    HPID=$HOLD_PID
    read -r -t 10 HOST <&"${HOLD[0]}" || fail "the holder window did not open"
    if [ "$CASE" = windowid ]; then
        OPTS="--window-id $HOST"
        Start SDL_AUDIODRIVER=dummy
    elif [ "$CASE" = nogl ]; then
        # libGL as if not installed: an empty file under its name, in this process's view only.
        gl=$(readlink -f "$(ldconfig -p | sed -n 's/.*libGL\.so\.1 (libc6,x86-64) => //p' | head -1)")
        [ -f "$gl" ] || { echo "SKIP: no libGL to hide"; exit 77; }
        unshare -m true 2>/dev/null || { echo "SKIP: no mount namespaces here"; exit 77; }
        (cd "$DATA" && exec unshare -m sh -c 'mount --bind /dev/null "$0" && exec env SDL_AUDIODRIVER=dummy "$@"' \
            "$gl" "$PROGRAM" --window-id "$HOST") >"$WORK/program.log" 2>&1 &
        PID=$!
    else
        OPTS=--root
        Start SDL_AUDIODRIVER=dummy XSCREENSAVER_WINDOW=$(printf '0x%x' "$HOST")
    fi
    WaitLit "$HOST"
    sleep 2
    import -window root "$SHOTS/$CASE.png"
    [ -z "$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null)" ] || fail "a launcher or a window of its own opened"
    [ "$(Size "$HOST")" = 640x480 ] || fail "the host window changed size"
    kill -TERM "$PID"
    WaitExit 5
    [ "$CODE" = 0 ] || fail "SIGTERM: exit $CODE, wanted 0"
    kill -0 "$HPID" 2>/dev/null || fail "the host window went away"
    pass
    ;;
exposebars)
    # 800 x 480: the picture 640 wide in the middle, a bar of 80 at either side.
    coproc HOLD { exec "$HOLDER" 800 480 none; }
    HPID=$HOLD_PID
    read -r -t 10 HOST <&"${HOLD[0]}" || fail "the holder window did not open"
    OPTS="--window-id $HOST"
    Start SDL_AUDIODRIVER=dummy
    WaitLit "$HOST"
    # Lit pixels in a part of the screen.
    RegionLit() {
        import -window root "$WORK/screen.png" 2>/dev/null || { echo -1; return; }
        convert "$WORK/screen.png" -crop "$1" +repage -colorspace gray -threshold 4% \
            -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
    }
    BarIs() { [ "$(RegionLit 60x480+10+0)" "$1" "$2" ] 2>/dev/null; }
    Poll 10 BarIs = 0 || fail "the left bar is not black at first"
    "$HOLDER" 60 480 white 10 0 >/dev/null &
    COVER=$!
    trap 'kill $COVER 2>/dev/null; cleanup' EXIT
    Poll 10 BarIs -ge 28000 || fail "the covering window did not show"
    kill "$COVER"
    wait "$COVER" 2>/dev/null
    Poll 10 BarIs = 0 || fail "the bar keeps the covering window's pixels ($(RegionLit 60x480+10+0) lit)"
    import -window root "$SHOTS/exposebars.png"
    [ "$(RegionLit 600x400+100+40)" -ge 1000 ] || fail "the picture went dark"
    kill -TERM "$PID"
    WaitExit 5
    [ "$CODE" = 0 ] || fail "SIGTERM: exit $CODE, wanted 0"
    pass
    ;;
rootreset)
    OPTS=--root
    for run in 1 2 3 4 5 6; do
        sleep 1                       # the server resets after the last check's tools leave
        Start SDL_AUDIODRIVER=dummy
        WaitLit root
        kill -TERM "$PID"
        WaitExit 5
        [ "$CODE" = 0 ] || fail "run $run: exit $CODE, wanted 0: $(cat "$WORK/program.log")"
        grep -q . "$WORK/program.log" && fail "run $run said: $(cat "$WORK/program.log")"
    done
    pass
    ;;
busystart)
    # A busy loop on every core, each ended by timeout should the script be killed.
    LOAD=
    for _ in $(seq "$(nproc)"); do
        timeout 120 sh -c 'while :; do :; done' &
        LOAD="$LOAD $!"
    done
    trap 'kill $LOAD 2>/dev/null; cleanup' EXIT
    # The launcher or the error box, whichever comes first; "ended" when the program did.
    Window() {
        FIRST=$(xdotool search --onlyvisible --name "^($TITLE|Error)\$" getwindowname %@ 2>/dev/null | head -1)
        [ -n "$FIRST" ] && return
        kill -0 "$PID" 2>/dev/null || { FIRST=ended; return; }
        return 1
    }
    for run in $(seq 30); do
        Start SDL_AUDIODRIVER=dummy
        FIRST=
        Poll 20 Window
        [ "$FIRST" = "$TITLE" ] || fail "start $run: ${FIRST:-no window within 20 s} instead of the launcher"
        kill -TERM "$PID"
        WaitExit 10
        [ "$CODE" = 0 ] || fail "start $run: SIGTERM in the launcher: exit $CODE, wanted 0"
        grep -q . "$WORK/program.log" && fail "start $run said: $(cat "$WORK/program.log")"
    done
    pass
    ;;
sigterm | sigint)
    Start SDL_AUDIODRIVER=dummy
    Launcher
    xdotool key Return
    WaitShow
    sig=TERM; [ "$CASE" = sigint ] && sig=INT
    kill -$sig "$PID"
    WaitExit 3
    [ "$CODE" = 0 ] || fail "SIG$sig during the show: exit $CODE, wanted 0"
    pass
    ;;
boxterm | boxenter)
    # No way to present: the screen cannot open, and its message box comes up over the
    # launcher, drawn by the program itself (no X core fonts, no helper program).
    Start SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT=none
    Launcher
    xdotool key Return
    # The box: a window of the title besides the launcher, smaller than the show's
    # (whose window comes and goes first).
    BOX=
    for _ in $(seq 200); do
        sleep 0.1
        for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
            [ "$w" = "$LAUNCHER" ] && continue
            geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
            eval "$geometry"
            [ "$WIDTH" -lt 640 ] && BOX=$w
        done
        [ -n "$BOX" ] && break
        kill -0 "$PID" 2>/dev/null || fail "the program ended without a box"
    done
    [ -n "$BOX" ] || fail "no message box within 20 s"
    sleep 0.5
    import -window root "$SHOTS/$CASE.png"
    # Its text and its OK button are drawn: dark text pixels on the face grey.
    n=$(DarkCount "$SHOTS/$CASE.png" "$X" "$Y" "$WIDTH" $((HEIGHT - 40)))
    [ "${n:-0}" -ge 100 ] || fail "the box $BOX at $X,$Y ${WIDTH}x$HEIGHT shows no text ($n dark pixels)"
    n=$(DarkCount "$SHOTS/$CASE.png" "$X" $((Y + HEIGHT - 40)) "$WIDTH" 40)
    [ "${n:-0}" -ge 20 ] || fail "the box shows no OK button ($n dark pixels)"
    kill -0 "$PID" 2>/dev/null || fail "the program did not wait on its box"
    if [ "$CASE" = boxterm ]; then
        kill -TERM "$PID"
        WaitExit 3
        [ "$CODE" = 0 ] || fail "SIGTERM with the box up: exit $CODE, wanted 0"
    else
        xdotool windowfocus --sync "$BOX"
        xdotool key Return
        WaitExit 5
        [ "$CODE" = 0 ] || fail "Enter on the box: exit $CODE, wanted 0"
    fi
    # Nothing of it outlives the program.
    [ -z "$(xdotool search --name "^$TITLE\$" 2>/dev/null)" ] || fail "a window of the program is still up"
    pass
    ;;
boxdpi)
    # The screen's box over the launcher, at 96 dpi and then at 192: BOX_W, BOX_H its size,
    # BOX_INK the dark pixels of its text and button once painted.
    BoxAt() {
        Start SDL_AUDIODRIVER=dummy NIVAFLARE_PRESENT=none
        Launcher
        xdotool key Return
        FindBox() {
            BOX=
            for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
                [ "$w" = "$LAUNCHER" ] && continue
                geometry=$(xdotool getwindowgeometry --shell "$w" 2>/dev/null) || continue
                eval "$geometry"
                [ "$WIDTH" -lt 640 ] && BOX=$w && return 0
            done
            kill -0 "$PID" 2>/dev/null || fail "the program ended without a box"
            return 1
        }
        Poll 20 FindBox || fail "no message box within 20 s"
        BOX_W=$WIDTH BOX_H=$HEIGHT
        Painted() {
            import -window root "$SHOTS/boxdpi-$1.png" 2>/dev/null || return 1
            BOX_INK=$(DarkCount "$SHOTS/boxdpi-$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT")
            [ "${BOX_INK:-0}" -ge 150 ] 2>/dev/null
        }
        Poll 10 Painted "$1" || fail "the box at $1 dpi shows no text"
        kill -TERM "$PID"
        WaitExit 3
        [ "$CODE" = 0 ] || fail "SIGTERM with the box up: exit $CODE, wanted 0"
    }
    BoxAt 96
    w1=$BOX_W h1=$BOX_H ink1=$BOX_INK
    "$RESOURCES" "Xft.dpi:	192" || fail "could not set the X resources"
    BoxAt 192
    echo "box: ${w1}x$h1 with $ink1 dark pixels at 96 dpi, ${BOX_W}x$BOX_H with $BOX_INK at 192"
    [ $((BOX_W - 2 * w1)) -ge -2 ] && [ $((BOX_W - 2 * w1)) -le 2 ] && [ $((BOX_H - 2 * h1)) -ge -2 ] &&
        [ $((BOX_H - 2 * h1)) -le 2 ] || fail "at 192 dpi the box is ${BOX_W}x$BOX_H, not twice ${w1}x$h1"
    [ "$BOX_INK" -ge $((3 * ink1)) ] || fail "at 192 dpi the text is not drawn large ($BOX_INK dark pixels, $ink1 at 96)"
    pass
    ;;
saverfail)
    # A screensaver opens no box: a window that does not exist is one line naming it, and
    # exit 1, whether the option or xscreensaver's variable (with --root) names it.
    for how in "--window-id 0x3fffffe|" "-window-id 0x3fffffe|" "--root|XSCREENSAVER_WINDOW=0x3fffffe"; do
        OPTS=${how%|*}
        Start SDL_AUDIODRIVER=dummy ${how#*|}
        WaitExit 10
        [ "$CODE" = 1 ] || fail "$how: a window that is not there: exit $CODE, wanted 1"
        [ "$(Lines)" = 1 ] && grep -q "no X window 0x3fffffe" "$WORK/program.log" ||
            fail "$how: not one line naming the window: $(cat "$WORK/program.log")"
    done
    pass
    ;;
badscreen)
    OPTS="--screen 1"
    Start SDL_AUDIODRIVER=dummy
    WaitExit 5
    [ "$CODE" = 2 ] || fail "--screen 1 with one monitor: exit $CODE, wanted 2"
    [ "$(Lines)" = 1 ] && grep -q "monitors are 0 to 0" "$WORK/program.log" || fail "not the one line wanted"
    pass
    ;;
*) fail "unknown case" ;;
esac
