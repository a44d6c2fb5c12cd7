#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links (SDL2, SDL2_image, miniupnpc) and
# GoogleTest for its tests with MinGW-w64, from Debian's own sources, into a cache outside the
# source tree. The first run takes a few minutes; later runs find the stamp and return at once.
#
#   WISP_MINGW_CACHE   the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw)
#
# Prints nothing but progress; the libraries end up in $WISP_MINGW_CACHE/prefix.
# Where ../shared/third-party/prebuilt holds the archive of that folder with the SHA-256 named
# below (scripts/prebuilt.sh), it is unpacked instead of building.
#
#   build-windows-deps.sh --pack   also writes that archive (into $WISP_PACK_DIR or the cache
#                                  folder) and prints its SHA-256
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${WISP_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw}
prefix=$cache/prefix
# Raise the number when what is built here changes, so that old caches are rebuilt.
stamp=$prefix/.wisp-deps-1
# miniupnpc has a stamp of its own: a cache made before it was added only builds it.
upnp_stamp=$prefix/.wisp-miniupnpc-1
prebuilt_name=wisp-mingw-prefix-x86_64-deps1-miniupnpc1.tar.xz
prebuilt_sha256=9b9d7dabbb5a03ed0326ee5a352d8c6a1e194e81ba34cb51508fa015d1dd9f7c
pack=false
[ "${1:-}" = --pack ] && pack=true
# shellcheck source=prebuilt.sh
. "$root/scripts/prebuilt.sh"
mkdir -p "$cache"
# One build at a time: a second caller waits for the first and then finds the stamp.
exec 9>"$cache/.deps.lock"
flock 9
finish() {
    $pack && prebuilt_pack "$cache" prefix "$prebuilt_name"
    exit 0
}
if [ -f "$stamp" ] && [ -f "$upnp_stamp" ]; then
    finish
fi
if [ ! -f "$stamp" ] && prebuilt_unpack "$prebuilt_name" "$prebuilt_sha256" "$cache" prefix &&
    [ -f "$stamp" ] && [ -f "$upnp_stamp" ]; then
    finish
fi

"$root/scripts/install-deps.sh" windows

# apt-get source needs source entries.
"$root/scripts/deb-src.sh"

trap 'echo "Building the Windows libraries failed; the logs are in $build" >&2' ERR
jobs=$(nproc)
toolchain=$root/cmake/mingw-w64.cmake
src=$cache/src
build=$cache/build

# The C runtime's helper library goes into each DLL, so that none needs libgcc's DLL.
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWISP_MINGW_PREFIX="$prefix"
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc)

# miniupnpc (the router's port forwarding), linked into wisp.exe statically; its licence
# goes beside it for the zip.
build_miniupnpc() {
    echo "Fetching Debian's source of miniupnpc"
    rm -rf "$src/miniupnpc" "$build/miniupnpc"
    mkdir -p "$src/miniupnpc" "$build"
    (cd "$src/miniupnpc" && apt-get source -q miniupnpc >"$cache/apt-source-miniupnpc.log" 2>&1) ||
        { cat "$cache/apt-source-miniupnpc.log"; exit 1; }
    local upnp_src
    upnp_src=$(find "$src/miniupnpc" -maxdepth 1 -type d -name 'miniupnpc-[0-9]*' | head -n1)
    echo "Building miniupnpc for Windows"
    cmake -S "$upnp_src" -B "$build/miniupnpc" "${common[@]}" \
        -DUPNPC_BUILD_STATIC=ON -DUPNPC_BUILD_SHARED=OFF -DUPNPC_BUILD_TESTS=OFF -DUPNPC_BUILD_SAMPLE=OFF \
        >"$build/miniupnpc.log"
    cmake --build "$build/miniupnpc" -j "$jobs" >>"$build/miniupnpc.log"
    cmake --install "$build/miniupnpc" >>"$build/miniupnpc.log"
    mkdir -p "$prefix/share/licenses"
    cp "$upnp_src/debian/copyright" "$prefix/share/licenses/miniupnpc.txt"
    rm -rf "$src/miniupnpc" "$build/miniupnpc"
    touch "$upnp_stamp"
}

if [ -f "$stamp" ]; then
    build_miniupnpc
    echo "Windows libraries ready in $prefix"
    finish
fi

rm -rf "$src" "$build" "$prefix"
mkdir -p "$src" "$build" "$prefix/include"

cd "$src"
echo "Fetching Debian's sources of SDL2 and SDL2_image"
apt-get source -q libsdl2 libsdl2-image >"$cache/apt-source.log" 2>&1 ||
    { cat "$cache/apt-source.log"; exit 1; }
sdl_src=$(find "$src" -maxdepth 1 -type d -name 'libsdl2-[0-9]*' | head -n1)
image_src=$(find "$src" -maxdepth 1 -type d -name 'libsdl2-image-*' | head -n1)

echo "Building SDL2 for Windows"
cmake -S "$sdl_src" -B "$build/sdl2" "${common[@]}" \
    -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF >"$build/sdl2.log"
cmake --build "$build/sdl2" -j "$jobs" >>"$build/sdl2.log"
cmake --install "$build/sdl2" >>"$build/sdl2.log"

echo "Building SDL2_image for Windows"
cmake -S "$image_src" -B "$build/sdl2-image" "${common[@]}" \
    -DBUILD_SHARED_LIBS=ON -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_BACKEND_WIC=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    >"$build/sdl2-image.log"
cmake --build "$build/sdl2-image" -j "$jobs" >>"$build/sdl2-image.log"
cmake --install "$build/sdl2-image" >>"$build/sdl2-image.log"

echo "Building GoogleTest for Windows"
cmake -S /usr/src/googletest -B "$build/googletest" "${common[@]}" \
    -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF >"$build/googletest.log"
cmake --build "$build/googletest" -j "$jobs" >>"$build/googletest.log"
cmake --install "$build/googletest" >>"$build/googletest.log"

build_miniupnpc

# nlohmann's JSON library is headers only: give the Windows build those headers alone, not
# the whole of the system's include folder.
cp -r /usr/include/nlohmann "$prefix/include/"

rm -rf "$build" "$src"
touch "$stamp"
echo "Windows libraries ready in $prefix"
finish
