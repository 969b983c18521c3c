#!/usr/bin/env bash
# kelm at a terminal: the progress line, and the note that a run waits for other runs.
# Usage: terminal_test.sh KELM ON_TERMINAL BUDGET_PROBE CASE [COUNT], CASE one of:
#   progress  kelm -threads 4 with standard error on a terminal and standard output in a file:
#             the count in the file as always, and on the terminal nothing but the progress line,
#             drawn a few times a second and erased at the end; the standard output of a run
#             that exited 0 is kept as COUNT, for cli.threads to check byte for byte;
#   waiting   three kelm -threads 1 while another process holds the whole budget: after about two
#             seconds, the one with both outputs on one terminal and the one with only standard
#             error on a terminal say that they wait for three other runs, above their progress
#             lines; the one whose standard error is a file says nothing.
#   background  a kelm count started by a shell with job control on a terminal draws its line
#             while in the foreground, and nothing while in the background.
#   locked    a kelm -threads 1 whose budget's lock is left taken says after about two seconds
#             that it waits for it, as it does for slots.
#   signals   a count and -vrml runs ended by SIGINT and SIGTERM while their progress line is
#             drawn: the line is erased, and no run leaves a temporary file.
#   count     kelm -threads 2 with both outputs on one terminal: the progress line, erased
#             before the count, so that the screen ends with the count alone (of a puzzle of
#             a few seconds: the built-in one's frames are the progress case's);
#   verbose   solution lines on the terminal of standard error, under that terminal's name or
#             as /dev/tty, get no progress line among them; in a file they do;
#   vrml      kelm -vrml with both outputs on one terminal draws the line with its files, and
#             each message about a file is written on a line of its own, the progress line
#             erased above it and drawn again below it;
#   interrupted  SIGINT and SIGTERM erase the line of a count and of a -vrml run at a terminal
#             before the run ends with that signal.
#   narrow    on a terminal of 50 columns the line of a -vrml run is cut at the end of a clause,
#             never within a figure, and leaves room for the "^C" that the terminal echoes when
#             the user interrupts the run, so that it does not wrap and is erased whole.
# The runs share the script's own budget (budget_user.sh), which nothing else joins. Exit status
# 77: skipped.
set -u
terminal=$2
group=$4
. "$(dirname "$0")/budget_user.sh"
kelm=("${as_budget_user[@]}" "$1")
probe=("${as_budget_user[@]}" "$3")
. "$(dirname "$0")/harness.sh"
trap 'cleanup; remove_budget_user_sets' EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }
reading_matches() { "${probe[@]}" read "$budget_name" | grep -Eq "$1"; }
# Frames are "\r<text>\e[K", the erasure "\r\e[K". frames_in LOG: the number of frames drawn.
frames_in() { tr '\r' '\n' < "$1" | grep -c $'elapsed.*\e\\[K'; }
# while_running SECONDS SIGNAL ON_TERMINAL_ARGUMENT...: runs on_terminal in the background,
# sends its command SIGNAL after SECONDS and waits for it; the status is on_terminal's.
while_running() {
  local seconds=$1 signal=$2
  shift 2
  "$terminal" "$@" & local runner=$!
  sleep "$seconds"
  kill -"$signal" "$(cat "$work/pid")"
  wait "$runner"
}
# while_listing LIST ON_TERMINAL_ARGUMENT...: as while_running, with SIGTERM 2 s after the
# command's first solution line in the file LIST, which must not be there yet, so that progress
# lines have as long to show among the solution lines whenever they start; a parallel list writes
# its first lines once its first part is sorted, which a sanitizer build takes seconds for (8 s
# at most are waited for the first).
while_listing() {
  local list=$1
  shift
  "$terminal" "$@" & local runner=$!
  until_true 8 grep -qs '^#' "$list"
  sleep 2
  kill -TERM "$(cat "$work/pid")"
  wait "$runner"
}

if [ "$group" = progress ]; then
  # A whole parallel count, a minute of CPU: cli.threads checks what it wrote, so that one run
  # serves both.
  kept=${5:-}
  [ -n "$kept" ] || { echo "no file given for the count"; exit 1; }
  rm -f "$kept"
  start=$(now_ms)
  "$terminal" "$work/pid" "$work/log" "${kelm[@]}" -threads 4 > "$work/out" < /dev/null
  status=$?
  check "kelm -threads 4, exit status" "$status" 0
  seconds=$((($(now_ms) - start) / 1000 + 1))
  check "kelm -threads 4, standard output" "$(cat "$work/out")" 409963
  if [ "$status" -eq 0 ]; then  # put in place whole, or not at all
    copy=$(mktemp "$kept.XXXXXX") && cp "$work/out" "$copy" && mv -f "$copy" "$kept" ||
      fail "could not keep the count as $kept"
  fi
  # Frames are "\r<text>\e[K"; the last is the erasure "\r\e[K".
  frames=$(tr '\r' '\n' < "$work/log" | tail -n +2)
  check "the terminal output starts a frame" "$(head -c 1 "$work/log" | od -An -c | tr -d ' ')" '\r'
  check "the line is erased at the end" "$(tail -c 4 "$work/log" | od -An -c | tr -s ' ')" ' \r 033 [ K'
  drawn=$(printf '%s\n' "$frames" | head -n -1)
  count=$(printf '%s\n' "$drawn" | grep -c .)
  [ "$count" -ge 1 ] && [ "$count" -le $((seconds * 4 + 1)) ] ||
    check "frames drawn in $seconds s" "$count" "1 to $((seconds * 4 + 1))"
  check "frames of another form" "$(printf '%s\n' "$drawn" | grep -Evc \
    $'^(searching|[0-9]+\\.[0-9]% searched), [0-9]+:[0-9]{2}(:[0-9]{2})? elapsed(, about [0-9:]+ left)?\e\\[K$')" 0
  echo "$count frames in about $seconds s, the last: $(printf '%s\n' "$drawn" | tail -n 1)"
elif [ "$group" = background ]; then
  "$terminal" "$work/pid" "$work/log" bash -c "set -m; timeout 1.5 ${kelm[*]} > /dev/null" ||
    true
  [ "$(tr '\r' '\n' < "$work/log" | grep -c 'elapsed')" -ge 1 ] ||
    check "frames in the foreground" "$(cat -A "$work/log")" "one or more"
  "$terminal" "$work/pid" "$work/log" \
    bash -c "set -m; ${kelm[*]} > /dev/null & sleep 1.5; kill -9 \$!; wait" 2> /dev/null
  check "frames in the background" "$(tr '\r' '\n' < "$work/log" | grep -c 'elapsed')" 0
elif [ "$group" = waiting ]; then
  until_true 60 reading_matches '^(none|free [0-9]+ holders 0 )' ||
    { echo "skipped: another parallel count of this user is running"; exit 77; }
  "${probe[@]}" "$budget_name" 1 hold > "$work/holder" & pids+=($!)
  until_true 10 grep -q "held 0" "$work/holder" || fail "the holder never held the budget"
  start=$(now_ms)
  "$terminal" --both "$work/pid" "$work/log" "${kelm[@]}" -threads 1 < /dev/null & pids+=($!)
  "$terminal" "$work/pid2" "$work/log2" "${kelm[@]}" -threads 1 > /dev/null < /dev/null & pids+=($!)
  "${kelm[@]}" -threads 1 > /dev/null 2> "$work/err" < /dev/null & pids+=($!)
  until_true 10 grep -q waiting "$work/log"
  waited=$(($(now_ms) - start))
  [ "$waited" -ge 1900 ] || check "milliseconds before the note" "$waited" "2000 or more"
  until_true 2 grep -q waiting "$work/log2"
  sleep 0.3  # the progress line, drawn again under the note
  key=$("${probe[@]}" key "$budget_name" "$budget_user")
  note="kelm: thread budget $key: waiting for a worker slot that 3 other runs of this user hold (a stopped run keeps its slots)"
  # The note erases the progress line, which comes back under it. With carriage returns as R
  # and escapes as E: drawn frames "R<text>E[K" and the one drawn again after the note become F,
  # the erasure "RE[K" X.
  note_shape() {
    tr '\r\033' 'RE' < "$1" | sed -E 's/R[^RE]+E\[K/F/g; s/RE\[K/X/g; s/^[^RE]+E\[K/F/; s/F+/F/g'
  }
  check "the note above the progress line, both outputs on the terminal" "$(note_shape "$work/log")" \
    "FX$note
F"
  check "the note above the progress line" "$(note_shape "$work/log2")" "FX$note
F"
  check "standard error in a file" "$(cat "$work/err")" ""
  kill -9 "${pids[0]}"
  wait "${pids[0]}" 2> /dev/null
  until_true 10 reading_matches '^free 0 holders 3 ' || fail "no run took the freed count"
  pids+=("$(cat "$work/pid")" "$(cat "$work/pid2")")
elif [ "$group" = locked ]; then
  until_true 60 reading_matches '^(none|free [0-9]+ holders 0 )' ||
    { echo "skipped: another parallel count of this user is running"; exit 77; }
  "${probe[@]}" "$budget_name" 1 > /dev/null  # the budget exists
  "${probe[@]}" lock "$budget_name" 1 || fail "the lock could not be set"
  trap '"${probe[@]}" lock "$budget_name" 0; cleanup; remove_budget_user_sets' EXIT
  start=$(now_ms)
  "$terminal" "$work/pid" "$work/log" "${kelm[@]}" -threads 1 > /dev/null < /dev/null & pids+=($!)
  until_true 10 grep -q waiting "$work/log"
  waited=$(($(now_ms) - start))
  [ "$waited" -ge 1900 ] || check "milliseconds before the note" "$waited" "2000 or more"
  key=$("${probe[@]}" key "$budget_name" "$budget_user")
  check "the note of a run that waits for the budget's lock" \
    "$(tr '\r' '\n' < "$work/log" | grep -c "^.\[Kkelm: thread budget $key: waiting for the budget's lock, which another process holds$")" 1
  pids+=("$(cat "$work/pid")")
elif [ "$group" = signals ]; then
  # ends_erased WHAT LOG: the last bytes on the terminal erase the progress line.
  ends_erased() {
    check "$1: the line is erased at the end" "$(tail -c 4 "$2" | od -An -c | tr -s ' ')" ' \r 033 [ K'
  }
  # run_until_drawn LOG SIGNAL ARGS...: a run on a terminal, with no signal ignored, given the
  # signal once its line has been drawn and a moment has passed; the run's exit status.
  run_until_drawn() {
    local log=$1 signal=$2
    shift 2
    rm -f "$work/pid" "$log"
    "$terminal" "$work/pid" "$log" env --default-signal "$1" "${@:2}" > /dev/null < /dev/null &
    local tool=$!
    until_true 30 grep -qs elapsed "$log"
    until_true 10 test -s "$work/pid"
    sleep "0.0$((RANDOM % 10))"
    kill -"$signal" "$(cat "$work/pid")"
    wait $tool
  }
  run_until_drawn "$work/count" INT "$1"
  check "kelm ended by SIGINT, exit status" "$?" 130
  ends_erased "kelm ended by SIGINT" "$work/count"
  mkdir "$work/run" && cd "$work/run" || exit 1
  for round in $(seq 60); do
    signal=$([ $((round % 2)) -eq 0 ] && echo INT || echo TERM)
    run_until_drawn "$work/vrml" "$signal" "$1" -vrml
    status=$?
    [ "$status" -eq $((128 + $(kill -l $signal))) ] || check "round $round, status" "$status" "that of SIG$signal"
    left=$(find . -maxdepth 1 -name '.kelm.*' | wc -l)
    [ "$left" -eq 0 ] || check "round $round, temporary files left by SIG$signal" "$left" 0
    [ "$(tail -c 4 "$work/vrml" | od -An -c | tr -s ' ')" = ' \r 033 [ K' ] || ends_erased "round $round" "$work/vrml"
    rm -f .kelm.* kelm.*.wrl
  done
  check "rounds of -vrml ended by a signal" 60 60
elif [ "$group" = count ]; then
  # What goes to the screen at the end is the same for every puzzle: the 12-piece 4x4x4 cube,
  # a few seconds of CPU rather than a minute, draws frames enough to be erased (the first comes
  # after a quarter of a second; two workers take about a second, twelve too little).
  cube12=(-pieces "$(cd "$(dirname "$0")/../../puzzles" && pwd)/cube12.txt" -box 4x4x4)
  "$terminal" --both "$work/pid" "$work/log" "${kelm[@]}" -threads 2 "${cube12[@]}" < /dev/null
  check "kelm -threads 2 at a terminal, exit status" "$?" 0
  [ "$(frames_in "$work/log")" -ge 1 ] ||
    check "frames drawn" "$(head -c 300 "$work/log" | cat -A)" "one or more"
  # The last frame, its erasure, and the count on the line it leaves clean.
  check "the end of the screen" \
    "$(tail -c 80 "$work/log" | tr '\r\033' 'RE' | sed -E 's/.*elapsed[^RE]*E\[K//')" "RE[K9839"
elif [ "$group" = verbose ]; then
  for args in "-threads 4 -verbose" "-verbose"; do
    # The shell opens /dev/tty, the terminal that on_terminal gives the run, and runs kelm on it.
    rm -f "$work/log"
    while_listing "$work/log" "$work/pid" "$work/log" \
      bash -c 'exec "$@" > /dev/tty' - "${kelm[@]}" $args < /dev/null
    [ "$(grep -c '^#' "$work/log")" -ge 1 ] ||
      check "kelm $args > /dev/tty, solution lines" "$(head -c 300 "$work/log")" "one or more"
    check "kelm $args > /dev/tty, frames drawn" "$(frames_in "$work/log")" 0
    while_running 2 TERM --both "$work/pid" "$work/log" "${kelm[@]}" $args < /dev/null
    check "kelm $args at a terminal, frames drawn" "$(frames_in "$work/log")" 0
    rm -f "$work/out"
    while_listing "$work/out" "$work/pid" "$work/log" "${kelm[@]}" $args > "$work/out" < /dev/null
    [ "$(frames_in "$work/log")" -ge 1 ] ||
      check "kelm $args > file, frames drawn" "$(head -c 300 "$work/log" | cat -A)" "one or more"
    [ "$(grep -c '^#' "$work/out")" -ge 1 ] ||
      check "kelm $args > file, solution lines" "$(head -c 300 "$work/out")" "one or more"
  done
elif [ "$group" = vrml ]; then
  # Directories in the way of a few files: each is named, and the run goes on. Messages come
  # "kelm: ...\n", so the log is cut into frames (F), erasures (X) and messages (@).
  mkdir "$work/run" && cd "$work/run" || exit 1
  for n in 1000 2000 3000 4000 5000; do mkdir "kelm.$n.wrl"; done
  "$terminal" --both "$work/pid" "$work/log" "$1" -vrml < /dev/null & runner=$!
  five_messages() { [ "$(cat "$work/log" 2> /dev/null | grep -ac 'kelm: kelm')" -ge 5 ]; }
  until_true 30 five_messages || fail "fewer than five messages in 30 s"
  kill -TERM "$(cat "$work/pid")"
  wait "$runner"
  check "kelm -vrml ended by SIGTERM, exit status" "$?" 143
  frames=$(tr '\r' '\n' < "$work/log" | grep -c $'elapsed, .* files, .* written\e\\[K')
  [ "$frames" -ge 1 ] || check "frames with files drawn" "$(head -c 300 "$work/log" | cat -A)" "one or more"
  shape=$(tr '\r\033' 'RE' < "$work/log" | sed -E 's/kelm: kelm\.[0-9]+\.wrl: Is a directory$/@/' |
    tr -d '\n' | sed -E 's/R?[^RE@]*elapsed[^RE@]*E\[K/F/g; s/RE\[K/X/g; s/F+/F/g')
  # A message that comes before the first frame needs no erasure; every later one has its own;
  # SIGTERM erases the last frame.
  check "messages between frames" "$(printf '%s' "$shape" | sed -E 's/^@+//; s/(X@F|X@$)+//g')" "FX"
  [[ "$shape" == *FX@F* ]] || check "a message that erased the line" "$shape" "…FX@F…"
  printf 'kelm: kelm.%d.wrl: Is a directory\n' 1000 2000 3000 4000 5000 |
    cmp -s - <(grep -ao 'kelm: kelm.*directory' "$work/log") ||
    fail "kelm -vrml said: $(grep -a 'kelm:' "$work/log" | head -c 500)"
elif [ "$group" = interrupted ]; then
  mkdir "$work/run" && cd "$work/run" || exit 1
  for signal in INT TERM; do
    for args in -threads\ 0 -vrml; do
      status=$([ "$signal" = INT ] && echo 130 || echo 143)
      while_running 1.5 "$signal" --both "$work/pid" "$work/log" \
        env --default-signal=INT "$1" $args < /dev/null
      check "kelm $args ended by SIG$signal at a terminal, exit status" "$?" "$status"
      [ "$(frames_in "$work/log")" -ge 1 ] || fail "kelm $args drew no frame in 1.5 s"
      check "kelm $args ended by SIG$signal, the end of the screen" \
        "$(tail -c 4 "$work/log" | od -An -c | tr -s ' ')" ' \r 033 [ K'
      rm -f .kelm.* kelm.*.wrl
    done
  done
elif [ "$group" = narrow ]; then
  mkdir "$work/run" && cd "$work/run" || exit 1
  while_running 1.5 INT --both --columns 50 "$work/pid" "$work/log" \
    env --default-signal=INT "$1" -vrml < /dev/null
  check "kelm -vrml on 50 columns ended by SIGINT, exit status" "$?" 130
  [ "$(frames_in "$work/log")" -ge 1 ] || fail "kelm -vrml drew no frame in 1.5 s"
  tr '\r' '\n' < "$work/log" | grep $'elapsed.*\e\\[K' | sed $'s/\e\\[K$//' > "$work/frames"
  while IFS= read -r frame; do
    [ "${#frame}" -le 47 ] || fail "a frame of ${#frame} characters on 50 columns: '$frame'"
    [[ "$frame" =~ (searched|elapsed|left|files|file|written)$ ]] || fail "a frame cut within a clause: '$frame'"
  done < "$work/frames"
  check "kelm -vrml on 50 columns, the end of the screen" \
    "$(tail -c 4 "$work/log" | od -An -c | tr -s ' ')" ' \r 033 [ K'
else
  echo "unknown case $group"
  exit 1
fi

summary
