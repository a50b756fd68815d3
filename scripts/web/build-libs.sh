#!/bin/sh
# Builds the libraries the browser build links, from the Debian sources that
# fetch-sources.sh unpacked, as static WebAssembly libraries under .cache/web/prefix.
# Each is built once (a stamp per library) and the libraries build side by side.
#   scripts/web/build-libs.sh [CACHE_DIR]
set -e
here=$(cd "$(dirname "$0")/../.." && pwd)
cache=${1:-$here/.cache/web}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
if [ -z "$NIVA_WEB_LOCKED" ]; then
    NIVA_WEB_LOCKED=1 exec flock "$cache/.lock" sh "$0" "$cache"
fi
. "$here/scripts/web/env.sh"
[ -n "$NIVA_WEB_ONE" ] || "$here/scripts/web/fetch-sources.sh" "$cache"
src=$cache/src
prefix=$cache/prefix
work=$cache/work
logs=$cache/logs
mkdir -p "$prefix/lib" "$prefix/include" "$work" "$logs"
jobs=${WEB_LIB_JOBS:-3}
cflags="-O2"

srcdir() { ls -d "$src/$1"-*/ | head -1; }

# zlib, libpng, libjpeg-turbo, libogg and FreeType have CMake builds.
cmake_lib() {
    name=$1; dir=$(srcdir "$2"); shift 2
    rm -rf "$work/$name"
    emcmake cmake -S "$dir" -B "$work/$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
    cmake --build "$work/$name" -j "$jobs"
    cmake --install "$work/$name"
}

# zlib: its sources compiled as they are (its CMake build wants the Windows resources
# that Debian's source leaves out).
build_zlib() {
    dir=$(srcdir zlib)
    rm -rf "$work/zlib"; mkdir -p "$work/zlib"
    cp "$dir/zconf.h.in" "$work/zlib/zconf.h"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
        emcc $cflags -DHAVE_UNISTD_H -I"$work/zlib" -c "$dir/$c.c" -o "$work/zlib/$c.o"
    done
    emar rcs "$prefix/lib/libz.a" "$work"/zlib/*.o
    cp "$dir/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
}
build_png() {
    cmake_lib png libpng1.6 -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}
build_jpeg() {
    cmake_lib jpeg libjpeg-turbo -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
        -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4
}
# libogg: two sources and its types header (CMake's size checks cannot read a wasm build).
build_ogg() {
    dir=$(srcdir libogg)
    rm -rf "$work/ogg"; mkdir -p "$work/ogg/ogg" "$prefix/include/ogg"
    sed -e 's/@INCLUDE_INTTYPES_H@/1/;s/@INCLUDE_STDINT_H@/1/;s/@INCLUDE_SYS_TYPES_H@/1/' \
        -e 's/@SIZE16@/int16_t/;s/@USIZE16@/uint16_t/;s/@SIZE32@/int32_t/;s/@USIZE32@/uint32_t/' \
        -e 's/@SIZE64@/int64_t/;s/@USIZE64@/uint64_t/' "$dir/include/ogg/config_types.h.in" > "$work/ogg/ogg/config_types.h"
    for c in bitwise framing; do
        emcc $cflags -I"$work/ogg" -I"$dir/include" -c "$dir/src/$c.c" -o "$work/ogg/$c.o"
    done
    emar rcs "$prefix/lib/libogg.a" "$work"/ogg/*.o
    cp "$dir/include/ogg/ogg.h" "$dir/include/ogg/os_types.h" "$work/ogg/ogg/config_types.h" "$prefix/include/ogg/"
}
build_freetype() {
    cmake_lib freetype freetype -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
        -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
        -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}
# Tremor: its few sources compiled as they are (its own build is autotools for the host).
build_tremor() {
    dir=$(srcdir libvorbisidec)
    rm -rf "$work/tremor"; mkdir -p "$work/tremor" "$prefix/include/tremor"
    for c in mdct block window synthesis info floor1 floor0 vorbisfile res012 mapping0 registry codebook sharedbook; do
        emcc $cflags -I"$prefix/include" -c "$dir/$c.c" -o "$work/tremor/$c.o"
    done
    emar rcs "$prefix/lib/libvorbisidec.a" "$work"/tremor/*.o
    cp "$dir"/ivorbiscodec.h "$dir"/ivorbisfile.h "$dir"/config_types.h "$dir"/ogg.h "$dir"/os_types.h "$prefix/include/tremor/" 2>/dev/null || \
        cp "$dir"/ivorbiscodec.h "$dir"/ivorbisfile.h "$dir"/config_types.h "$prefix/include/tremor/"
}
# libdeflate: its sources compiled as they are (its Makefile builds for the host); the
# renderer's PNG frames deflate through it, as the desktop renderer's do.
build_deflate() {
    dir=$(srcdir libdeflate)
    rm -rf "$work/deflate"; mkdir -p "$work/deflate"
    for c in "$dir"/lib/*.c; do
        emcc $cflags -fvisibility=hidden -D_ANSI_SOURCE -I"$dir" -c "$c" -o "$work/deflate/$(basename "$c" .c).o"
    done
    emar rcs "$prefix/lib/libdeflate.a" "$work"/deflate/*.o
    cp "$dir/libdeflate.h" "$prefix/include/"
}
# libopenmpt: its autotools build, the module library alone, no codecs beside it.
build_openmpt() {
    dir=$(srcdir libopenmpt)
    rm -rf "$work/openmpt"; cp -a "$dir" "$work/openmpt"
    cd "$work/openmpt"
    emconfigure ./configure --host=wasm32-unknown-none --prefix="$prefix" \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
        --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
        --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
        --without-sndfile --without-flac CXXFLAGS="$cflags -fexceptions" CFLAGS="$cflags"
    emmake make -j "$jobs"
    emmake make install
}

# One library, in a shell of its own so that its first failing step ends it.
if [ -n "$NIVA_WEB_ONE" ]; then
    "build_$NIVA_WEB_ONE"
    exit 0
fi

run() {
    lib=$1
    [ -f "$prefix/.built-$lib" ] && return 0
    if NIVA_WEB_ONE=$lib sh "$0" "$cache" > "$logs/$lib.log" 2>&1; then
        touch "$prefix/.built-$lib"
    else
        echo "web: building $lib failed; the last lines of $logs/$lib.log:" >&2
        tail -20 "$logs/$lib.log" >&2
        return 1
    fi
}

needed=""
for lib in zlib jpeg ogg freetype openmpt png tremor deflate; do
    [ -f "$prefix/.built-$lib" ] || needed="$needed $lib"
done
[ -z "$needed" ] && exit 0
echo "web: building the libraries for the browser:$needed (a few minutes, once)"
fail=0
# zlib and libogg first: libpng, FreeType and Tremor build on them.
run zlib & p1=$!; run ogg & p2=$!; run openmpt & p3=$!; run jpeg & p4=$!; run deflate & p8=$!
wait $p1 || fail=1; wait $p2 || fail=1
[ $fail = 0 ] || exit 1
run png & p6=$!; run tremor & p7=$!; run freetype & p5=$!
for p in $p3 $p4 $p5 $p6 $p7 $p8; do wait $p || fail=1; done
[ $fail = 0 ] || exit 1
