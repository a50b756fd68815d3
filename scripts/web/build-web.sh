#!/bin/sh
# The browser build: the libraries (once), then the show with emcmake into BUILD_WEB.
#   scripts/web/build-web.sh DESKTOP_BUILD BUILD_WEB
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
desktop=$(cd "${1:?usage: build-web.sh DESKTOP_BUILD BUILD_WEB}" && pwd)
out=${2:?usage: build-web.sh DESKTOP_BUILD BUILD_WEB}
. "$here/scripts/web/env.sh"
"$here/scripts/web/build-libs.sh"
if [ ! -f "$out/CMakeCache.txt" ]; then
    emcmake cmake -S "$here/web" -B "$out" -DNIVA_EMBED="$desktop/embed" >/dev/null
fi
cmake --build "$out" -j "${JOBS:-6}"
