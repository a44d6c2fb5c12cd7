#!/usr/bin/env bash
# Installs what is missing, checks the layout of the C++ files (scripts/check-format.sh) and
# the code in src/ with clang-tidy (scripts/check-tidy.sh: naming and likely mistakes; any
# warning fails), builds, and runs every test: in a debug build under
# AddressSanitizer and UndefinedBehaviorSanitizer, and in the optimised release build that
# the run command uses (which also builds the benchmarks). Presets may be named instead
# ("debug" too: the sanitizer build is a debug build that checks more, so the default run
# leaves the plain one out rather than compile and run everything a third time).
# After the presets the Debian package is built, checked and its program started from a
# fresh home folder (scripts/check-linux-package.sh); then every fuzz target runs for a short time (scripts/fuzz.sh;
# WISP_FUZZ_SECONDS, default 15, 0 skips it), then the Windows program is cross-built and its
# tests run under Wine (scripts/test-windows.sh, which installs MinGW-w64 and Wine and builds
# the Windows libraries when they are missing), and clang-tidy checks the Windows-only files of
# src/, which it can read only then ("check-tidy.sh windows"). WISP_WINDOWS=0 leaves the Windows run out on
# a developer's machine; under CI=true it always runs. "windows" may also be named as a preset.
#
# The end-to-end tests that run the real emulators (classic DOSBox 0.74 and DOSBox Staging, one
# table of both; their names end in "/classic" or "/staging") run in the last Linux preset
# named only, the release build by default: the other builds run everything else. DOSBox
# Staging is built from source first (scripts/build-staging.sh, cached), while nothing else
# compiles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"
# What was compiled once is kept between runs (ccache, in ~/.cache/ccache), so a run after a
# small change compiles little; clones in other folders share it.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
fi

presets=("${@:-asan release}")
read -r -a presets <<<"${presets[*]}"
emulator_preset=""
for preset in "${presets[@]}"; do
    [ "$preset" = windows ] || emulator_preset=$preset
done
if [ -n "$emulator_preset" ]; then
    echo "=== DOSBox Staging ==="
    staging_started=$(date +%s)
    if staging=$("$root/scripts/build-staging.sh" | tail -n 1); then
        export WISP_DOSBOX_STAGING="$staging"
        echo "DOSBox Staging: $staging ($(($(date +%s) - staging_started)) s)"
    else
        # The tests that need it then fail (under CI=true) or skip.
        echo "DOSBox Staging could not be built" >&2
    fi
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
if [ $# -eq 0 ]; then
    echo "=== format ==="
    "$root/scripts/check-format.sh" || status=1
    echo "=== clang-tidy ==="
    "$root/scripts/check-tidy.sh" || status=1
fi
for preset in "${presets[@]}"; do
    if [ "$preset" = windows ]; then
        echo "=== windows build and tests under Wine ==="
        "$root/scripts/test-windows.sh" || status=1
        continue
    fi
    echo "=== $preset build ==="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    echo "=== $preset tests ==="
    # Window, keyboard and end-to-end tests need an X server of their own.
    only_emulators_here=()
    if [ "$preset" != "$emulator_preset" ]; then
        only_emulators_here=(-E '/(classic|staging)( |$)')
    fi
    if ! xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp -noreset" \
        ctest --preset "$preset" --no-tests=error "${only_emulators_here[@]}"; then
        status=1
    fi
done
if [ $# -eq 0 ]; then
    echo "=== Linux package ==="
    if ! "$root/scripts/check-linux-package.sh"; then
        status=1
    fi
fi
if [ $# -eq 0 ] && [ "${WISP_FUZZ_SECONDS:-15}" != 0 ]; then
    echo "=== fuzz targets ==="
    if ! "$root/scripts/fuzz.sh" "${WISP_FUZZ_SECONDS:-15}"; then
        status=1
    fi
fi
if [ $# -eq 0 ]; then
    if [ "${WISP_WINDOWS:-1}" = 0 ] && [ "${CI:-}" != true ]; then
        echo "=== windows: left out (WISP_WINDOWS=0) ==="
    else
        echo "=== windows build and tests under Wine ==="
        if ! "$root/scripts/test-windows.sh"; then
            status=1
        fi
        echo "=== clang-tidy of the Windows files ==="
        "$root/scripts/check-tidy.sh" windows || status=1
    fi
fi
exit $status
