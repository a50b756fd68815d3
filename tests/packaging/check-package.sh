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
for tool in cpack lintian appstreamcli desktop-file-validate dpkg-deb convert; do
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
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental "$DEB" >"$WORK/lintian.log" 2>&1
status=$?
grep -v "running with root privileges" "$WORK/lintian.log"
[ $status = 0 ] || fail "lintian found faults"
[ -z "$(grep -v 'running with root privileges' "$WORK/lintian.log")" ] || fail "lintian has remarks"

dpkg-deb -x "$DEB" "$WORK/root"
R=$WORK/root/usr
metainfo=$(ls "$R"/share/metainfo/*.metainfo.xml 2>/dev/null)
[ -n "$metainfo" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
desktop-file-validate "$R/share/applications/nivaflare.desktop" \
    "$R/share/applications/screensavers/nivaflare.desktop" || fail "desktop-file-validate"
grep -q '^Keywords=.' "$R/share/applications/nivaflare.desktop" || fail "the desktop entry has no Keywords"

# xscreensaver: the settings file names the program its hacks folder holds.
grep -q '<screensaver name="nivaflare"' "$R/share/xscreensaver/config/nivaflare.xml" || fail "xscreensaver settings"
grep -q '<command arg="--root"/>' "$R/share/xscreensaver/config/nivaflare.xml" || fail "no --root in the settings"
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
echo "PASS: $(basename "$DEB")"
