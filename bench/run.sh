#!/usr/bin/env bash
# Measures the release build: whole runs of kelm with hyperfine (medians over RUNS runs: the count
# in the form the CPU gets and in the baseline form, the lines, twelve workers with and without
# lines, and two workers on two cores), the first line and the longest pause between lines of
# kelm -verbose, then the search benchmark, which times the ordered, the reference, the packing and
# the sorted search side by side on one fixed sample of subtrees, and every first-piece subtree
# on its own; then the published puzzles of puzzles/ through the general engine, each
# count checked against its published figure (the 4x4x4 cubes once each, one core and twelve
# workers).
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

# The published puzzles: file, box, mirror, count.
puzzles=build/$preset/bench/puzzle_run
data=puzzles
published=(
  "pentominoes.txt 6 10 1 - 2339" "pentominoes.txt 5 12 1 - 1010" "pentominoes.txt 4 15 1 - 368"
  "pentominoes.txt 3 20 1 - 2" "soma.txt 3 3 3 - 480" "soma.txt 3 3 3 mirror 240"
  "tetracubes.txt 2 4 4 - 1390" "tetracubes.txt 2 2 8 - 224" "pentominoes.txt 2 5 6 - 528"
  "pentominoes.txt 2 5 6 mirror 264" "pentominoes.txt 2 3 10 - 24"
  "pentominoes.txt 2 3 10 mirror 12")
for puzzle in "${published[@]}" "cube13.txt 4 4 4 threads 19186" "cube12.txt 4 4 4 threads 9839"; do
  read -r file x y z mirror count <<< "$puzzle"
  [[ $mirror == - ]] && mirror=
  [[ $mirror == threads ]] && mirror="threads 12"
  got=$("$puzzles" "$data/$file" "$x" "$y" "$z" $mirror)
  [[ $got == "$count" ]] || { echo "$file ${x}x${y}x${z} $mirror: $got, not $count" >&2; exit 1; }
done
commands=()
for puzzle in "${published[@]}"; do
  read -r file x y z mirror count <<< "$puzzle"
  [[ $mirror == - ]] && mirror=
  commands+=("$puzzles $data/$file $x $y $z $mirror")
done
hyperfine --runs "$((runs * 3))" --warmup 1 --export-json "build/$preset/puzzles.json" "${commands[@]}"
hyperfine --runs 1 --export-json "build/$preset/cubes.json" \
  "$puzzles $data/cube13.txt 4 4 4" "$puzzles $data/cube12.txt 4 4 4" \
  "$puzzles $data/cube13.txt 4 4 4 threads 12" "$puzzles $data/cube12.txt 4 4 4 threads 12"
