#!/usr/bin/env bash
# Runs the fuzz targets of a built fuzz preset side by side, SECONDS each (default 60), starting
# from the committed seeds and findings, and prints what each ran. A failing input is saved as
# TARGET-crash-* (or -timeout-, -leak-) in the current directory and fails the run.
# Usage: fuzz/run.sh [SECONDS]   (after cmake --preset fuzz && cmake --build --preset fuzz)
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build/fuzz/fuzz
targets=(piece_text cube_token options puzzle_text puzzle_search)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${targets[@]}"; do
  mkdir "$work/$target"
  inputs=("$here/corpus/$target")
  if [ -d "$here/findings/$target" ]; then inputs+=("$here/findings/$target"); fi
  "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$PWD/$target-" "$work/$target" "${inputs[@]}" > "$work/$target.log" 2>&1 &
done
status=0
for target in "${targets[@]}"; do
  if ! wait -n; then status=1; fi
done
for target in "${targets[@]}"; do
  log=$work/$target.log
  if grep -q -E '^==[0-9]+==|^SUMMARY|runtime error' "$log"; then
    status=1
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$target: ${runs:-?} runs in $seconds s (${rate:-?} per second), corpus $(ls "$work/$target" | wc -l) inputs"
done
exit $status
