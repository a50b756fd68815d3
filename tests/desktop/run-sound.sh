#!/bin/bash
# run-sound.sh -- the real program's sound through a sound server of the test's own (a
# PulseAudio with one null sink, in a private runtime folder), while the server comes
# and goes under a show started from the launcher on a virtual X server.
#
#   run-sound.sh CASE PROGRAM RENDERER DATA_DIR SHOT_DIR
#
# CASE: back  the server stops mid-show: one line, the show plays on; the server starts
#             again: the show is its client again, one line, and what the sink plays
#             is the show's sound where the show is by then (found in the renderer's mix,
#             as far on from a recording before the stop as the clock went)
#       freeze  the server stops answering (SIGSTOP) mid-show: after a few seconds without
#             a pull, the same line, the show plays on; it answers again (SIGCONT): as back
#       late  no server when the show starts: the usual line; a server that appears
#             later gets the show's sound
#       hang  the server goes, and what comes back in its place takes connections but never
#             answers, so the show's next try never returns: the picture moves on all the
#             same, and Escape still ends the program
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 RENDERER=$3 DATA=$4 SHOTS=$5
PYTHON=/usr/bin/python3
TITLE="Nivaflare 2oo6"

# Where the desktop's sound server is PipeWire's, setup leaves PulseAudio out (the two
# would fight over the session's sound), and these cases skip.
command -v pulseaudio >/dev/null ||
    { echo "SKIP ($CASE): no pulseaudio for a private sound server (PipeWire's pulse server is this machine's)"; exit 77; }
TOOLS="Xvfb xdotool import convert compare pactl parec sox $PYTHON"
. "$(dirname "$0")/common.sh"
pass() { echo "PASS ($CASE)"; exit 0; }
# A stopped server is let go on before common.sh's cleanup asks it to end.
trap '[ -n "$HPID" ] && kill -CONT "$HPID" 2>/dev/null; cleanup' EXIT

# The server and its clients meet only here: no session bus, no server of the user's, and
# a client never starts a server of its own when ours is away.
export XDG_RUNTIME_DIR=$WORK/run HOME=$WORK/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
echo "autospawn = no" >"$WORK/client.conf"
export PULSE_CLIENTCONFIG=$WORK/client.conf PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
unset DBUS_SESSION_BUS_ADDRESS PULSE_COOKIE
ServerUp() { pactl info >/dev/null 2>&1; }
StartServer() {
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no \
        --load="module-null-sink sink_name=show rate=44100 channels=2" \
        --load="module-native-protocol-unix auth-anonymous=1" >>"$WORK/pulse.log" 2>&1 &
    HPID=$!
    Poll 20 ServerUp || fail "the sound server did not start: $(tail -n 5 "$WORK/pulse.log")"
}
StopServer() {
    kill "$HPID"
    wait "$HPID" 2>/dev/null
    HPID=
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")

# Lit pixels (over 4% grey) of a window's own picture, kept in $2.
Lit() {
    import -window "$1" "$2" 2>/dev/null || { echo 0; return; }
    convert "$2" -colorspace gray -threshold 4% -format "%[fx:round(mean*w*h)]" info: 2>/dev/null
}
StartShow() {
    (cd "$DATA" && exec env SDL_AUDIODRIVER=pulseaudio "$PROGRAM" $OPTS) >"$WORK/program.log" 2>&1 &
    PID=$!
    LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
    [ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
    START=$(date +%s.%N)   # only where to look in the mix
    xdotool windowfocus --sync "$LAUNCHER" key Return
    SHOW=
    for _ in $(seq 300); do
        for w in $(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null); do
            [ "$w" != "$LAUNCHER" ] && [ "$(Lit "$w" "$WORK/lit.png")" -ge 1000 ] 2>/dev/null && SHOW=$w
        done
        [ -n "$SHOW" ] && return
        kill -0 "$PID" 2>/dev/null || fail "the program ended before the show played"
        sleep 0.1
    done
    fail "no lit show window within 30 s"
}
Said() { grep -q -- "$1" "$WORK/program.log"; }
# The program is one of the server's playback streams.
Client() { pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$PID\""; }
# A second of what the sink plays, from its monitor, into heard.raw; HEARD when it began.
Record() { HEARD=$($PYTHON "$(dirname "$0")/sound_record.py" show.monitor "$WORK/heard.raw"); }
# Its peak, 0 to 1.
Peak() {
    Record
    sox -t raw -r 44100 -e signed -b 16 -c 2 "$WORK/heard.raw" -n stat 2>&1 |
        awk '/^Maximum amplitude/ { print $3 }'
}
Heard() {
    local peak
    peak=$(Peak)
    awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.02) }'
}
# The show's picture changes: two screenshots a poll apart differ.
Moving() {
    Lit "$SHOW" "$WORK/a.png" >/dev/null
    for _ in $(seq 100); do
        Lit "$SHOW" "$WORK/b.png" >/dev/null
        [ "$(compare -metric AE "$WORK/a.png" "$WORK/b.png" null: 2>&1)" != 0 ] && return 0
        sleep 0.05
    done
    return 1
}
# Threads the program runs now.
Threads() { awk '/^Threads:/ { print $2 }' "/proc/$PID/status" 2>/dev/null; }

# Where the show's sound is in its mix, rendered offscreen as far as the test can go.
Position() { $PYTHON "$(dirname "$0")/sound_position.py" "$WORK/show.wav" "$WORK/heard.raw" "$1" 3; }
Seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
# Where the mix is matched, the music alone: the sounds fall on frames, and a loaded
# machine draws fewer frames a second than the renderer, so they would land elsewhere.
# Without the sounds the show says so in a line of its own (LINES counts the ones before).
INSTEP= OPTS= LINES=0
case $CASE in back | freeze) INSTEP=1 ;; esac
if [ -n "$INSTEP" ]; then
    mkdir "$WORK/music"
    ln -s "$DATA"/music.xm "$DATA"/mess*.png "$WORK/music/"
    OPTS="--data $WORK/music" LINES=1
    (cd "$DATA" && exec "$RENDERER" $OPTS --wav "$WORK/show.wav" --frames 4500) >"$WORK/render.log" 2>&1 ||
        fail "the renderer failed: $(tail -n 5 "$WORK/render.log")"
fi
[ "$CASE" = late ] || StartServer
StartShow
if [ "$CASE" = late ]; then
    Said "no sound device" || fail "no line about the missing server"
    StartServer
else
    Poll 20 Client || fail "the show never became the server's client"
    Heard || fail "the sink plays silence while the show plays (peak $(Peak))"
    if [ -n "$INSTEP" ]; then
        Record
        read -r AT ACORR <<<"$(Position "$(Seconds "$HEARD" "$START")")"
        BEFORE=$HEARD
        echo "before the stop: $AT s into the mix (correlation $ACORR), $(Seconds "$HEARD" "$START") s after START"
    fi
    [ "$(grep -c . "$WORK/program.log")" = $LINES ] || fail "the program said something with its server up"
    if [ "$CASE" = freeze ]; then
        kill -STOP "$HPID"
    else
        StopServer
    fi
    Poll 20 Said "sound device went away" || fail "no line when the server went away"
    Moving || fail "the picture stopped when the server went away"
    import -window root "$SHOTS/sound-$CASE-silent.png"
    case $CASE in
    back) StartServer ;;
    freeze) kill -CONT "$HPID" ;;
    esac
fi
if [ "$CASE" = hang ]; then
    # The server's socket, listening, with nothing behind it: a try connects and waits.
    base=$(Threads)
    SOCKET=$XDG_RUNTIME_DIR/pulse/native
    rm -f "$SOCKET"
    $PYTHON -c 'import signal, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
signal.pause()' "$SOCKET" &
    HPID=$!
    TryWaiting() { [ "$(Threads)" -gt "$base" ]; }
    Poll 20 TryWaiting || fail "the show never tried the frozen server"
    Moving || fail "the picture stopped while the show waited for the frozen server"
    TryWaiting || fail "the try ended, though the server never answered"
    xdotool windowfocus --sync "$SHOW" key Escape
    WaitExit 10
    [ "$CODE" = 0 ] || fail "Escape while a try waits: exit $CODE, wanted 0"
    [ "$(grep -c . "$WORK/program.log")" = 1 ] || fail "not one line: $(cat "$WORK/program.log")"
    pass
fi
Poll 20 Said "sound is back" || fail "no line when the sound came back"
Poll 20 Client || fail "the show did not come back to the server"
Heard || fail "the sink plays silence after the show came back (peak $(Peak))"
if [ -n "$INSTEP" ]; then
    # As far on in the mix as the clock went: a mix that waited while it was silent would
    # be late by the time away, one that made up for it at once early.
    Record
    WANT=$(awk -v at="$AT" -v d="$(Seconds "$HEARD" "$BEFORE")" 'BEGIN { printf "%.3f", at + d }')
    read -r BT BCORR <<<"$(Position "$WANT")"
    echo "after the return: $BT s into the mix (correlation $BCORR), $WANT s wanted"
    awk -v a="$ACORR" -v b="$BCORR" 'BEGIN { exit !(a > 0.5 && b > 0.5) }' ||
        fail "the recordings do not match the show's mix (correlation $ACORR, $BCORR)"
    awk -v got="$BT" -v want="$WANT" 'BEGIN { d = got - want; exit !(d < 0.5 && d > -0.5) }' ||
        fail "the sound came back at $BT s of the mix, not at $WANT s where the show is"
fi
Moving || fail "the picture stopped"
[ "$(grep -c . "$WORK/program.log")" = $((LINES + 2)) ] || fail "not two lines more: $(cat "$WORK/program.log")"
xdotool windowfocus --sync "$SHOW" key Escape
WaitExit 10
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
pass
