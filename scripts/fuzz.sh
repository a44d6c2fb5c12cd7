#!/usr/bin/env bash
# Builds the "fuzz" preset (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every fuzz target for SECONDS each (default 20, what CI uses), printing the
# executions per second. Seeds: fuzz/seeds/<target>/ and the shared fixtures. Inputs that
# break a target are kept in build/fuzz/findings/.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 replay settings
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-20}
shift || true
cmake --preset fuzz >/dev/null
# Only the fuzz targets and the layers they link: the rest of the program is not fuzzed.
cmake --build --preset fuzz --target wisp_fuzz | tail -n 1

build="$root/build/fuzz"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for exe in "$build"/fuzz/fuzz_*; do
        targets+=("${exe##*/fuzz_}")
    done
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/findings"
status=0
for name in "${targets[@]}"; do
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds=("$root/fuzz/seeds/$name")
    if [ "$name" = replay ] && compgen -G "$root/../shared/fixtures/*.rec" >/dev/null; then
        cp -f "$root"/../shared/fixtures/*.rec "$corpus/"
    fi
    log="$build/findings/$name.log"
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$name-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
        printf '%-12s %10s runs  %8s exec/s  clean\n' "$name" "${runs:-?}" "${rate:-?}"
    else
        printf '%-12s FAILED, see %s\n' "$name" "$log"
        grep -m 5 -E "ERROR|SUMMARY|fuzz check failed|runtime error" "$log" || true
        status=1
    fi
done
exit $status
