#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it in its working folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset release -S "$root" >/dev/null
cmake --build "$root/build/release" --target wisp
# Everything the program writes stays in this folder, not in the per-user folders.
export WISP_WORKDIR="${WISP_WORKDIR:-$root/work}"
mkdir -p "$WISP_WORKDIR"
cd "$WISP_WORKDIR"
exec "$root/build/release/wisp" "$@"
