#!/usr/bin/env bash
# Builds the Windows program as players get it (optimised, logging to logfile.txt) and packs
# build/windows/wisp-windows-x64.zip: wisp.exe, SDL2.dll, SDL2_image.dll, the program's own
# artwork in data/ and README-Windows.txt, all in one folder "wisp".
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

mkdir -p "$root/build/windows"
zip="$root/build/windows/wisp-windows-x64.zip"
rm -f "$zip"
(cd "$build/zip" && zip -q -r -X "$zip" wisp)
echo "Packed $zip ($(du -h "$zip" | cut -f1))"

if [ "$check" = 1 ]; then
    exec ./scripts/check-windows-zip.sh "$zip"
fi
