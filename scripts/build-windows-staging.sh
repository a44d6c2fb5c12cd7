#!/usr/bin/env bash
# Gives the Windows tests DOSBox Staging 0.82.2 for 64-bit Windows, as most Windows players run
# it: dosbox.exe (a console program) with SDL2.dll, the MinGW-w64 C++ runtime and Staging's
# resources beside it.
#
# Where ../shared/third-party/prebuilt holds the archive of such a build with the SHA-256 named
# below (scripts/prebuilt.sh), it is unpacked, in seconds. Otherwise it is cross-built here with
# Debian's MinGW-w64 posix compilers from the release's tarball and iir1's (both in
# ../shared/third-party) and from Debian's own source packages of SDL2, SDL2_net, ogg, opus,
# opusfile, speexdsp and libpng (`apt-get source`); zlib is Debian's libz-mingw-w64-dev. That
# takes about 10 minutes for the libraries and half an hour for Staging on a busy machine.
# Later runs find the stamp and return at once.
#
#   build-windows-staging.sh --pack   also writes the archive of the result (into
#                                     $WISP_PACK_DIR or the cache folder) and prints its SHA-256
#
# Left out, since the tests use none of it: OpenGL output, Ethernet emulation (slirp), MT-32 and
# FluidSynth MIDI and Staging's own unit tests. SDL2_net stays in: it carries IPX.
#
#   WISP_THIRD_PARTY            where the tarballs are (default ../shared/third-party)
#   WISP_WINDOWS_STAGING_CACHE  the cache folder (default
#                               ${XDG_CACHE_HOME:-$HOME/.cache}/wisp-staging-windows)
#
# The program ends up in $WISP_WINDOWS_STAGING_CACHE/dosbox-staging-windows/dosbox.exe; the last
# line printed is its path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
third_party=${WISP_THIRD_PARTY:-$root/../shared/third-party}
cache=${WISP_WINDOWS_STAGING_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-staging-windows}
folder=dosbox-staging-windows
out=$cache/$folder
version=0.82.2
staging_tar=$third_party/dosbox-staging-$version.tar.xz
iir_tar=$third_party/iir1-1.9.5.tar.xz
host=x86_64-w64-mingw32
# Beside the folder, not in it: the folder alone is what --pack writes. Raise the number when
# what is built here changes, so that old caches are rebuilt.
stamp=$cache/.wisp-staging-windows-1
prebuilt_name=dosbox-staging-$version-windows-x86_64.tar.xz
prebuilt_sha256=c991ef3a8e97003443337bb4db2ae7b19daf271c32a2f385f417d021b673ea00
pack=false
[ "${1:-}" = --pack ] && pack=true
# shellcheck source=prebuilt.sh
. "$root/scripts/prebuilt.sh"
mkdir -p "$cache"

finish() {
    $pack && prebuilt_pack "$cache" "$folder" "$prebuilt_name"
    echo "$out/dosbox.exe"
    exit 0
}

# One build at a time: a second caller waits for the first and then finds the stamp.
exec 9>"$cache/.staging-windows.lock"
flock 9
if [ -f "$stamp" ] && [ -f "$out/dosbox.exe" ]; then
    finish
fi
rm -f "$stamp"
if prebuilt_unpack "$prebuilt_name" "$prebuilt_sha256" "$cache" "$folder" && [ -f "$out/dosbox.exe" ]; then
    touch "$stamp"
    finish
fi
for tarball in "$staging_tar" "$iir_tar"; do
    if [ ! -f "$tarball" ]; then
        echo "$tarball is missing (set WISP_THIRD_PARTY to the folder that holds it)" >&2
        exit 1
    fi
done

"$root/scripts/install-deps.sh" windows >&2
"$root/scripts/install-deps.sh" staging-windows >&2
"$root/scripts/deb-src.sh" >&2
for tool in $host-gcc-posix $host-g++-posix $host-windres meson; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (scripts/install-deps.sh staging-windows installs it)" >&2
        exit 1
    fi
done

work=$cache/build
prefix=$work/prefix
src=$work/src
logs=$work/logs
trap 'echo "Building DOSBox Staging for Windows failed; the logs are in $logs" >&2' ERR
rm -rf "$work" "$out"
mkdir -p "$src" "$prefix" "$logs"
jobs=$(nproc)
started=$(date +%s)
# Gentle with a machine that other work shares.
nice=(nice -n 19)

echo "Fetching Debian's sources of SDL2, SDL2_net, ogg, opus, opusfile, speexdsp and libpng" >&2
(
    cd "$src"
    apt-get source -q --download-only libsdl2 opusfile opus libogg speexdsp
    # A mirror may list a security revision of libpng whose files it lacks: the release
    # before it serves as well.
    apt-get source -q --download-only libpng1.6 ||
        apt-get source -q --download-only libpng1.6=1.6.39-2+deb12u5
    # Only SDL2_net's upstream tarball is needed (and its Debian part may be missing from a
    # mirror): apt-get may report a failure for what it did not find.
    apt-get source -q --download-only libsdl2-net || true
    for dsc in libsdl2_*.dsc libpng1.6_*.dsc opusfile_*.dsc opus_*.dsc libogg_*.dsc speexdsp_*.dsc; do
        dpkg-source -q -x "$dsc" >/dev/null
    done
    tar -xJf libsdl2-net_*.orig.tar.xz
    tar -xJf "$iir_tar"
) >"$logs/sources.log" 2>&1 || {
    tail -n 30 "$logs/sources.log" >&2
    exit 1
}
only() { # the one folder matching a pattern in $src
    local matches=("$src"/$1)
    if [ ${#matches[@]} -ne 1 ] || [ ! -d "${matches[0]}" ]; then
        echo "Expected one source folder $1 in $src, found: ${matches[*]}" >&2
        exit 1
    fi
    echo "${matches[0]}"
}
tar -xJf "$staging_tar" -C "$work"
staging_src=$work/dosbox-staging-$version
# GNU windres on Linux opens neither the backslashes nor the path relative to src/ of the
# icon that src/winres.rc names: make it an absolute path.
icon=$staging_src/contrib/icons/windows/dosbox-staging.ico
sed -i 's#"\.\.\\\\contrib\\\\icons\\\\windows\\\\dosbox-staging\.ico"#"'"$icon"'"#' "$staging_src/src/winres.rc"
grep -q "\"$icon\"" "$staging_src/src/winres.rc"

cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

cmake_library() { # name source-folder cmake-arguments...
    local name=$1 dir=$2
    shift 2
    echo "Building $name for Windows" >&2
    {
        "${nice[@]}" cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
            -DCMAKE_INSTALL_LIBDIR=lib "$@" &&
            "${nice[@]}" cmake --build "$work/$name" -j "$jobs" &&
            cmake --install "$work/$name"
    } >"$logs/$name.log" 2>&1 || {
        tail -n 30 "$logs/$name.log" >&2
        exit 1
    }
}

autotools_library() { # name source-folder configure-arguments...
    local name=$1 dir=$2
    shift 2
    echo "Building $name for Windows" >&2
    mkdir -p "$work/$name"
    (
        cd "$work/$name" &&
            PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" CC=$host-gcc-posix CXX=$host-g++-posix \
                "${nice[@]}" "$dir/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared "$@" &&
            "${nice[@]}" make -j "$jobs" && make install
    ) >"$logs/$name.log" 2>&1 || {
        tail -n 30 "$logs/$name.log" >&2
        exit 1
    }
}

# SDL2 as SDL2.dll with libgcc linked in; everything else static, inside dosbox.exe.
cmake_library sdl2 "$(only 'libsdl2-2*')" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DCMAKE_SHARED_LINKER_FLAGS=-static-libgcc
cmake_library sdl2_net "$(only 'SDL2_net-*')" -DBUILD_SHARED_LIBS=OFF -DSDL2NET_SAMPLES=OFF
# SDL2_net's CMake writes a .pc file only for a shared build; Staging's meson looks it up so.
cat >"$prefix/lib/pkgconfig/SDL2_net.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: SDL2_net
Description: net library for Simple DirectMedia Layer
Version: 2.2.0
Requires: sdl2 >= 2.0.4
Libs: -L\${libdir} -lSDL2_net -lws2_32 -liphlpapi
Cflags: -I\${includedir}/SDL2
EOF
autotools_library ogg "$(only 'libogg-*')"
# opus's configure adds -fstack-protector-strong and -D_FORTIFY_SOURCE=2, which would need
# libssp (__memcpy_chk) when dosbox.exe is linked.
autotools_library opus "$(only 'opus-1*')" --disable-doc --disable-extra-programs --disable-stack-protector \
    CPPFLAGS=-D_FORTIFY_SOURCE=0
autotools_library opusfile "$(only 'opusfile-*')" --disable-http --disable-examples --disable-doc
autotools_library speexdsp "$(only 'speexdsp-*')" --disable-examples
cmake_library png "$(only 'libpng1.6-*')" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT=/usr/$host
cmake_library iir "$(only 'iir1-*')" -DIIR1_BUILD_TESTING=OFF -DIIR1_BUILD_DEMO=OFF -DIIR1_INSTALL_STATIC=ON
# iir1 installs its static library as libiir_static.a, and iir.pc names -liir.
cp "$prefix/lib/libiir_static.a" "$prefix/lib/libiir.a"
rm -f "$prefix"/lib/libiir.dll.a "$prefix"/bin/libiir.dll

# meson runs one cross-built check program (SpeexDSP's) through this wrapper, under Wine in a
# prefix of the build's own; without a wrapper it would fall back to a wrap it must download.
cat >"$work/wine-run.sh" <<EOF
#!/bin/sh
export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPATH="/usr/lib/gcc/$host/12-posix;/usr/$host/lib;$prefix/bin"
exec wine "\$@"
EOF
chmod +x "$work/wine-run.sh"
cat >"$work/cross.ini" <<EOF
[binaries]
c = '$host-gcc-posix'
cpp = '$host-g++-posix'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'
cmake = 'cmake'
exe_wrapper = '$work/wine-run.sh'

[properties]
pkg_config_libdir = ['$prefix/lib/pkgconfig', '/usr/$host/lib/pkgconfig']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$logs/wineboot.log" 2>&1

echo "Building DOSBox Staging $version for Windows" >&2
# -Dpagesize skips a probe that would run another program; zlib-ng off: Debian's meson cannot
# build its CMake subproject.
"${nice[@]}" meson setup "$work/staging" "$staging_src" --cross-file "$work/cross.ini" --buildtype=release \
    --wrap-mode=nodownload -Dpagesize=4096 -Duse_zlib_ng=false -Duse_opengl=false -Duse_slirp=false \
    -Duse_mt32emu=false -Duse_fluidsynth=false -Dunit_tests=disabled \
    -Dtry_static_libs=iir,opusfile,png,speexdsp,sdl2_net,zlib >"$logs/meson-setup.log" 2>&1 || {
    tail -n 30 "$logs/meson-setup.log" >&2
    exit 1
}
"${nice[@]}" meson compile -C "$work/staging" -j "$jobs" >"$logs/meson-compile.log" 2>&1 || {
    tail -n 30 "$logs/meson-compile.log" >&2
    exit 1
}

# dosbox.exe with what it loads from beside it: SDL2.dll, the C++ runtime and winpthread
# (Staging links libstdc++ and libgcc shared), and its resources folder.
mkdir -p "$out"
$host-strip -o "$out/dosbox.exe" "$work/staging/dosbox.exe"
cp "$prefix/bin/SDL2.dll" "$out/"
cp "/usr/$host/lib/libwinpthread-1.dll" "$out/"
# Debian ships these unstripped (libstdc++-6.dll is 23 MB).
$host-strip -o "$out/libstdc++-6.dll" "/usr/lib/gcc/$host/12-posix/libstdc++-6.dll"
$host-strip -o "$out/libgcc_s_seh-1.dll" "/usr/lib/gcc/$host/12-posix/libgcc_s_seh-1.dll"
cp -r "$work/staging/resources" "$out/"
cp "$staging_src/LICENSE" "$out/LICENSE-DOSBox-Staging.txt"
rm -rf "$work"
touch "$stamp"
echo "DOSBox Staging $version for Windows ready in $out ($(($(date +%s) - started)) s)" >&2
finish
