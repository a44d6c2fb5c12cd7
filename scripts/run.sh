#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in its working folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target wisp
workdir="${WISP_WORKDIR:-$root/work}"
mkdir -p "$workdir"
cd "$workdir"
exec "$root/build/release/wisp" "$@"
