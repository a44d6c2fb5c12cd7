#!/usr/bin/env bash
# Unpacks the Windows zip into a temporary folder, checks that it holds the licences of what
# it ships, and starts wisp.exe from there in a fresh Wine prefix (as a new player's machine
# would be) on a virtual display. Succeeds when the program's window opens; a screenshot of
# it goes to SHOT (default: beside the zip, .png).
# Wine, the program and the temporary prefix are all gone afterwards.
#
#   check-windows-zip.sh ZIP [SHOT]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "$1")
shot=$(realpath -m "${2:-${zip%.zip}.png}")
if [ -z "${WISP_CHECK_DISPLAY:-}" ]; then
    exec env WISP_CHECK_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" "$zip" "$shot"
fi

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap cleanup EXIT

unzip -q "$zip" -d "$tmp/unpacked"
# The licences of everything shipped, each named in the README.
if [ -z "$(ls "$tmp/unpacked/wisp/licenses" 2>/dev/null)" ]; then
    echo "The zip has no licenses folder" >&2
    exit 1
fi
for licence in "$tmp/unpacked/wisp/licenses"/*; do
    if ! grep -q "licenses/$(basename "$licence")" "$tmp/unpacked/wisp/README-Windows.txt"; then
        echo "README-Windows.txt does not name licenses/$(basename "$licence")" >&2
        exit 1
    fi
done
echo "licenses: $(cd "$tmp/unpacked/wisp/licenses" && echo *)"
start=$(date +%s)
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null
echo "Fresh Wine prefix ready after $(($(date +%s) - start)) s"

cd "$tmp/unpacked/wisp"
/usr/lib/wine/wine64 wisp.exe >"$tmp/output.txt" 2>&1 </dev/null &
opened=0
for _ in $(seq 1 240); do
    if xdotool search --name '^Wisp Project$' >/dev/null 2>&1; then
        opened=1
        break
    fi
    sleep 0.5
done
if [ "$opened" != 1 ]; then
    echo "wisp.exe did not open its window within 120 s" >&2
    cat "$tmp/output.txt" logfile.txt 2>/dev/null >&2 || true
    exit 1
fi
echo "wisp.exe opened its window $(($(date +%s) - start)) s after the prefix was started"
# Let it draw its first frames before the picture is taken.
sleep "${WISP_CHECK_SETTLE:-10}"
xwd -root -silent >"$tmp/screen.xwd"
python3 "$here/xwd-to-png.py" "$tmp/screen.xwd" "$shot"
echo "Screenshot: $shot"
echo "logfile.txt:"
sed -e 's/^/  /' logfile.txt 2>/dev/null || echo "  (none)"
