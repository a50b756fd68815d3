#!/bin/bash
# run-compose-file.sh -- `nivaflare --compose` and the greeting file, which is the user's:
# on its own virtual X server, each case with a config folder of its own.
#
#   run-compose-file.sh CASE PROGRAM DATA_DIR SHOT_DIR
#
# CASE: fifo      a FIFO as greeting.txt: the launcher comes up at once (nothing waits on
#                 it), a note says it was not read, START leaves it a FIFO
#       large     a file over 64 KiB: not read, a note, START leaves it byte for byte
#       nul       a file with a NUL byte (the field cannot carry it): the same
#       symlink   greeting.txt a link to a file elsewhere: START writes the field into the
#                 file it names, whole, and the link stays a link
#       nofolder  the config folder is a file: a note at once says the greeting cannot be
#                 kept; START still starts the show, and the file is untouched
#       unreadable  a file its owner cannot read (mode 000; as root the program runs as
#                 nobody, since root reads it all the same): a note says it was not read,
#                 the field says why it is empty, START leaves the file there as it was
#       badutf8   a file of bytes that start no UTF-8 character ("\xbf7" and its kind): the
#                 launcher stays up and says why START is refused, with no read out of bounds
#                 (the sanitizer build reports one and dies); the file is untouched
#       paste     the same bytes pasted into the field one after another (Ctrl+V, from an
#                 UTF8_STRING clipboard): each is refused with its reason, the launcher up
# Notes are read as the launcher paints them (NIVAFLARE_NOTES, see README).
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 SHOTS=$4
TITLE="Nivaflare 2oo6"
TOOLS="Xvfb xdotool import convert"
[ "$1" = paste ] && TOOLS="$TOOLS xclip"
. "$(dirname "$0")/common.sh"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XPID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$WORK/display")
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME/nivaflare"
echo "XDG_VIDEOS_DIR=\"$WORK/videos\"" > "$XDG_CONFIG_HOME/user-dirs.dirs"
FILE=$XDG_CONFIG_HOME/nivaflare/greeting.txt
HEIGHT_WANTED=320
case $CASE in
fifo) mkfifo "$FILE"; HEIGHT_WANTED=336 ;;
large) head -c 100000 /dev/zero | tr '\0' 'A' | fold -w 20 > "$FILE"; HEIGHT_WANTED=336 ;;
nul) printf 'HELLO\0SKY\n' > "$FILE"; HEIGHT_WANTED=336 ;;
symlink)
    mkdir -p "$WORK/dotfiles"
    printf 'OLD WORDS\n' > "$WORK/dotfiles/greeting.txt"
    ln -s ../../dotfiles/greeting.txt "$FILE" ;;
nofolder) rm -rf "$XDG_CONFIG_HOME/nivaflare"; echo "not a folder" > "$XDG_CONFIG_HOME/nivaflare"; HEIGHT_WANTED=336 ;;
unreadable) printf 'OLD WORDS\n' > "$FILE"; chmod 000 "$FILE"; HEIGHT_WANTED=336 ;;
badutf8) printf '\xbf7\n\x807\n\xbfA\n\xff7\n' > "$FILE" ;;
paste) ;;
*) fail "unknown case" ;;
esac
# Root reads a mode 000 file, so the program runs as nobody, with a home and config of its own.
AS=
if [ "$CASE" = unreadable ] && [ "$(id -u)" = 0 ]; then
    if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
        AS="setpriv --reuid=65534 --regid=65534 --clear-groups"
    elif runuser -u nobody -- true 2>/dev/null; then
        AS="runuser -u nobody --"
    else
        echo "SKIP: running as root with neither setpriv nor runuser to drop to nobody, which mode 000 would stop"
        exit 77
    fi
    mkdir -p "$WORK/home"
    chmod 755 "$WORK"
    chown -R 65534:65534 "$WORK/home" "$XDG_CONFIG_HOME"
    export HOME=$WORK/home
fi
[ "$CASE" = unreadable ] && [ -z "$AS" ] && cat "$FILE" >/dev/null 2>&1 &&
    { echo "SKIP: this user reads a mode 000 file"; exit 77; }
before=$(ls -l "$XDG_CONFIG_HOME/nivaflare" "$FILE" 2>/dev/null; [ -f "$FILE" ] && [ ! -L "$FILE" ] && md5sum < "$FILE")

(cd "$DATA" && NIVAFLARE_NOTES=1 SDL_AUDIODRIVER=dummy exec $AS "$PROGRAM" --compose) >"$WORK/program.log" 2>&1 &
PID=$!
LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$LAUNCHER")"
[ "$HEIGHT" = "$HEIGHT_WANTED" ] || fail "launcher ${WIDTH}x$HEIGHT, wanted 180x$HEIGHT_WANTED (a note row or none)"
import -window root "$SHOTS/compose-file-$CASE.png" 2>/dev/null
case $CASE in
fifo | large | nul | unreadable) grep -q "left as it is" "$WORK/program.log" || fail "no line on standard error says the file was kept" ;;
nofolder) grep -q "cannot be kept" "$WORK/program.log" || fail "no line on standard error says the greeting cannot be kept" ;;
esac
# The field's note says why it is empty: the reader's own reason, EACCES.
# (A note's lines are told with " // " between them: joined again, as they read.)
[ "$CASE" = unreadable ] && { Poll 10 sh -c "sed 's# // # #g' '$WORK/program.log' | grep -a -q 'shows:.*greeting.txt.*Permission denied'" ||
    fail "no note says why the file was not read: $(grep -a shows: "$WORK/program.log")"; }
Sanitized() { ! grep -a -q -e "Sanitizer" -e "runtime error" "$WORK/program.log"; }
xdotool windowfocus --sync "$LAUNCHER"
if [ "$CASE" = badutf8 ] || [ "$CASE" = paste ]; then
    if [ "$CASE" = badutf8 ]; then
        Poll 10 sh -c "[ \$(grep -a -c 'shows:.*UTF-8' '$WORK/program.log') -ge 1 ]" ||
            fail "no note names UTF-8: $(grep -a shows: "$WORK/program.log")"
    else
        k=0
        for bytes in '\xbf7' '\x807' '\xbfA' '\xff7'; do
            k=$((k + 1))
            # The field emptied (its note goes back to the show's own words), then the bytes pasted.
            xdotool key End BackSpace BackSpace BackSpace BackSpace
            printf "$bytes" > "$WORK/clip"
            xclip -quiet -selection clipboard -target UTF8_STRING -in "$WORK/clip" 2>/dev/null &
            HPID=$!
            Poll 10 sh -c "xclip -o -selection clipboard -target UTF8_STRING 2>/dev/null | cmp -s - '$WORK/clip'" ||
                fail "the clipboard does not hold $bytes"
            xdotool key ctrl+v
            Poll 10 sh -c "[ \$(grep -a -c 'shows:.*UTF-8' '$WORK/program.log') -ge $k ]" ||
                fail "pasted $bytes: no note names UTF-8: $(grep -a shows: "$WORK/program.log" | tail -3)"
            kill "$HPID" 2>/dev/null
            wait "$HPID" 2>/dev/null
            HPID=
            kill -0 "$PID" 2>/dev/null || fail "the launcher ended after $bytes was pasted"
        done
    fi
    Sanitized || fail "a sanitizer report"
    # START is refused: Enter opens no show, and the launcher is still there.
    xdotool key Return
    Poll 2 sh -c "xdotool search --onlyvisible --name '^$TITLE\$' | grep -qv '^$LAUNCHER\$'" && fail "START started the show"
    kill -0 "$PID" 2>/dev/null || fail "the launcher ended"
    import -window root "$SHOTS/compose-file-$CASE-refused.png" 2>/dev/null
    kill -TERM "$PID"
    WaitExit 20
    [ "$CODE" = 0 ] || fail "SIGTERM: exit $CODE, wanted 0"
    Sanitized || fail "a sanitizer report"
else
[ "$CASE" = symlink ] && { xdotool key End; xdotool key --repeat 12 --delay 20 BackSpace; xdotool type --delay 30 "NEW WORDS|TWO"; }
[ "$CASE" = nofolder ] && xdotool type --delay 30 "HELLO"
xdotool key Return
# The show starts (its screen takes the display) and is ended with Escape.
Poll 20 sh -c "xdotool search --onlyvisible --name '^$TITLE\$' | grep -qv '^$LAUNCHER\$'" || fail "START did not start the show"
sleep 1
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
WaitExit 20
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
fi
case $CASE in
fifo) [ -p "$FILE" ] || fail "the FIFO was replaced: $(ls -l "$FILE")" ;;
unreadable) [ "$(stat -c %a "$FILE")" = 0 ] || fail "the file's mode is now $(stat -c %a "$FILE")" ;;
symlink)
    [ -L "$FILE" ] || fail "the link became: $(ls -l "$FILE")"
    [ "$(cat "$WORK/dotfiles/greeting.txt")" = "$(printf 'NEW WORDS\nTWO')" ] ||
        fail "the linked file holds: $(cat "$WORK/dotfiles/greeting.txt")" ;;
esac
if [ "$CASE" != symlink ]; then
    after=$(ls -l "$XDG_CONFIG_HOME/nivaflare" "$FILE" 2>/dev/null; [ -f "$FILE" ] && [ ! -L "$FILE" ] && md5sum < "$FILE")
    [ "$before" = "$after" ] || fail "the greeting file changed: before $before; after $after"
fi
leftover=$(find "$WORK/config" "$WORK/dotfiles" -name '.*' 2>/dev/null | head -3)
[ -z "$leftover" ] || fail "left behind: $leftover"
echo "PASS ($CASE)"
exit 0
