#!/usr/bin/env bash
# Measures the release build: whole runs of kelm with hyperfine (medians over RUNS runs: the count
# in the form the CPU gets and in the baseline form, the lines, twelve workers with and without
# lines, and two workers on two cores), the first line and the longest pause between lines of
# kelm -verbose, then the search benchmark, which times the ordered, the reference, the packing and
# the sorted search side by side on one fixed sample of subtrees, and every first-piece subtree
# on its own; then the published puzzles of puzzles/ (bench/puzzles.sh).
#   bench/run.sh            portable release build
#   PRESET=native bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-release}
runs=${RUNS:-3}
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" > /dev/null
kelm=build/$preset/kelm
echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
hyperfine --runs "$runs" --export-json "build/$preset/whole-runs.json" \
  "$kelm" "KELM_CPU=baseline $kelm" "$kelm -verbose > /dev/null" "$kelm -threads 12" \
  "$kelm -threads 12 -verbose > /dev/null" "taskset -c 0,1 $kelm -threads 2"
bench/line_pauses.py "$kelm" -verbose
"build/$preset/bench/search_bench" --benchmark_repetitions="${REPETITIONS:-3}" \
  --benchmark_report_aggregates_only=true "$@"


# The published puzzles, each count checked, side by side with the dancing-links counter.
RUNS=$((runs * 3)) bench/puzzles.sh
