#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs its tests under Wine, in the project's
# own Wine prefix, on a virtual X display (Xvfb). Extra arguments go to ctest
# (e.g. -R Win32). Leaves no Wine process behind: Wine's server and everything it runs in
# the prefix are ended at the end, also when CTest fails, is interrupted or runs out of time.
#
# Installs MinGW-w64 and Wine when they are missing (scripts/install-deps.sh windows). The
# first run cross-builds SDL2, SDL2_image and GoogleTest (scripts/build-windows-deps.sh) and a
# DOSBox 0.74-3 for Windows (scripts/build-windows-dosbox.sh: 32-bit where this machine runs
# 32-bit programs, else 64-bit; said before and after the tests) and gives them DOSBox Staging
# for Windows (scripts/build-windows-staging.sh: the prebuilt archive, else built from
# source), and creates the Wine prefix; later runs reuse them.
#
#   WISP_WINDOWS_TEST_MINUTES  the time the whole test run may take (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
export WISP_WINEPREFIX=${WISP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw/wineprefix}
wineserver=/usr/lib/wine/wineserver

if [ "${1:-}" = "--inside-display" ]; then
    shift
    export WINEPREFIX=$WISP_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    stop_wine() {
        timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
        timeout 30 "$wineserver" -w >/dev/null 2>&1 || true
    }
    trap stop_wine EXIT
    trap 'exit 130' INT TERM
    # Wine's server and its background services, started before CTest with their output sent
    # away: otherwise they hold CTest's pipes open and every test waits for them.
    timeout 60 "$wineserver" -p >/dev/null 2>&1 </dev/null
    timeout 120 /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null
    # Each test has its own time limit (tests/CMakeLists.txt); this one is for the whole run.
    status=0
    timeout --kill-after=30 "$((${WISP_WINDOWS_TEST_MINUTES:-30} * 60))" \
        ctest --preset windows --no-tests=error "$@" || status=$?
    if [ $status -eq 124 ]; then
        echo "The Windows tests took longer than ${WISP_WINDOWS_TEST_MINUTES:-30} minutes and were stopped" >&2
    fi
    echo "$WISP_DOSBOX_BANNER"
    exit $status
fi

./scripts/install-deps.sh windows
if [ ! -x /usr/lib/wine/wine64 ] || [ ! -x "$wineserver" ]; then
    echo "Wine is not installed (/usr/lib/wine/wine64): the Windows tests cannot run" >&2
    exit 1
fi
./scripts/build-windows-deps.sh
# The real DOSBox of the end-to-end tests, built once and cached beside the libraries.
dosbox=$(./scripts/build-windows-dosbox.sh | tail -n1)
bits=$(./scripts/windows-dosbox-bits.sh)
if [ "$bits" = 32 ]; then
    why="32-bit (i686), as DOSBox's own Windows release: this kernel runs 32-bit programs"
else
    why="64-bit (x86-64), unlike DOSBox's own 32-bit release: this kernel cannot run 32-bit programs"
fi
staging=$(./scripts/build-windows-staging.sh | tail -n1)
export WISP_DOSBOX_BANNER="=== The Windows end-to-end tests run DOSBox 0.74-3 for Windows, $why: $dosbox
=== and DOSBox Staging 0.82.2 for Windows (x86-64): $staging ==="
echo "$WISP_DOSBOX_BANNER"
./scripts/wine-prefix.sh
cmake --preset windows -DWISP_WINDOWS_DOSBOX="$dosbox" -DWISP_WINDOWS_STAGING="$staging" >/dev/null
cmake --build --preset windows
# A screen wide enough for DOSBox's window beside Wisp's first one, which stays where it is
# (Wisp's window moved while DOSBox 0.74's DirectX video runs leaves its DOS program standing
# still under Wine), and too low for Wisp's window to open larger than its picture.
exec xvfb-run -a -s "-screen 0 2048x768x24 -nolisten tcp -noreset" "$0" --inside-display "$@"
