#!/usr/bin/env bash
# Cross-builds a DOSBox for Windows, for the Windows program's end-to-end tests under Wine:
# DOSBox 0.74-3 from Debian's copy of the upstream tarball, against SDL 1.2 built from
# Debian's own source (libsdl1.2). The first run takes a few minutes (half an hour on a busy
# machine); later runs find the stamp and return at once.
#
# 32-bit, as the official Windows release of DOSBox 0.74-3 is, where this machine's kernel
# runs 32-bit programs (scripts/windows-dosbox-bits.sh): Wine runs a 32-bit Windows program
# through its 32-bit loader, a 32-bit Linux program ("wine32", installed here after
# "dpkg --add-architecture i386", with 32-bit Mesa for SDL 1.2's DirectX driver). 64-bit
# where the kernel cannot execute 32-bit programs at all ("Exec format error").
#
# SDL 1.2 is built with both of its Windows video drivers, DirectX (which DOSBox prefers)
# and windib; SDL_VIDEODRIVER=windib or =directx chooses one when DOSBox starts.
#
# Left out: SDL_net (Debian's source of it cannot be fetched here, so this DOSBox has no IPX
# and no modem), sound libraries and PNG screenshots.
#
#   WISP_MINGW_CACHE          the cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw)
#   WISP_WINDOWS_DOSBOX_BITS  32 or 64 instead of the kernel's check
#
# dosbox.exe ends up in $WISP_MINGW_CACHE/dosbox (64-bit) or $WISP_MINGW_CACHE/dosbox32 with
# the DLLs it needs beside it; the last line printed is its path. Which one was chosen is
# said on standard error. Where ../shared/third-party/prebuilt holds the archive of that folder
# with the SHA-256 named below (scripts/prebuilt.sh), it is unpacked instead of building.
#
#   build-windows-dosbox.sh --pack   also writes that archive (into $WISP_PACK_DIR or the
#                                    cache folder) and prints its SHA-256
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${WISP_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw}
bits=$("$root/scripts/windows-dosbox-bits.sh")
if [ "$bits" = 32 ]; then
    out=$cache/dosbox32
    prebuilt_name=dosbox-0.74-3-windows-i686.tar.xz
    prebuilt_sha256=9de52656da8498135d4f9c1b59eb9485224a95f5c24d09aaeef95abbcacb4867
    host=i686-w64-mingw32
    # The C runtime's unwinder of 32-bit MinGW-w64 is libgcc_s_dw2-1 (64-bit: _seh-1).
    runtime_dlls=(libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
    echo "DOSBox for Windows: 32-bit (i686), as DOSBox's own release: this kernel runs 32-bit programs" >&2
else
    out=$cache/dosbox
    prebuilt_name=dosbox-0.74-3-windows-x86_64.tar.xz
    # Not packed yet: the machines the archives were made on run 32-bit programs.
    prebuilt_sha256=""
    host=x86_64-w64-mingw32
    runtime_dlls=(libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    echo "DOSBox for Windows: 64-bit (x86-64): this kernel cannot run 32-bit programs" >&2
fi
# Raise the number when what is built here changes, so that old caches are rebuilt.
stamp=$out/.wisp-dosbox-2
pack=false
[ "${1:-}" = --pack ] && pack=true
# shellcheck source=prebuilt.sh
. "$root/scripts/prebuilt.sh"
mkdir -p "$cache"

finish() {
    $pack && prebuilt_pack "$cache" "${out##*/}" "$prebuilt_name"
    echo "$out/dosbox.exe"
    exit 0
}
# One build at a time: a second caller waits for the first and then finds the stamp.
exec 9>"$cache/.dosbox.lock"
flock 9
if [ -f "$stamp" ]; then
    finish
fi
if prebuilt_unpack "$prebuilt_name" "$prebuilt_sha256" "$cache" "${out##*/}" && [ -f "$stamp" ]; then
    finish
fi

"$root/scripts/install-deps.sh" windows >&2
if [ "$bits" = 32 ]; then
    "$root/scripts/install-deps.sh" windows32 >&2
fi
"$root/scripts/deb-src.sh" >&2

for tool in $host-gcc-posix $host-g++-posix $host-windres; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing (scripts/install-deps.sh windows installs it)" >&2
        exit 1
    fi
done
work=$cache/dosbox-build
prefix=$work/prefix
trap 'echo "Building DOSBox for Windows failed; the logs are in $work" >&2' ERR
rm -rf "$work" "$out"
mkdir -p "$work/src" "$prefix"
jobs=$(nproc)
export CC="$host-gcc-posix" CXX="$host-g++-posix"

cd "$work/src"
echo "Fetching Debian's sources of SDL 1.2 and DOSBox" >&2
apt-get source -q libsdl1.2 >"$work/apt-source-sdl.log" 2>&1 || {
    cat "$work/apt-source-sdl.log" >&2
    exit 1
}
# Debian's patch tarball of DOSBox is not reachable: only the upstream tarball is used, and
# apt-get reports the missing file as a failure.
apt-get source -q --download-only dosbox >"$work/apt-source-dosbox.log" 2>&1 || true
tarball=$(find "$work/src" -maxdepth 1 -name 'dosbox_0.74*.orig.tar.gz' | head -n1)
if [ -z "$tarball" ]; then
    cat "$work/apt-source-dosbox.log" >&2
    echo "DOSBox's upstream tarball could not be fetched" >&2
    exit 1
fi
tar -xzf "$tarball"
sdl_src=$(find "$work/src" -maxdepth 1 -type d -name 'libsdl1.2-*' | head -n1)
dosbox_src=$(find "$work/src" -maxdepth 1 -type d -name 'dosbox-0.74*' | head -n1)

echo "Building SDL 1.2 for Windows (DirectX and windib video)" >&2
cd "$sdl_src"
# Standard output stays where the program's starter sends it, not in stdout.txt.
./configure --host=$host --prefix="$prefix" --enable-shared --disable-static \
    --enable-directx --disable-stdio-redirect >"$work/sdl-configure.log" 2>&1
make -j"$jobs" >"$work/sdl-make.log" 2>&1
make install >"$work/sdl-install.log" 2>&1
if ! grep -q SDL_VIDEO_DRIVER_DDRAW "$prefix/include/SDL/SDL_config.h" ||
    ! grep -q SDL_VIDEO_DRIVER_WINDIB "$prefix/include/SDL/SDL_config.h"; then
    echo "SDL 1.2 was built without its DirectX or its windib video driver" >&2
    exit 1
fi

echo "Building DOSBox 0.74-3 for Windows" >&2
cd "$dosbox_src"
export PATH="$prefix/bin:$PATH"
./configure --host=$host --with-sdl-prefix="$prefix" --disable-sdltest --disable-alsatest \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >"$work/dosbox-configure.log" 2>&1 || {
    tail -n 20 "$work/dosbox-configure.log" >&2
    exit 1
}
if ! grep -q '^checking for SDL - version >= 1.2.0... yes' "$work/dosbox-configure.log"; then
    cat "$work/dosbox-configure.log" >&2
    echo "DOSBox's configure did not find SDL 1.2" >&2
    exit 1
fi
if grep -qi "can't find SDL_net" "$work/dosbox-configure.log"; then
    echo "No SDL_net (its Debian source cannot be fetched): this DOSBox has no IPX and no modem" >&2
fi
# configure's link test for powf fails against SDL's WinMain, which makes DOSBox define a
# powf of its own beside MinGW-w64's: MinGW-w64 has one.
sed -i -e 's|^#define DB_HAVE_NO_POWF 1|/* MinGW-w64 has powf */|' config.h
# A 64-bit Windows HANDLE does not fit the DWORD that 0.74's MIDI code casts it to (DWORD_PTR
# is a DWORD in a 32-bit build).
sed -i -e 's|(DWORD)m_event|(DWORD_PTR)m_event|g' src/gui/midi_win32.h
# Debian's sdl-config names SDL alone; a Windows program also needs SDL's WinMain.
make -j"$jobs" LIBS="-L$prefix/lib -lmingw32 -lSDLmain -lSDL -mwindows -lwinmm" >"$work/dosbox-make.log" 2>&1

mkdir -p "$out"
$host-strip -o "$out/dosbox.exe" src/dosbox.exe
cp "$prefix/bin/SDL.dll" "$out/"
# The C and C++ runtimes of the -posix compilers, found where the compiler finds them.
for dll in "${runtime_dlls[@]}"; do
    found=$($CXX -print-file-name="$dll")
    if [ ! -f "$found" ]; then
        found=$(find /usr/lib/gcc/$host /usr/$host -name "$dll" 2>/dev/null | grep -m1 posix || true)
        [ -n "$found" ] || found=$(find /usr/lib/gcc/$host /usr/$host -name "$dll" | head -n1)
    fi
    if [ ! -f "$found" ]; then
        echo "$dll was not found" >&2
        exit 1
    fi
    cp "$found" "$out/"
done
cp "$dosbox_src/COPYING" "$out/COPYING-DOSBox.txt"
cp "$sdl_src/COPYING" "$out/COPYING-SDL.txt"
rm -rf "$work"
touch "$stamp"
echo "DOSBox for Windows ready in $out" >&2
finish
