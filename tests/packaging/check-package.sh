#!/bin/bash
# check-package.sh -- builds the Debian package from a finished build tree and checks it
# as a distribution would: lintian with no error and no warning (pedantic and
# experimental notes too), AppStream's validator, the desktop entries' validator, and
# what xscreensaver and the icon theme look for; then the installed commands run.
#
#   check-package.sh BUILD_DIR
# Exit 0 when every check passes, 1 on the first failure, 77 when a tool is missing.
set -u
BUILD=$1
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-deb convert Xvfb strace; do
    command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# A sanitizer build's programs are not what a package ships.
grep -q '^NIVA_SANITIZE:BOOL=ON' "$BUILD/CMakeCache.txt" 2>/dev/null && { echo "SKIP: a sanitizer build"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$WORK/out" >"$WORK/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$WORK/cpack.log")"
DEB=$(ls "$WORK"/out/*.deb 2>/dev/null | head -1)
[ -n "$DEB" ] || fail "no package made"

# lintian: nothing at all to report, pedantic notes included.
# The spelling overrides are for chance words in the compressed pictures: whether the
# bytes of the current artwork hold any is luck, so the override may go unused.
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental "$DEB" >"$WORK/lintian.log" 2>&1
status=$?
grep -v -e "running with root privileges" -e "unused-override spelling-error-in-binary " \
    -e "^N: [0-9]* hints\? overridden; [0-9]* unused overrides\?$" "$WORK/lintian.log" >"$WORK/remarks.log"
cat "$WORK/remarks.log"
[ $status = 0 ] || { [ $status = 2 ] && [ ! -s "$WORK/remarks.log" ]; } || fail "lintian found faults"
[ ! -s "$WORK/remarks.log" ] || fail "lintian has remarks"

dpkg-deb -x "$DEB" "$WORK/root"
R=$WORK/root/usr
# The card's player goes with the package, and the installed renderer finds it.
[ -f "$R/share/nivaflare/card-player.html" ] || fail "no card player in the package (make web builds it)"
env -u NIVAFLARE_CARD_PLAYER "$R/games/nivaflare-render" --card "$WORK/card.html" --greeting 'HAPPY NEW YEAR' ||
    fail "the installed renderer cannot write a card"
grep -q '"cells": "' "$WORK/card.html" || fail "the installed renderer's card has no greeting"
metainfo=$(ls "$R"/share/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
desktop-file-validate "$R/share/applications/nivaflare.desktop" \
    "$R/share/applications/screensavers/nivaflare.desktop" || fail "desktop-file-validate"
grep -q '^Keywords=.' "$R/share/applications/nivaflare.desktop" || fail "the desktop entry has no Keywords"

# xscreensaver: the settings file names the program its hacks folder holds.
grep -q '<screensaver name="nivaflare"' "$R/share/xscreensaver/config/nivaflare.xml" || fail "xscreensaver settings"
grep -q '<command arg="--root"/>' "$R/share/xscreensaver/config/nivaflare.xml" || fail "no --root in the settings"
for setting in 'arg-set="--sound"' 'arg-set="--midnight"' 'arg="--greeting %"'; do
    grep -q -- "$setting" "$R/share/xscreensaver/config/nivaflare.xml" || fail "no $setting in the settings"
done
dpkg-deb -f "$DEB" Depends | grep -q 'libdecor-0-plugin-1-cairo' || fail "no libdecor plugin for Wayland's title bars"
dpkg-deb -f "$DEB" Recommends | grep -q '^fonts-droid-fallback | fonts-noto-cjk' ||
    fail "not the small CJK font recommended first: $(dpkg-deb -f "$DEB" Recommends)"
[ -L "$R/libexec/xscreensaver/nivaflare" ] || fail "no hack in /usr/libexec/xscreensaver"
[ "$(readlink -m "$R/libexec/xscreensaver/$(readlink "$R/libexec/xscreensaver/nivaflare")")" = "$R/games/nivaflare" ] ||
    fail "the hack does not lead to the program"

# Icons: scalable, and at each size a PNG of that size whose corner is fully transparent.
[ -f "$R/share/icons/hicolor/scalable/apps/nivaflare.svg" ] || fail "no scalable icon"
for png in "$R"/share/icons/hicolor/*x*/apps/nivaflare.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    got=$(convert "$png" -format "%wx%h %[fx:p{0,0}.a]" info:)
    [ "$got" = "$size 0" ] || fail "$png: '$got', wanted '$size 0' (size, corner alpha)"
done
[ -f "$R/share/man/man6/nivaflare.6.gz" ] && [ -f "$R/share/man/man1/nivaflare-render.1.gz" ] || fail "manual pages"
# The installed commands find their program and data, also through the hack's link.
"$R/libexec/xscreensaver/nivaflare" --version | grep -q '^nivaflare ' || fail "the hack's link does not run the show"
"$R/games/nivaflare" --help | grep -q -- '--window-id' || fail "/usr/games/nivaflare --help"
"$R/games/nivaflare-render" --frames 2 --wav "$WORK/two.wav" >/dev/null 2>&1 && [ -s "$WORK/two.wav" ] ||
    fail "the installed renderer does not run"
"$R/games/nivaflare-render" --version | grep -q '^nivaflare-render ' || fail "/usr/games/nivaflare-render --version"

# The installed show stays in the folder it was started in: relative paths of the options
# are the user's, the data are found by the program's own place.
mkdir "$WORK/user"
printf 'HAPPY {year}\nANNA\n' >"$WORK/user/greeting.txt"
cd "$WORK/user"
env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$WORK" "$R/games/nivaflare" --greeting-file greeting.txt \
    >"$WORK/nodisplay.log" 2>&1
status=$?
[ $status = 1 ] && grep -q 'no display' "$WORK/nodisplay.log" ||
    fail "--greeting-file greeting.txt from the user's folder: exit $status, $(cat "$WORK/nodisplay.log")"
env -u DISPLAY -u WAYLAND_DISPLAY "$R/games/nivaflare" --greeting-file ./missing.txt >/dev/null 2>&1
[ $? = 2 ] || fail "a missing greeting file is not refused"
# On a display: every data file is opened in the installed folder, the greeting where the
# user is, and the working folder never changes.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start"
d=$(head -n 1 "$WORK/display")
# One trace file a thread (-ff): no call is split across lines by another thread's.
DISPLAY=:$d SDL_AUDIODRIVER=dummy HOME="$WORK" strace -ff -e trace=openat,chdir,fchdir -o "$WORK/strace" \
    "$R/games/nivaflare" --greeting-file greeting.txt >"$WORK/show.log" 2>&1 &
show=$!
traced() { cat "$WORK"/strace.* 2>/dev/null; }
for _ in $(seq 100); do traced | grep -q 'bang1.ogg' && break; sleep 0.1; done
sleep 0.5
# The show itself ends on SIGTERM, and strace with it.
kill $(pgrep -P $show) 2>/dev/null
for _ in $(seq 100); do kill -0 $show 2>/dev/null || break; sleep 0.1; done
kill -9 $show 2>/dev/null; wait $show 2>/dev/null; kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null
cd /
traced | grep -E '\b(f?chdir)\(' && fail "the installed show changes its working folder"
for file in music.xm bang.ogg silbido.ogg bang1.ogg; do
    traced | grep -E "openat\(.*\"$R/games/../share/nivaflare/data/$file\".* = [0-9]+" >/dev/null ||
        fail "$file not read from the installed data: $(traced | grep "$file" | head -2)"
done
traced | grep -E 'openat\(AT_FDCWD, "greeting.txt".* = [0-9]+' >/dev/null ||
    fail "greeting.txt not read from the user's folder: $(traced | grep greeting | head -2)"
echo "PASS: $(basename "$DEB")"
