#!/usr/bin/env bash
# The thread budget across processes: shared while held, returned when a holder is killed,
# fresh for a run that finds no holder. Usage: budget_test.sh BUDGET_PROBE
set -u
probe=$1
name=kelmthreads-process-test-$$  # this run's own: nothing else shares it
. "$(dirname "$0")/harness.sh"
trap '"$probe" remove "$name"; cleanup' EXIT
holds() { grep -q "$2" "$1" 2> /dev/null; }  # holds FILE TEXT
reading_matches() { "$probe" read "$name" | grep -Eq "$1"; }

check "a fresh budget takes its own N" "$("$probe" "$name" 2 | tr '\n' ' ')" "count 2 held 1 released 2 "

"$probe" "$name" 1 hold > "$work/a" & pids+=($!)
until_true 10 holds "$work/a" "held 0" || fail "the first holder never held its count"
"$probe" "$name" 5 > "$work/b" & pids+=($!)
until_true 10 holds "$work/b" "count" || true
check "a second run shares the budget it finds" "$(head -n 1 "$work/b")" "count 0"
check "the second run waits for the only count" \
  "$(until_true 10 reading_matches '^free 0 holders 2 waiting 1$' && grep -c held "$work/b")" 0
kill -9 "${pids[0]}"
wait "${pids[0]}" 2> /dev/null
until_true 10 holds "$work/b" "released" || true
check "a killed holder's count returns at once" "$(tail -n 2 "$work/b" | tr '\n' ' ')" "held 0 released 1 "
wait "${pids[1]}" 2> /dev/null

check "a later run gets a fresh budget" "$("$probe" "$name" 4 | head -n 1)" "count 4"
check "no budget for 0" "$("$probe" "$name" 0 | tr '\n' ' ')" "count -1 held -1 released -1 "
check "no budget below -1" "$("$probe" "$name" -2 | head -n 1)" "count -1"
check "counts above the limit are clamped" "$("$probe" "$name" 99999 | head -n 1)" "count 32767"

"$probe" remove "$name"
check "a removed budget is gone" "$("$probe" read "$name")" none

summary
