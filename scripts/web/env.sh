# Sourced by the browser build's scripts. Debian's emscripten comes with its system
# libraries built (a frozen cache beside it), so nothing of them builds here; its JS
# optimiser needs the modules where Debian keeps them when this node is not Debian's.
: "${here:?}"
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
if ! command -v emcc >/dev/null 2>&1; then
    echo "web: emcc is missing: the [web] packages are not installed (make setup-web installs them)" >&2
    exit 1
fi
