#!/usr/bin/env bash
# Whole kelm runs that share this user's thread budget, watched through the budget itself.
# Usage: budget_runs_test.sh KELM BUDGET_PROBE CASE, CASE one of:
#   shared   a kelm -threads 6 that sets the budget, four kelm -threads 2 that join it, and the
#            first killed with SIGKILL while the others wait: all four count 409963, never more
#            than 6 workers search at once, and every count comes back;
#   foreign  a set under this user's budget key made by another user (needs root, for setpriv):
#            kelm neither waits on it nor changes it, and counts 409963 unthrottled.
# No other parallel count of this user may run meanwhile. Exit status 77: skipped.
set -u
kelm=$1
probe=$2
group=$3
work=$(mktemp -d)
pids=()
cleanup() {
  kill -9 "${pids[@]}" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
cases=0
check() {
  cases=$((cases + 1))
  [ "$2" = "$3" ] || { echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); }
}
# until_reading PATTERN: waits up to 60 s for a budget reading that matches the extended regex.
until_reading() {
  for _ in $(seq 600); do
    "$probe" read kelmthreads | grep -Eq "$1" && return 0
    sleep 0.1
  done
  return 1
}

if [ "$group" = shared ]; then
  until_reading '^(none|free [0-9]+ holders 0 )' || { echo "another parallel count is running"; exit 77; }
  "$kelm" -threads 6 > "$work/first" & pids+=($!)
  until_reading '^free 0 holders 1 ' || echo "FAIL: the first run did not take the whole budget"
  "$probe" watch kelmthreads 6 "$work/stop" > "$work/watch" & watcher=$!
  # A count that was lost with the killed run would leave these waiting for ever.
  for run in 1 2 3 4; do
    timeout 1200 "$kelm" -threads 2 > "$work/run$run" & pids+=($!)
  done
  until_reading '^free 0 holders 5 waiting ([2-9]|[1-9][0-9])' ||
    echo "FAIL: the later runs never joined and waited"
  kill -9 "${pids[0]}"
  for run in 1 2 3 4; do
    wait "${pids[$run]}"
    check "kelm -threads 2, run $run, exit status" "$?" 0
    check "kelm -threads 2, run $run" "$(cat "$work/run$run")" 409963
  done
  touch "$work/stop"
  wait "$watcher"
  echo "the budget at its extremes: $(cat "$work/watch")"
  read -r _ searching _ most_free _ waiting _ holders _ readings < "$work/watch"
  check "most workers searching at once" "$searching" 6
  check "most counts free at once" "$most_free" 6
  check "most runs joined at once" "$holders" 5
  [ "$waiting" -ge 2 ] || check "most workers waiting at once" "$waiting" "2 or more"
  [ "$readings" -gt 1000 ] || check "readings of the budget" "$readings" "more than 1000"
  check "the budget after the runs" "$("$probe" read kelmthreads)" "free 6 holders 0 waiting 0"
elif [ "$group" = foreign ]; then
  if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
    echo "skipped: making another user's budget needs root and setpriv"
    exit 77
  fi
  until_reading '^(none|free [0-9]+ holders 0 )' || { echo "another parallel count is running"; exit 77; }
  key=$("$probe" key kelmthreads "$(id -u)")
  ipcrm -S "$key" 2> /dev/null  # our own idle budget, if one is left; a run makes it again
  id=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$probe" squat "$key") ||
    { echo "FAIL: could not make a set as user 65534"; exit 1; }
  trap 'ipcrm -s "$id"; cleanup' EXIT
  check "the set is another user's" "$(ipcs -s -i "$id" | sed -n 's/.*uid=\([0-9]*\).*/\1/p' | head -n 1)" 65534
  timeout 600 "$kelm" -threads 2 > "$work/out"
  check "kelm -threads 2 beside another user's set, exit status" "$?" 0
  check "kelm -threads 2 beside another user's set" "$(cat "$work/out")" 409963
  check "the other user's set was not used" "$(ipcs -s -i "$id" | grep -c 'otime = Not set')" 1
  check "no budget of ours is read under that key" "$("$probe" read kelmthreads)" none
else
  echo "unknown case $group"
  exit 1
fi

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
