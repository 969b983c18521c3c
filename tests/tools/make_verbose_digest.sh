#!/usr/bin/env bash
# Remakes tests/data/verbose_lines.sha256, the digest that `kelm -verbose` is checked against:
# the solutions as the reference search lists them, one solution_lines process per first piece,
# concatenated and numbered as solution lines with their dates cut to " @", then the count. The
# reference search takes some 80 minutes of CPU; JOBS processes run at a time (default 4).
# Usage: tests/tools/make_verbose_digest.sh [SOLUTION_LINES [JOBS]] > tests/data/verbose_lines.sha256
set -euo pipefail
lines=${1:-build/dev/tests/solution_lines}
jobs=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

running=0
for piece in $(seq 0 11); do
  "$lines" "$piece" $((piece + 1)) > "$work/$piece" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n
  running=$((running - 1))
done

for piece in $(seq 0 11); do cat "$work/$piece"; done |
  awk '{ print "#" NR " " $0 " @" } END { print NR }' | sha256sum | cut -d' ' -f1
