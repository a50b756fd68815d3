#!/bin/sh
# nivaflare-render built for WebAssembly, run by Node beside its .js and .wasm; the same
# options as the desktop renderer's, but no --video. Node 18 and later fetch on their own,
# which Emscripten 3.1.6's loader takes for a browser's, so that is switched off.
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
    echo "nivaflare-render: node is not installed (the [web] packages bring it)" >&2
    exit 1
fi
case $(node --version) in
    v[0-9].* | v1[0-7].*) exec node "$here/nivaflare-render.js" "$@" ;;
esac
exec node --no-experimental-fetch "$here/nivaflare-render.js" "$@"
