#!/usr/bin/env bash
# Creates and sets up a Wine prefix for the Windows program's tests, once:
#   - windows need no window manager (X11 Driver: Managed=N), which closes dialogs and
#     windows about two seconds sooner under Xvfb;
#   - a crashing program ends at once with a backtrace instead of waiting in a crash dialog;
#   - where Wine's 32-bit loader is installed (for a 32-bit DOSBox), the prefix holds the
#     32-bit system too: one made before it came is updated once.
# The prefix is WISP_WINEPREFIX or the first argument (default: the one wine-run.sh uses).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WISP_WINEPREFIX=${1:-${WISP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw/wineprefix}}
export WINEPREFIX=$WISP_WINEPREFIX
stamp=$WINEPREFIX/.wisp-prefix-1
boot=-i
if [ -x /usr/lib/wine/wine ]; then
    stamp=$WINEPREFIX/.wisp-prefix-1-wow64
    [ -f "$WINEPREFIX/system.reg" ] && boot=-u
fi
if [ -f "$stamp" ]; then
    exit 0
fi
mkdir -p "$(dirname "$WINEPREFIX")"
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=
# Wine's background services keep any pipe they inherit open: send their output away.
# Time limits: a first start that hangs must not hold the test run for ever; Wine's server
# and its services end with the prefix's set-up either way.
trap 'timeout 30 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' ERR
timeout 300 "$here/wine-run.sh" wineboot $boot >/dev/null 2>&1 </dev/null
timeout 60 "$here/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
timeout 60 "$here/wine-run.sh" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null
timeout 60 /usr/lib/wine/wineserver -w
touch "$stamp"
