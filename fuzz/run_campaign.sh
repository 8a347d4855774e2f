#!/usr/bin/env bash
# Runs a fuzzing campaign over every fuzz target and reports, per target, the executions, the coverage
# reached and the findings (crashes, leaks, time-outs, out-of-memory inputs).
#
#   bash fuzz/run_campaign.sh [seconds per target, default 300] [parallel jobs in total, default 4]
#
# Builds the fuzz preset (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer), writes the
# seeds with the project's writers, then fuzzes `jobs` targets at a time. Each target runs in libFuzzer's fork
# mode, so a crash, leak or time-out is kept as a finding and the target goes on fuzzing. Each target's corpus grows in
# build/fuzz/campaign/corpus/<target>; findings land in build/fuzz/campaign/findings/<target>/. A finding
# that has been mended belongs in fuzz/regressions/<target>/, where every test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
jobs="${2:-4}"
build=build/fuzz
work="$build/campaign"

bash tools/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
mkdir -p "$work/logs"
"$build/fuzz/fuzz_seed_writer" "$work/seeds"
mapfile -t targets < "$build/fuzz/targets.txt"

run_target() {
    local target="$1"
    mkdir -p "$work/corpus/$target" "$work/findings/$target"
    # Inputs may grow to 64 KiB, or to the largest seed when a seed is bigger: a cut seed is refused at
    # once and leaves the loader unexplored.
    local max_len=65536 seed_size
    for seed in "$work/seeds/$target"/*; do
        [ -f "$seed" ] || continue
        seed_size=$(stat -c %s "$seed")
        if [ "$seed_size" -gt "$max_len" ]; then max_len=$seed_size; fi
    done
    # One core per target (one forked child at a time); the input size and memory limits keep a run from
    # starving the others.
    "$build/fuzz/fuzz_$target" "$work/corpus/$target" "$work/seeds/$target" \
        -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$work/findings/$target/" \
        > "$work/logs/$target.log" 2>&1 || true
}
export -f run_target
export build work seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'

printf '%-22s %12s %8s %8s %9s\n' target executions cov ft findings
for target in "${targets[@]}"; do
    log="$work/logs/$target.log"
    # Fork mode reports "#<executions>: cov: ..." lines; a single process reports its final stats.
    execs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)"
    if [ -z "$execs" ]; then
        execs="$(grep -oE '^#[0-9]+:' "$log" | tail -1 | tr -d '#:' || true)"
    fi
    cov="$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || true)"
    ft="$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || true)"
    findings="$(find "$work/findings/$target" -type f | wc -l)"
    printf '%-22s %12s %8s %8s %9s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings"
done
