#!/bin/sh
# Installs the Debian packages of packages.txt that are not installed yet:
#   scripts/setup.sh run   the [run] set (build and run the show and the renderer)
#   scripts/setup.sh web   the [run] and [web] sets (the browser build, the card's player)
#   scripts/setup.sh       every set (also the tests, fuzzing, benchmarks, asset tools)
# Does nothing when every package is there. Root installs directly; a normal user goes
# through sudo, once, with apt's non-interactive front end kept; without sudo it names
# the missing packages and the command to run as root, and exits 1.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-all}" in
    run) sections="run" target="make setup-run" ;;
    web) sections="run web" target="make setup-web" ;;
    all) sections="run test web" target="make setup" ;;
    *) echo "usage: scripts/setup.sh [run|web|all]" >&2; exit 2 ;;
esac

# The lines under the wanted [section] headers, without comments and blanks.
wanted=$(awk -v want=" $sections " '
    /^[ \t]*(#|$)/ { next }
    /^\[[a-z]+\][ \t]*$/ { sub(/^\[/, ""); sub(/\][ \t]*$/, ""); section = $0; next }
    section != "" && index(want, " " section " ") { print $1 }' "$here/packages.txt")

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    echo "setup: needs Debian 12 or later (apt-get and dpkg-query are not here); the packages it would install:" >&2
    echo "    $(echo $wanted)" >&2
    exit 1
fi

installed() {
    case "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" in
        *"install ok installed"*) return 0 ;;
    esac
    return 1
}
# A line "a|b" is met by either package; when neither is there, the first is installed.
missing=""
for entry in $wanted; do
    met=no
    rest=$entry
    while :; do
        p=${rest%%|*}
        installed "$p" && { met=yes; break; }
        [ "$p" = "$rest" ] && break
        rest=${rest#*|}
    done
    [ $met = yes ] || missing="$missing ${entry%%|*}"
done
[ -z "$missing" ] && exit 0
missing=${missing# }
count=$(echo "$missing" | wc -w)

# What to do by hand: printed when this user cannot install.
by_hand() {
    echo "setup: $1; missing Debian packages ($count): $missing" >&2
    echo "setup: as root, run:  apt-get update && apt-get install --no-install-recommends $missing" >&2
    echo "setup: or, as root in $here:  $target" >&2
    exit 1
}

install="apt-get update -qq && apt-get install -y -qq --no-install-recommends \"\$@\""
installing="setup: installing Debian packages ($count, a few minutes the first time): $missing"
if [ "$(id -u)" = 0 ]; then
    echo "$installing"
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive sh -c "$install" setup $missing
elif command -v sudo >/dev/null 2>&1; then
    echo "$installing (through sudo)"
    # One sudo for both steps, so it asks at most once; env carries the front end
    # past sudo's reset of the environment.
    # shellcheck disable=SC2086
    sudo env DEBIAN_FRONTEND=noninteractive sh -c "$install" setup $missing ||
        by_hand "sudo could not install them"
else
    by_hand "installing needs root, and sudo is not installed"
fi
