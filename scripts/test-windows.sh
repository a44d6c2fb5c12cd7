#!/usr/bin/env bash
# Builds the Windows program with MinGW-w64 and runs its tests under Wine, in the project's
# own Wine prefix, on a virtual X display (Xvfb). Extra arguments go to ctest
# (e.g. -R Win32). Leaves no Wine process behind.
#
# The first run cross-builds SDL2, SDL2_image and GoogleTest (scripts/build-windows-deps.sh)
# and creates the Wine prefix; later runs reuse both.
set -euo pipefail
cd "$(dirname "$0")/.."
export WISP_WINEPREFIX=${WISP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw/wineprefix}

if [ "${1:-}" = "--inside-display" ]; then
    shift
    export WINEPREFIX=$WISP_WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true' EXIT
    # Wine's server and its background services, started before CTest with their output sent
    # away: otherwise they hold CTest's pipes open and every test waits for them.
    /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
    /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null
    ctest --preset windows "$@"
    exit
fi

./scripts/build-windows-deps.sh
./scripts/wine-prefix.sh
cmake --preset windows >/dev/null
cmake --build --preset windows
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --inside-display "$@"
