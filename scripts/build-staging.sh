#!/usr/bin/env bash
# Builds DOSBox Staging 0.82.2 for Linux, for the end-to-end tests that run it beside classic
# DOSBox: from the release's source tarball and that of the IIR filter library it needs (which
# Debian 12 lacks), both in ../shared/third-party; nothing is downloaded. The first run takes
# long (tens of minutes on a busy machine); later runs find the stamp and return at once.
# Where ../shared/third-party/prebuilt holds the archive of such a build with the SHA-256 named
# below (scripts/prebuilt.sh), it is unpacked instead, in seconds.
#
#   build-staging.sh --pack   also writes that archive of the cache (into $WISP_PACK_DIR or
#                             the cache folder) and prints its SHA-256
#
# Left out, since the tests use none of it: OpenGL output, Ethernet emulation (slirp), MT-32
# and FluidSynth MIDI, ALSA MIDI, X Input 2 mouse support and Staging's own unit tests.
# SDL2_net stays in: it carries IPX (the network game) and the modem.
#
#   WISP_THIRD_PARTY    where the tarballs are (default ../shared/third-party beside the clone)
#   WISP_STAGING_CACHE  the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/wisp-staging)
#
# The program ends up in $WISP_STAGING_CACHE/dosbox-staging/dosbox with its resources beside
# it; the last line printed is its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
third_party=${WISP_THIRD_PARTY:-$root/../shared/third-party}
cache=${WISP_STAGING_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-staging}
out=$cache/dosbox-staging
version=0.82.2
staging_tar=$third_party/dosbox-staging-$version.tar.xz
iir_tar=$third_party/iir1-1.9.5.tar.xz
# Raise the number when what is built here changes, so that old caches are rebuilt.
stamp=$out/.wisp-staging-1
prebuilt_name=dosbox-staging-$version-linux-x86_64.tar.xz
prebuilt_sha256=f495210fa1a5c6428a593972c3cffaee69af521645afc0ee197e6687b0db6ae4
pack=false
[ "${1:-}" = --pack ] && pack=true
# shellcheck source=prebuilt.sh
. "$root/scripts/prebuilt.sh"
mkdir -p "$cache"

finish() {
    $pack && prebuilt_pack "$cache" dosbox-staging "$prebuilt_name"
    echo "$out/dosbox"
    exit 0
}

# One build at a time: a second caller waits for the first and then finds the stamp.
exec 9>"$cache/.staging.lock"
flock 9
if [ -f "$stamp" ]; then
    finish
fi
if prebuilt_unpack "$prebuilt_name" "$prebuilt_sha256" "$cache" dosbox-staging && [ -f "$stamp" ]; then
    finish
fi
for tarball in "$staging_tar" "$iir_tar"; do
    if [ ! -f "$tarball" ]; then
        echo "$tarball is missing (set WISP_THIRD_PARTY to the folder that holds it)" >&2
        exit 1
    fi
done

"$root/scripts/install-deps.sh" staging >&2

work=$cache/build
prefix=$work/prefix
trap 'echo "Building DOSBox Staging failed; the logs are in $work" >&2' ERR
rm -rf "$work" "$out"
mkdir -p "$work" "$prefix"
jobs=$(nproc)
started=$(date +%s)

echo "Building the IIR filter library" >&2
tar -xJf "$iir_tar" -C "$work"
# Linked statically, so that the program needs nothing from the build folder.
cmake -S "$work/iir1-1.9.5" -B "$work/iir-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DIIR1_BUILD_TESTING=OFF -DIIR1_BUILD_DEMO=OFF \
    >"$work/iir-configure.log" 2>&1
cmake --build "$work/iir-build" -j "$jobs" >"$work/iir-build.log" 2>&1
cmake --install "$work/iir-build" >"$work/iir-install.log" 2>&1
rm -f "$prefix"/lib/libiir.so*
# The static library is installed as libiir_static.a; iir.pc names it -liir.
ln -sf libiir_static.a "$prefix/lib/libiir.a"

echo "Building DOSBox Staging $version" >&2
tar -xJf "$staging_tar" -C "$work"
src=$work/dosbox-staging-$version
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" meson setup "$work/staging-build" "$src" \
    --buildtype=release --wrap-mode=nodownload \
    -Duse_zlib_ng=false -Duse_opengl=false -Duse_slirp=false -Duse_mt32emu=false \
    -Duse_fluidsynth=false -Duse_alsa=false -Duse_xinput2=false -Dunit_tests=disabled \
    -Dtry_static_libs=iir >"$work/meson-setup.log" 2>&1 || {
    tail -n 30 "$work/meson-setup.log" >&2
    exit 1
}
meson compile -C "$work/staging-build" -j "$jobs" >"$work/meson-compile.log" 2>&1 || {
    tail -n 30 "$work/meson-compile.log" >&2
    exit 1
}

mkdir -p "$out"
strip -o "$out/dosbox" "$work/staging-build/dosbox"
# Staging looks for its resources (fonts, shaders, mapper defaults) beside the program.
cp -r "$work/staging-build/resources" "$out/"
cp "$src/LICENSE" "$out/LICENSE-DOSBox-Staging.txt"
cp -r "$src/licenses" "$out/licenses"
cp "$work/iir1-1.9.5/COPYING" "$out/COPYING-iir1.txt"
rm -rf "$work"
touch "$stamp"
echo "DOSBox Staging $version ready in $out ($(($(date +%s) - started)) s)" >&2
finish
