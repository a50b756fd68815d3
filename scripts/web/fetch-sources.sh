#!/bin/sh
# Fetches the Debian source packages the browser build links (the machine's own release,
# from the mirror its apt already uses) into .cache/web/src, once: a private apt list
# and state under .cache/web/apt, so nothing on the system changes.
#   scripts/web/fetch-sources.sh [CACHE_DIR]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
cache=${1:-$here/.cache/web}
mkdir -p "$cache/src" "$cache/apt/lists/partial" "$cache/apt/archives/partial" "$cache/apt/cache"
cache=$(cd "$cache" && pwd)
# Binary names; apt-get source finds each one's source package.
packages="zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev libogg-dev libvorbisidec-dev libopenmpt-dev libfreetype-dev"
stamp="$cache/src/.fetched"
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$packages" ] && exit 0

# The machine's deb lines, in either format, turned into deb-src lines for the same
# mirror, suites and components (and the same signing key).
list="$cache/apt/sources.list"
: > "$list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[ \t]*deb[ \t]\+/deb-src /p' "$f" >> "$list"
done
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() {
             if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
                 n = split(uris, u, " "); m = split(suites, s, " ")
                 for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
                     printf "deb-src %s%s %s %s\n", (key != "" ? "[signed-by=" key "] " : ""), u[i], s[j], comps
             }
             types = uris = suites = comps = key = enabled = ""
         }
         /^[ \t]*$/ { flush(); next }
         /^[ \t]*#/ { next }
         { k = $1; sub(/:$/, "", k); $1 = ""; sub(/^ /, "")
           if (k == "Types") types = $0; else if (k == "URIs") uris = $0
           else if (k == "Suites") suites = $0; else if (k == "Components") comps = $0
           else if (k == "Signed-By") key = $0; else if (k == "Enabled") enabled = $0 }
         END { flush() }' "$f" >> "$list"
done
if [ ! -s "$list" ]; then
    echo "web: no deb line in /etc/apt/sources.list*: cannot find the mirror for the library sources" >&2
    exit 1
fi
apt="apt-get -q -o Dir::Etc::sourcelist=$list -o Dir::Etc::sourceparts=- -o Dir::State::Lists=$cache/apt/lists -o Dir::Cache=$cache/apt/cache -o Dir::Cache::archives=$cache/apt/archives -o APT::Sandbox::User=root"
echo "web: fetching the library sources ($packages)"
$apt update >/dev/null
cd "$cache/src"
$apt source --download-only $packages >/dev/null
# Unpacked beside the downloads, one folder a package.
for dsc in *.dsc; do
    name=${dsc%.dsc}
    dir=$(echo "$name" | sed 's/_\([^_-]*\).*$/-\1/')
    [ -d "$dir" ] || dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
done
echo "$packages" > "$stamp"
