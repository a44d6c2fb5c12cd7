#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's own Wine prefix (never ~/.wine).
# CTest uses it as the emulator of the Windows build; scripts/wine-prefix.sh prepares the
# prefix beforehand.
#
#   WISP_WINEPREFIX  the prefix (default ${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw/wineprefix)
set -euo pipefail
export WINEPREFIX=${WISP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-mingw/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts for Wine's .NET and HTML engines when a prefix is created.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec /usr/lib/wine/wine64 "$@"
