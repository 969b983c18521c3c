#!/usr/bin/env bash
# The thread budget across processes: shared while held, returned when a holder is killed,
# fresh for a run that finds no holder. Usage: budget_test.sh BUDGET_PROBE
set -u
probe=$1
name=kelmthreads-process-test-$$  # this run's own: nothing else shares it
work=$(mktemp -d)
pids=()
trap 'kill -9 "${pids[@]}" 2>/dev/null; wait; "$probe" remove "$name"; rm -rf "$work"' EXIT
failures=0
cases=0
check() {
  cases=$((cases + 1))
  [ "$2" = "$3" ] || { echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); }
}
wait_for() {  # wait_for FILE TEXT: up to 10 s
  for _ in $(seq 100); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
# until_reading PATTERN: waits up to 10 s for a reading of the budget that matches the regex.
until_reading() {
  for _ in $(seq 100); do "$probe" read "$name" | grep -Eq "$1" && return 0; sleep 0.1; done
  return 1
}

check "a fresh budget takes its own N" "$("$probe" "$name" 2 | tr '\n' ' ')" "count 2 held 1 released 2 "

"$probe" "$name" 1 hold > "$work/a" & pids+=($!)
wait_for "$work/a" "held 0" || echo "FAIL: the first holder never held its count"
"$probe" "$name" 5 > "$work/b" & pids+=($!)
wait_for "$work/b" "count" || true
check "a second run shares the budget it finds" "$(head -n 1 "$work/b")" "count 0"
check "the second run waits for the only count" \
  "$(until_reading '^free 0 holders 2 waiting 1$' && grep -c held "$work/b")" 0
kill -9 "${pids[0]}"
wait_for "$work/b" "released" || true
check "a killed holder's count returns at once" "$(tail -n 2 "$work/b" | tr '\n' ' ')" "held 0 released 1 "
wait "${pids[1]}" 2>/dev/null

check "a later run gets a fresh budget" "$("$probe" "$name" 4 | head -n 1)" "count 4"
check "no budget for 0" "$("$probe" "$name" 0 | tr '\n' ' ')" "count -1 held -1 released -1 "
check "no budget below -1" "$("$probe" "$name" -2 | head -n 1)" "count -1"
check "counts above the limit are clamped" "$("$probe" "$name" 99999 | head -n 1)" "count 32767"

"$probe" remove "$name"
check "a removed budget is gone" "$("$probe" read "$name")" none

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
