#!/usr/bin/env bash
# Checks the code in src/ with clang-tidy as .clang-tidy says (the project's naming rules and a
# few checks for likely mistakes): every .cpp file of src/ the Linux build compiles, and the
# headers of src/ they include. Any warning fails; the warnings are listed once each, with the
# files' own paths. The compile commands come from a build folder that is only configured
# (build/tidy). Constants named with a "k" prefix (kFooBar), which clang-tidy's camelBack lets
# through, fail here too.
#
# "check-tidy.sh windows" checks the Windows-only files of src/ (src/*/win32/) instead, with the
# compile commands of the windows preset (build/tidy-windows, only configured) and clang-tidy
# parsing them as x86_64-w64-mingw32 with MinGW-w64's headers; it needs what
# scripts/test-windows.sh installs and builds first (MinGW-w64, scripts/build-windows-deps.sh).
#
# Files of src/ named after that ("check-tidy.sh src/app/InputRouter.cpp") are the only ones checked.
#
#   JOBS  clang-tidy processes at once (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-2}
started=$(date +%s)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

extra=()
windows=0
if [ "${1:-}" = windows ]; then
    windows=1
    shift
fi
if [ "$windows" = 1 ]; then
    build=build/tidy-windows
    mingw_cxx=/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++
    if [ ! -d "$mingw_cxx" ]; then
        echo "check-tidy.sh windows: MinGW-w64's C++ headers are missing ($mingw_cxx): scripts/install-deps.sh windows" >&2
        exit 1
    fi
    if ! cmake --preset windows -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$out/configure.log" 2>&1; then
        cat "$out/configure.log" >&2
        echo "check-tidy.sh windows: the windows preset does not configure (scripts/build-windows-deps.sh builds its libraries)" >&2
        exit 1
    fi
    extra=(--extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$mingw_cxx"
        --extra-arg=-isystem"$mingw_cxx/x86_64-w64-mingw32" --extra-arg=-isystem"$mingw_cxx/backward")
    which='/win32/'
else
    build=build/tidy
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
    which='.'
fi
mapfile -t files < <(python3 - "$root" "$build" "$which" "$@" <<'EOF'
import json, os, re, sys
root, build, which = sys.argv[1:4]
named = {os.path.normpath(f) for f in sys.argv[4:]}
files = set()
for entry in json.load(open(os.path.join(root, build, "compile_commands.json"))):
    f = os.path.relpath(os.path.normpath(os.path.join(entry["directory"], entry["file"])), root)
    if f.startswith("src/") and re.search(which, f) and (not named or f in named):
        files.add(f)
print("\n".join(sorted(files)))
EOF
)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-tidy.sh: no files of src/ in $build/compile_commands.json" >&2
    exit 1
fi

# A file that passed before with the same preprocessed code, .clang-tidy and clang-tidy is not
# checked again (scripts/tidy-cache.py): a repeat run checks only what changed.
cache=${WISP_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wisp-tidy}
mkdir -p "$cache"
printf '%s\n' "${files[@]}" >"$out/files"
python3 scripts/tidy-cache.py todo "$root" "$build" "$cache" "$out/files" "$jobs" "${extra[@]}"
mapfile -t todo <"$out/files.todo"
unchanged=$((${#files[@]} - ${#todo[@]}))

# One clang-tidy per file, JOBS at once; each one's output is kept in a file of its own.
printf '%s\n' "${todo[@]}" | { grep -v '^$' || true; } | xargs -r -P "$jobs" -I{} sh -c '
    file=$1 build=$2
    shift 2
    log="$0/$(echo "$file" | tr / _).log"
    clang-tidy -p "$build" --quiet --warnings-as-errors="*" "$@" "$file" >"$log" 2>&1 || echo "$file" >"$log.failed"
' "$out" {} "$build" "${extra[@]}"

# A header's warning is reported by every file that includes it, through the layers' include
# folders (build/<dir>/layers/<layer>/<folder>/...): each is listed once, by its path in src/.
mapfile -t problems < <(find "$out" -name '*.log' -exec cat {} + | grep -E '(warning|error):' |
    sed -E "s#^$root/##; s#^build/[^/]+/layers/[a-z]+/#src/#; s#^$root/##" | sort -u)
mapfile -t kconstants < <(git ls-files 'src/*.cpp' 'src/*.h' | grep -E "$which" | grep -E "${1:+^($(IFS='|'; echo "$*"))$}" |
    xargs -r grep -nHE '\b(constexpr|const)\b[^;=(]*\bk[A-Z][A-Za-z0-9]*\s*(=|\[|\{|;)' |
    sed -E 's/^([^:]+:[0-9]+):.*\b(k[A-Z][A-Za-z0-9]*)\s*(=|\[|\{|;).*/\1: warning: constant '\''\2'\'' is camelBack, without a k prefix/' || true)
# A file whose own check printed nothing wrong passed: remembered for the next run.
while read -r file key; do
    log="$out/$(echo "$file" | tr / _).log"
    if [ -f "$log" ] && [ ! -f "$log.failed" ] && ! grep -qE '(warning|error):' "$log"; then
        : >"$cache/$key"
    fi
done <"$out/files.keys"
failed=$(find "$out" -name "*.failed" | wc -l)
seconds=$(($(date +%s) - started))
if [ ${#problems[@]} -gt 0 ] || [ ${#kconstants[@]} -gt 0 ] || [ "$failed" -gt 0 ]; then
    printf '%s\n' "${problems[@]}" "${kconstants[@]}" | grep -v '^$' >&2
    echo "clang-tidy: $((${#problems[@]} + ${#kconstants[@]})) warning(s); files of src/ checked: ${#files[@]}, with their headers; failed: $failed (${seconds} s)" >&2
    exit 1
fi
echo "clang-tidy: files of src/ checked: ${#files[@]}, with their headers ($unchanged unchanged since they passed); all as .clang-tidy says (${seconds} s)"
