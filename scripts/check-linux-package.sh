#!/usr/bin/env bash
# Builds the Debian package (scripts/package-linux.sh --check: the desktop entry, AppStream
# data and lintian are checked), unpacks it into a scratch root and starts the unpacked
# program under Xvfb from a fresh home folder, as a desktop menu would: its window must open,
# and its settings and log must land in that home's .config/wisp and .local/state/wisp, with
# nothing else written into the home folder. Ends the program itself, within a time limit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "package check FAILED: $*" >&2
    exit 1
}

if [ "${1:-}" = --run-installed ]; then
    # Under Xvfb (started by the outer run below): the unpacked program, started in the
    # home folder with no variable of ours set. The search path is empty, so that a first
    # start finds no dosbox to take into its settings.
    scratch="$2"
    home="$scratch/home"
    cd "$home"
    env -i HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" PATH="$scratch/no-programs" \
        "$scratch/root/usr/bin/wisp" >"$scratch/out.txt" 2>&1 &
    pid=$!
    trap 'kill -KILL $pid 2>/dev/null || true' EXIT
    for _ in $(seq 1 100); do
        xdotool search --pid "$pid" --name '^Wisp Project$' >/dev/null 2>&1 && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    xdotool search --pid "$pid" --name '^Wisp Project$' >/dev/null 2>&1 ||
        fail "the installed program opened no window: $(cat "$scratch/out.txt")"
    sleep 0.5
    kill -TERM "$pid"
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the installed program did not end on SIGTERM"
    status=0
    wait "$pid" || status=$?
    [ $status = 0 ] || fail "the installed program ended with status $status: $(cat "$scratch/out.txt")"
    exit 0
fi

log=$(mktemp)
"$root/scripts/package-linux.sh" --check | tee "$log"
deb=$(grep -m1 '[.]deb$' "$log")
rm -f "$log"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
mkdir -p "$scratch/home" "$scratch/no-programs"
home="$scratch/home"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" "$0" --run-installed "$scratch"

[ -f "$home/.config/wisp/wispcfg.json" ] || fail "no settings in $home/.config/wisp"
grep -q "Starting Wisp" "$home/.local/state/wisp/logfile.txt" || fail "no log in $home/.local/state/wisp"
written=$(cd "$home" && find . -mindepth 1 -maxdepth 1 | sort | tr '\n' ' ')
[ "$written" = "./.config ./.local " ] || fail "the home folder holds more than .config and .local: $written"
echo "package check: the unpacked program ran from a fresh home; ~/.config/wisp holds:" \
    "$(ls "$home/.config/wisp" | tr '\n' ' ')"
