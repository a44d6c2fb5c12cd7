#!/usr/bin/env bash
# Builds the Windows program as players get it (optimised, logging to logfile.txt) and packs
# build/windows/wisp-windows-x64.zip: wisp.exe (with its icon, manifest and version
# information), SDL2.dll, SDL2_image.dll, the program's own artwork in data/, the licences of
# everything shipped in licenses/ and README-Windows.txt, all in one folder "wisp".
#
#   --check   afterwards unpack the zip into a temporary folder and start wisp.exe there in a
#             fresh Wine prefix on a virtual display; succeeds when its window opens (a
#             screenshot goes to build/windows/wisp-windows-x64.png when xwd and convert exist)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
check=0
[ "${1:-}" = "--check" ] && check=1

./scripts/build-windows-deps.sh
prefix=${WISP_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw}/prefix
cmake --preset windows-package >/dev/null
cmake --build --preset windows-package

build=$root/build/windows-package
stage=$build/zip/wisp
rm -rf "$build/zip"
mkdir -p "$stage"
x86_64-w64-mingw32-strip -o "$stage/wisp.exe" "$build/wisp.exe"
cp "$prefix/bin/SDL2.dll" "$prefix/bin/SDL2_image.dll" "$stage/"
cp -r "$build/data" "$stage/data"
# Windows' own editor shows the README best with Windows line ends.
sed -e 's/$/\r/' packaging/README-Windows.txt >"$stage/README-Windows.txt"

# Wisp's own licence, and the licences of what the zip ships, from Debian's records of the very
# sources that were built: SDL2, SDL2_image with the image code built into it (stb_image, miniz,
# qoi, ...), miniupnpc (built into wisp.exe), the
# MinGW-w64 runtime with winpthreads, and GCC's runtime library (linked into wisp.exe under
# the GCC Runtime Library Exception) with the GPL it refers to.
licenses=(
    "Wisp.txt:$root/LICENSE"
    "SDL2.txt:/usr/share/doc/libsdl2-2.0-0/copyright"
    "SDL2_image.txt:/usr/share/doc/libsdl2-image-2.0-0/copyright"
    "miniupnpc.txt:$prefix/share/licenses/miniupnpc.txt"
    "MinGW-w64-runtime-and-winpthreads.txt:/usr/share/doc/mingw-w64-x86-64-dev/copyright"
    "GCC-runtime-library-exception.txt:/usr/share/doc/gcc-mingw-w64-base/copyright"
    "GPL-3.txt:/usr/share/common-licenses/GPL-3"
)
mkdir -p "$stage/licenses"
for entry in "${licenses[@]}"; do
    name=${entry%%:*}
    from=${entry#*:}
    if [ ! -f "$from" ]; then
        echo "The licence $from is missing (scripts/install-deps.sh windows installs its package)" >&2
        exit 1
    fi
    if ! grep -q "licenses/$name" packaging/README-Windows.txt; then
        echo "README-Windows.txt does not name licenses/$name" >&2
        exit 1
    fi
    sed -e 's/$/\r/' "$from" >"$stage/licenses/$name"
done

# Everything wisp.exe and the DLLs import must be Windows' own or shipped beside them: a
# missing DLL ends the program without a word.
for f in "$stage"/*.exe "$stage"/*.dll; do
    x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p'
done | sort -u | while read -r dll; do
    case "${dll,,}" in
    sdl2.dll | sdl2_image.dll) ;;
    kernel32.dll | user32.dll | gdi32.dll | shell32.dll | ole32.dll | oleaut32.dll | comdlg32.dll | \
        advapi32.dll | imm32.dll | setupapi.dll | version.dll | winmm.dll | msvcrt.dll | \
        ws2_32.dll | iphlpapi.dll | \
        api-ms-win-*) ;;
    *)
        echo "wisp.exe needs $dll, which is not shipped" >&2
        exit 1
        ;;
    esac
done

# wisp.exe carries its icon, its version information and its manifest (resource types 14,
# 16 and 24 in the top level of its resource directory).
types=$(x86_64-w64-mingw32-objdump -p "$stage/wisp.exe" |
    sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x0000\([0-9a-f][0-9a-f]\),.*/\1/p')
for want in "0e:icon" "10:version information" "18:manifest"; do
    if ! grep -qx "${want%%:*}" <<<"$types"; then
        echo "wisp.exe has no ${want#*:}" >&2
        exit 1
    fi
done
echo "wisp.exe carries its icon, version information and manifest"

mkdir -p "$root/build/windows"
zip="$root/build/windows/wisp-windows-x64.zip"
rm -f "$zip"
(cd "$build/zip" && zip -q -r -X "$zip" wisp)
echo "Packed $zip ($(du -h "$zip" | cut -f1))"

if [ "$check" = 1 ]; then
    exec ./scripts/check-windows-zip.sh "$zip"
fi
