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
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
CASE=$1 PROGRAM=$2 DATA=$3 SHOTS=$4
TITLE="Nivaflare 2oo6"
TOOLS="Xvfb xdotool import convert"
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
*) fail "unknown case" ;;
esac
before=$(ls -l "$XDG_CONFIG_HOME/nivaflare" "$FILE" 2>/dev/null; [ -f "$FILE" ] && [ ! -L "$FILE" ] && md5sum < "$FILE")

(cd "$DATA" && SDL_AUDIODRIVER=dummy exec "$PROGRAM" --compose) >"$WORK/program.log" 2>&1 &
PID=$!
LAUNCHER=$(timeout 20 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1)
[ -n "$LAUNCHER" ] || fail "no launcher window within 20 s"
eval "$(xdotool getwindowgeometry --shell "$LAUNCHER")"
[ "$HEIGHT" = "$HEIGHT_WANTED" ] || fail "launcher ${WIDTH}x$HEIGHT, wanted 180x$HEIGHT_WANTED (a note row or none)"
import -window root "$SHOTS/compose-file-$CASE.png" 2>/dev/null
case $CASE in
fifo | large | nul) grep -q "left as it is" "$WORK/program.log" || fail "no line on standard error says the file was kept" ;;
nofolder) grep -q "cannot be kept" "$WORK/program.log" || fail "no line on standard error says the greeting cannot be kept" ;;
esac
xdotool windowfocus --sync "$LAUNCHER"
[ "$CASE" = symlink ] && { xdotool key End; xdotool key --repeat 12 --delay 20 BackSpace; xdotool type --delay 30 "NEW WORDS|TWO"; }
[ "$CASE" = nofolder ] && xdotool type --delay 30 "HELLO"
xdotool key Return
# The show starts (its screen takes the display) and is ended with Escape.
Poll 20 sh -c "xdotool search --onlyvisible --name '^$TITLE\$' | grep -qv '^$LAUNCHER\$'" || fail "START did not start the show"
sleep 1
xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
WaitExit 20
[ "$CODE" = 0 ] || fail "Escape: exit $CODE, wanted 0"
case $CASE in
fifo) [ -p "$FILE" ] || fail "the FIFO was replaced: $(ls -l "$FILE")" ;;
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
