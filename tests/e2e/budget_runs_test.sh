#!/usr/bin/env bash
# Whole kelm runs that share this user's thread budget, watched through the budget itself.
# Usage: budget_runs_test.sh KELM BUDGET_PROBE CASE, CASE one of:
#   shared   a kelm -threads 6 that sets the budget, four kelm -threads 2 that join it (of the
#            solid pentominoes in a 3x4x5 box, a few seconds each: every parallel count, of any
#            puzzle, takes the budget by the same calls, a count for each searching slot), and
#            the first killed with SIGKILL while the others wait: all four count 7880, never
#            more than 6 workers search at once, and every count comes back;
#   killed   a kelm -threads 1 that joins a budget of 12 set by a kelm -threads 12, which is then
#            killed: it still searches with one worker at a time;
#   unusable sets under this user's budget key of another mode and of another size: a
#            kelm -threads 1 beside each says once that it counts under its own limit, and
#            searches with one worker at a time;
#   foreign  a set under this user's budget key made by another user (needs root, for setpriv):
#            kelm neither waits on it nor changes it, says so once, and counts the 13-piece
#            4x4x4 cube (19186) with at most its own two workers at a time.
# The runs share the script's own budget (budget_user.sh), which nothing else joins. Exit
# status 77: skipped.
set -u
probe_path=$2
group=$3
. "$(dirname "$0")/budget_user.sh"
kelm=("${as_budget_user[@]}" "$1")
probe=("${as_budget_user[@]}" "$2")
. "$(dirname "$0")/harness.sh"
trap 'cleanup; remove_budget_user_sets' EXIT
chmod 755 "$work"  # the probe looks for its stop file here
# reading_matches PATTERN: the budget's reading matches the extended regex.
reading_matches() { "${probe[@]}" read "$budget_name" | grep -Eq "$1"; }

# cpu_share PID SECONDS: the CPU time that the process takes in the next SECONDS, per second:
# about the number of its threads that search.
cpu_share() {
  local before after start end
  before=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  start=$(date +%s%N)
  sleep "$2"
  after=$(awk '{ print $14 + $15 }' "/proc/$1/stat")
  end=$(date +%s%N)
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" -v ns=$((end - start)) \
    'BEGIN { printf "%.2f", ticks / hz / (ns / 1e9) }'
}
# at_most VALUE LIMIT: true when the number VALUE is at most LIMIT.
at_most() { awk -v value="$1" -v limit="$2" 'BEGIN { exit !(value <= limit) }'; }
idle='^(none|free [0-9]+ holders 0 )'

if [ "$group" = shared ]; then
  until_true 60 reading_matches "$idle" || { echo "another parallel count is running"; exit 77; }
  "${kelm[@]}" -threads 6 > "$work/first" & pids+=($!)
  until_true 60 reading_matches '^free 0 holders 1 ' || fail "the first run did not take the whole budget"
  "${probe[@]}" watch "$budget_name" 6 "$work/stop" > "$work/watch" & watcher=$!
  # A count that was lost with the killed run would leave these waiting for ever. They count a
  # puzzle of seconds rather than the built-in one, a minute each.
  pentominoes=(-pieces "$(cd "$(dirname "$0")/../../puzzles" && pwd)/pentominoes.txt" -box 3x4x5)
  for run in 1 2 3 4; do
    timeout 1200 "${kelm[@]}" -threads 2 "${pentominoes[@]}" > "$work/run$run" & pids+=($!)
  done
  until_true 60 reading_matches '^free 0 holders 5 waiting ([2-9]|[1-9][0-9])' ||
    fail "the later runs never joined and waited"
  kill -9 "${pids[0]}"
  for run in 1 2 3 4; do
    wait "${pids[$run]}"
    check "kelm -threads 2, run $run, exit status" "$?" 0
    check "kelm -threads 2, run $run" "$(cat "$work/run$run")" 7880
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
  check "the budget after the runs" "$("${probe[@]}" read "$budget_name")" "free 6 holders 0 waiting 0"
elif [ "$group" = killed ]; then
  until_true 60 reading_matches "$idle" || { echo "skipped: another parallel count of this user is running"; exit 77; }
  "${kelm[@]}" -threads 12 > /dev/null & pids+=($!)
  # Its worker for the plus-shaped piece, which cannot cover the first cell, ends at once.
  until_true 60 reading_matches '^free [01] holders 1 ' || fail "the first run did not take the budget"
  # The budget stays 12, as the first run set it, while the second joins.
  "${kelm[@]}" -threads 1 > /dev/null 2> "$work/err" & pids+=($!)
  until_true 60 reading_matches '^free [01] holders 2 ' || fail "the second run never joined"
  kill -9 "${pids[0]}"
  wait "${pids[0]}" 2> /dev/null
  until_true 5 reading_matches '^free 11 holders 1 ' || fail "the second run took more than one count"
  "${probe[@]}" watch "$budget_name" 12 "$work/stop" > "$work/watch" & watcher=$!
  share=$(cpu_share "${pids[1]}" 3)
  touch "$work/stop"
  wait "$watcher"
  kill -0 "${pids[1]}" 2> /dev/null || fail "the second run ended before it was watched"
  echo "kelm -threads 1 alone in a budget of 12: $share CPUs; $(cat "$work/watch")"
  at_most "$share" 1.3 || check "CPUs busy for kelm -threads 1" "$share" "1.3 or less"
  check "most workers searching at once" "$(cut -d' ' -f2 "$work/watch")" 1
  check "what kelm -threads 1 said" "$(cat "$work/err")" ""
elif [ "$group" = unusable ]; then
  until_true 60 reading_matches "$idle" || { echo "skipped: another parallel count of this user is running"; exit 77; }
  key=$("${probe[@]}" key "$budget_name" "$budget_user")
  for set in "0644 3 mode 0644, not 0600" "0600 2 2 semaphores, not 3"; do
    read -r mode size why <<< "$set"
    ipcrm -S "$key" 2> /dev/null  # our own idle budget, if one is left; a run makes it again
    id=$("${probe[@]}" squat "$key" "$mode" "$size") || { echo "FAIL: could not make the set"; exit 1; }
    "${kelm[@]}" -threads 1 > /dev/null 2> "$work/err" & pids+=($!)
    sleep 0.5
    share=$(cpu_share "${pids[-1]}" 3)
    kill -9 "${pids[-1]}"
    wait "${pids[-1]}" 2> /dev/null
    ipcrm -s "$id"
    echo "kelm -threads 1 beside a set of mode $mode and size $size: $share CPUs"
    at_most "$share" 1.3 || check "CPUs busy beside a set of $why" "$share" "1.3 or less"
    check "what kelm -threads 1 said beside a set of $why" "$(cat "$work/err")" \
      "kelm: thread budget $key: $why; this run alone is limited to 1 worker"
  done
elif [ "$group" = foreign ]; then
  if [ "$(id -u)" != 0 ] || ! command -v setpriv > /dev/null; then
    echo "skipped: making another user's budget needs root and setpriv"
    exit 77
  fi
  until_true 60 reading_matches "$idle" || { echo "another parallel count is running"; exit 77; }
  key=$("${probe[@]}" key "$budget_name" "$budget_user")
  ipcrm -S "$key" 2> /dev/null  # our own idle budget, if one is left; a run makes it again
  id=$(setpriv --reuid=65534 --regid=65534 --clear-groups "$probe_path" squat "$key") ||
    { echo "FAIL: could not make a set as user 65534"; exit 1; }
  trap 'ipcrm -s "$id"; cleanup; remove_budget_user_sets' EXIT
  check "the set is another user's" "$(ipcs -s -i "$id" | sed -n 's/.*uid=\([0-9]*\).*/\1/p' | head -n 1)" 65534
  # The budget is taken by the same calls for any puzzle: a count of some 8 s on two cores
  # (rather than the built-in one, a minute of CPU) outlasts the 3.5 s of watching.
  cube12=(-pieces "$(cd "$(dirname "$0")/../../puzzles" && pwd)/cube12.txt" -box 4x4x4)
  "${kelm[@]}" -threads 2 "${cube12[@]}" > "$work/out" 2> "$work/err" & run=$!
  sleep 0.5
  share=$(cpu_share "$run" 3)
  wait "$run"
  check "kelm -threads 2 beside another user's set, exit status" "$?" 0
  check "kelm -threads 2 beside another user's set" "$(cat "$work/out")" 9839
  echo "kelm -threads 2 beside another user's set: $share CPUs"
  at_most "$share" 2.3 || check "CPUs busy for kelm -threads 2" "$share" "2.3 or less"
  check "what kelm -threads 2 said" "$(cat "$work/err")" \
    "kelm: thread budget $key: made by user 65534; this run alone is limited to 2 workers"
  check "the other user's set was not used" "$(ipcs -s -i "$id" | grep -c 'otime = Not set')" 1
  check "no budget of ours is read under that key" "$("${probe[@]}" read "$budget_name")" none
else
  echo "unknown case $group"
  exit 1
fi

summary
