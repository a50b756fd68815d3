#!/bin/bash
# run-compose-save.sh -- how Save video in `nivaflare --compose` ends when it is stopped:
# on its own virtual X server, with its own config and videos folders.
#
#   run-compose-save.sh CASE PROGRAM RENDERER DATA_DIR SHOT_DIR
#
# CASE: stuck         the renderer (a stand-in beside a copy of the program) ignores SIGTERM:
#                     Cancel still answers, the stand-in is gone, and the hidden file it had
#                     begun (its pid in the name) is removed
#       killlauncher  the launcher killed (SIGKILL) mid-save: its renderer dies with it and
#                     leaves nothing in the videos folder
#       hangup        SIGHUP to the launcher mid-save: it ends as on SIGTERM (exit 0), the
#                     save cancelled, nothing left
#       killrenderer  the renderer killed (SIGKILL) mid-save: the launcher goes on, says the
#                     renderer was killed and by which signal, and what the dead renderer left
#                     hidden is removed
#       filelimit     ffmpeg (the real one, first on PATH behind a file size limit, SIGXFSZ
#                     ignored, so a write past it fails with EFBIG as on a full disk) cannot
#                     write the video: the reason is longer than the note, which shows its end,
#                     the errno's text
# Notes are read as the launcher paints them (NIVAFLARE_NOTES, see README).
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 RENDERER=$3 DATA=$4 SHOTS=$5
TITLE="Nivaflare 2oo6"
TOOLS="Xvfb xdotool import ffmpeg"
. "$(dirname "$0")/common.sh"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME" "$WORK/videos" "$WORK/bin"
echo "XDG_VIDEOS_DIR=\"$WORK/videos\"" > "$XDG_CONFIG_HOME/user-dirs.dirs"
YEAR=$(date +%Y)
[ "$(date +%m)" = 12 ] && YEAR=$((YEAR + 1))

if [ "$CASE" = stuck ]; then
    # A copy of the program finds the stand-in beside it first.
    cp "$PROGRAM" "$WORK/bin/nivaflare"
    PROGRAM=$WORK/bin/nivaflare
    cat > "$WORK/bin/nivaflare-render" <<'STANDIN'
#!/bin/bash
# Begins a hidden file as the renderer names them, then ignores SIGTERM.
trap '' TERM
while [ $# -gt 0 ] && [ "$1" != --video ]; do shift; done
dir=${2%/*} base=${2##*/}
: > "$dir/.${base%.mp4}-$$-abcdef.mp4"
echo "1 1000"
# Until SIGKILL, or until the launcher that started it is gone (it ignores what else would end it).
parent=$PPID
while kill -0 "$parent" 2>/dev/null; do sleep 0.2; done
STANDIN
    chmod +x "$WORK/bin/nivaflare-render"
fi

RUN_PATH=$PATH
if [ "$CASE" = filelimit ]; then
    # 512 KiB, far below one piece of the video.
    printf '#!/bin/sh\nulimit -f 512\ntrap "" XFSZ\nexec %s "$@"\n' "$(command -v ffmpeg)" > "$WORK/bin/ffmpeg"
    chmod +x "$WORK/bin/ffmpeg"
    RUN_PATH=$WORK/bin:$PATH
fi
(cd "$DATA" && PATH=$RUN_PATH NIVAFLARE_NOTES=1 SDL_AUDIODRIVER=dummy exec "$PROGRAM" --compose) >"$WORK/program.log" 2>&1 &
PID=$!
LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
xdotool windowfocus --sync "$LAUNCHER"
xdotool type --delay 30 "HELLO"
xdotool key Tab space                          # Save video; the focus goes to Cancel
RenderPid() { pgrep -f "nivaflare-render.*--video $WORK/videos/nivaflare-$YEAR" | head -1; }
HasRenderer() { [ -n "$(RenderPid)" ]; }
if [ "$CASE" = filelimit ]; then
    # It may fail before a renderer is seen: the failure's note is what counts.
    Poll 120 sh -c "! pgrep -f '[n]ivaflare-render.*--video $WORK/videos' >/dev/null && grep -a -q 'shows:.*File too large' '$WORK/program.log'" ||
        fail "no note ends with the reason the video could not be written: $(grep -a shows: "$WORK/program.log" | tail -3)"
    note=$(grep -a "shows:.*File too large" "$WORK/program.log" | tail -1 | sed 's/^nivaflare: note [0-9]* shows: //')
    echo "the note: $note"
    case "$note" in
    *"File too large") ;;
    *) fail "the note's end is not the reason's: $note" ;;
    esac
    # The reason is longer than the note has room for: lines before the last were dropped, not it.
    [ "$(printf '%s' "$note" | grep -o ' // ' | wc -l)" -ge 1 ] || fail "the note has one line only: $note"
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    Poll 10 sh -c "[ -z \"\$(ls -A '$WORK/videos')\" ]" || fail "the failed save left: $(ls -A "$WORK/videos")"
    echo "PASS ($CASE)"
    exit 0
fi
Poll 30 HasRenderer || fail "no renderer started"
RPID=$(RenderPid)
# Under way: its file is begun in the videos folder, with no name yet (a hidden name where
# the file system has no unnamed files).
Poll 30 sh -c "ls -l /proc/$RPID/fd 2>/dev/null | grep -q -- '-> $WORK/videos/.* (deleted)\$' || ls -A '$WORK/videos' | grep -q '^[.]nivaflare-'" ||
    fail "the renderer began no file"

case $CASE in
stuck)
    xdotool key space                          # Cancel
    Poll 20 sh -c "! kill -0 $RPID 2>/dev/null" || fail "Cancel left the stand-in running"
    # The launcher answers: a key typed after Cancel is taken (the window redraws, the program lives).
    xdotool key shift+Tab shift+Tab
    xdotool type "X"
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    listing=$(ls -A "$WORK/videos")
    [ -z "$listing" ] || fail "the videos folder holds: $listing"
    ;;
killlauncher)
    kill -KILL "$PID"
    WaitExit 10
    Poll 30 sh -c "! kill -0 $RPID 2>/dev/null" || fail "the renderer outlived the launcher"
    Poll 10 sh -c "[ -z \"\$(ls -A '$WORK/videos')\" ]" || fail "the videos folder holds: $(ls -A "$WORK/videos")"
    ;;
hangup)
    kill -HUP "$PID"
    WaitExit 20
    [ "$CODE" = 0 ] || fail "SIGHUP: exit $CODE, wanted 0 as for SIGTERM"
    Poll 30 sh -c "! kill -0 $RPID 2>/dev/null" || fail "the renderer outlived the launcher"
    Poll 10 sh -c "[ -z \"\$(ls -A '$WORK/videos')\" ]" || fail "the videos folder holds: $(ls -A "$WORK/videos")"
    ;;
killrenderer)
    kill -KILL "$RPID"
    # Its pieces die with it; what it had begun is left until a start clears it.
    Poll 20 sh -c "! pgrep -f '[n]ivaflare-render.*$WORK/videos' >/dev/null" || fail "the renderer's pieces outlived it"
    kill -0 "$PID" 2>/dev/null || fail "the program ended"
    Poll 10 sh -c "[ -z \"\$(ls -A '$WORK/videos')\" ]" || fail "the dead renderer's file is left: $(ls -A "$WORK/videos")"
    Poll 10 sh -c "grep -a 'shows:' '$WORK/program.log' | grep -a -q 'killed.*SIGKILL'" ||
        fail "no note names the signal: $(grep -a shows: "$WORK/program.log" | tail -3)"
    ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
exit 0
