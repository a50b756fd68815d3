#!/bin/sh
# Starts the show beside its installed data: the show reads its music, sounds and
# patterns from the current directory.
here=$(dirname "$(readlink -f "$0")")
cd "$here/../share/nivaflare/data" || exit 1
exec "$here/../libexec/nivaflare/nivaflare" "$@"
