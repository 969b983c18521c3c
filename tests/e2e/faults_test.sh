#!/usr/bin/env bash
# End-to-end cases for kelm under faults: standard output that is dead or slow, solution files
# whose names lead elsewhere or whose directory fails, signals in the middle of a file, and too
# little memory.
# Usage: faults_test.sh KELM DATA_DIR CASE [SHIM [LISTING]], CASE one of: dead_output, dead_output_threads,
# nonblocking, nonblocking_threads, vrml_names, vrml_signals, vrml_ending_signals, vrml_order,
# vrml_stops,
# vrml_full_disk, vrml_taken_names, vrml_protected, memory, memory_limits, memory_limits_all,
# allocations, allocations_all. SHIM is the preloaded fault library (tests/tools/fault_shim.cpp)
# that the cases of failed allocations and taken names need; LISTING, for nonblocking_threads,
# the file where the whole list it received is kept for cli.threads_verbose. Exit status 77:
# skipped.
set -u
kelm=$1
data=$2
group=$3
shim=${4:-}
listing=${5:-}
# The parallel runs count under a budget of the script's own, so that no other run's budget (nor
# a foreign set under the user's real key) adds a notice to what they say.
. "$(dirname "$0")/budget_user.sh"
. "$(dirname "$0")/harness.sh"
trap 'cleanup; remove_budget_user_sets' EXIT

skip() {
  echo "skipped: $*"
  exit 77
}

# The least address space in kB in which kelm starts at all (its piece text needs no memory of its
# own), found in steps of 64 kB; fails when 64 MB are not enough. With 256 kB more, no mode that
# searches or draws has room.
least_address_space() {
  local limit
  for ((limit = 2048; limit <= 65536; limit += 64)); do
    if (ulimit -v $limit && "$kelm" -displayinput > /dev/null 2>&1); then
      echo "$limit"
      return 0
    fi
  done
  return 1
}

# dies_at_once WHAT COMMAND...: the command (a shell line that runs kelm, its standard output
# dead) ends within a few seconds with status 2 and, on standard error, the one line
# "kelm: standard output: <reason>". A few seconds are far less than any whole search takes; a
# sanitizer build, several times slower to its first line, gets ten.
at_once_ms=3000
ldd "$kelm" | grep -Eq 'lib(a|t)san' && at_once_ms=10000
dies_at_once() {
  local what=$1
  shift
  local start end status
  start=$(date +%s%N)
  bash -c "$*" 2> "$work/err"
  status=$?
  end=$(date +%s%N)
  [ "$status" -eq 2 ] || fail "$what exited $status, not 2"
  [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q '^kelm: standard output: ' "$work/err" ||
    fail "$what said: $(head -c 300 "$work/err")"
  [ $(((end - start) / 1000000)) -lt "$at_once_ms" ] || fail "$what took $(((end - start) / 1000000)) ms"
}

# nonblocking_pipe ARGS...: kelm's standard output is a non-blocking pipe of one page, read
# slowly; prints what arrived and then kelm's exit status.
nonblocking_pipe() {
  python3 - "${as_budget_user[@]}" "$kelm" "$@" <<'PYTHON'
import fcntl, os, subprocess, sys, time
read_end, write_end = os.pipe()
fcntl.fcntl(write_end, fcntl.F_SETFL, fcntl.fcntl(write_end, fcntl.F_GETFL) | os.O_NONBLOCK)
fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ: the smallest pipe, so writes must wait
child = subprocess.Popen(sys.argv[1:], stdout=write_end, stdin=subprocess.DEVNULL)
os.close(write_end)
out = os.fdopen(sys.stdout.fileno(), "wb", closefd=False)
slow = 20
while True:
    if slow > 0:  # let the pipe fill up first
        time.sleep(0.01)
        slow -= 1
    chunk = os.read(read_end, 1 << 16)
    if not chunk:
        break
    out.write(chunk)
out.flush()
print(child.wait())
PYTHON
}

# wait_for NAME: waits up to ten seconds for NAME to exist in the current directory.
wait_for() {
  for _ in $(seq 1000); do
    [ -e "$1" ] && return 0
    sleep 0.01
  done
  return 1
}

# ended_after_three_files PID: once the -vrml run PID has written kelm.3.wrl, SIGTERM ends it with
# the status of that signal.
ended_after_three_files() {
  wait_for kelm.3.wrl || fail "kelm -vrml wrote no kelm.3.wrl"
  kill -TERM "$1"
  wait "$1"
  local status=$?
  [ "$status" -eq 143 ] || fail "kelm -vrml ended by SIGTERM exited $status, not 143"
}

# incomplete_files: the names of the solution files here that are not whole scenes. Every solution
# of the built-in puzzle is one scene of 1549 lines ending in "}": 13 lines of head and end, 8 for
# each of the twelve figures and 24 for each of the sixty framed cubes.
incomplete_files() {
  find . -maxdepth 1 -type f -name 'kelm.*.wrl' -print0 | xargs -0 -r awk '
    FNR == 1 && NR > 1 && (n != 1549 || last != "}") { print name }
    { n = FNR; last = $0; name = FILENAME }
    END { if (NR > 0 && (n != 1549 || last != "}")) print name }'
}

temporary_files() {
  find . -maxdepth 1 -name '.kelm.*' | wc -l
}

# unnamed_files_here: whether the current directory's file system takes unnamed files (O_TMPFILE),
# which kelm writes a solution file as when its name is free.
unnamed_files_here() {
  python3 -c 'import os; os.close(os.open(".", os.O_TMPFILE | os.O_WRONLY, 0o600))' 2> /dev/null
}

# unnamed_files_held PID: how many files without a name the process PID holds open.
unnamed_files_held() {
  find "/proc/$1/fd" -lname '*(deleted)' 2> /dev/null | wc -l
}

# needs_shim: skips unless the fault library is given and this kelm can take it.
needs_shim() {
  [ -n "$shim" ] && [ -f "$shim" ] || skip "no fault library given"
  ! ldd "$kelm" | grep -Eq 'lib(a|t)san' || skip "a sanitizer build keeps its own allocator"
}

# ROW CHECKS for the runs out of memory. A run short of memory either says so and nothing else,
# "kelm: out of memory" with status 3, or, where the failure needed no answer (a thread that
# could not be started, whose part the main thread searches), goes on as if nothing had
# happened: then it is still running, silently, when it is ended with SIGTERM after SECONDS, or it
# has finished with its whole output. (A run ended in the moment it says that memory ran out has
# said what it had to.) Never a signal of its own, never another message, never a
# temporary or incomplete file left behind.
#   run_short WHAT SECONDS ARGS -- COMMAND...: runs COMMAND (which runs kelm with ARGS) in a
#   directory of its own and prints a failure line, or nothing.
run_short() {
  local what=$1 seconds=$2 args=$3
  shift 4
  local dir
  dir=$(mktemp -d "$work/rows/row.XXXXXX")
  chmod 777 "$dir"  # for the user of the runs
  (cd "$dir" && exec timeout "$seconds" "$@" > "$dir/.out" 2> "$dir/.err")
  local status=$?
  local said
  said=$(head -c 300 "$dir/.err" | tr '\n' '|')
  case $status in
  3) [ "$(cat "$dir/.err")" = "kelm: out of memory" ] || echo "$what: status 3 and said: $said" ;;
  # Ended just as it said that memory ran out (a loaded machine), or still running silently.
  124) [ ! -s "$dir/.err" ] || [ "$(cat "$dir/.err")" = "kelm: out of memory" ] ||
    echo "$what: still running and said: $said" ;;
  0)
    case $args in
    "-displayinput -vrml") cmp -s "$dir/.out" "$data/input_display.wrl" ;;
    -vrml) false ;;  # a whole run of files takes minutes
    -pieces*-verbose*) [ "$(tail -n 1 "$dir/.out")" = 2339 ] && [ "$(wc -l < "$dir/.out")" = 2340 ] ;;
    -pieces*-solution*) [ "$(tail -n 1 "$dir/.out")" = "G = piece 7, H = piece 8, I = piece 9, J = piece 10, K = piece 11, L = piece 12" ] ;;
    *-verbose*) [ "$(tail -n 1 "$dir/.out")" = 409963 ] && [ "$(wc -l < "$dir/.out")" = 409964 ] ;;
    *) [ "$(cat "$dir/.out")" = 409963 ] ;;
    esac || echo "$what: status 0 with incomplete output: $(head -c 100 "$dir/.out" | tr '\n' '|')"
    ;;
  *) echo "$what: status $status and said: $said" ;;
  esac
  (cd "$dir" && [ "$(temporary_files)" -eq 0 ] && [ -z "$(incomplete_files)" ]) ||
    echo "$what: left $(cd "$dir" && ls -A | grep -v '^\.out$\|^\.err$' | head -n 3 | tr '\n' ' ')"
  rm -rf "$dir"
}

# rows_directory: makes $work/rows, where the rows run as the user of the runs (budget_user.sh).
rows_directory() {
  chmod 755 "$work"
  mkdir -p -m 777 "$work/rows"
}

# rows_in_parallel: runs the rows read from standard input, one "SECONDS ARGS... -- COMMAND..."
# per line, four at a time.
rows_in_parallel() {
  local line
  : > "$work/row_failures"
  rows_directory
  while read -r line; do
    while [ "$(jobs -rp | wc -l)" -ge 4 ]; do wait -n; done
    eval "run_short $line" >> "$work/row_failures" &
  done
  wait
  while read -r line; do fail "$line"; done < "$work/row_failures"
}

# The modes whose allocations are swept: every mode that searches, lists or draws.
allocation_modes=("" "-verbose" "-threads 12" "-threads 3 -verbose" "-threads 12 -verbose"
                  "-vrml" "-displayinput -vrml")
# The listings of another puzzle (2339 solutions, found in a fraction of a second), whose tables,
# key buffers and held lines are made before the search, and one solution of it drawn.
pentominoes="-pieces $(cd "$data/../../puzzles" && pwd)/pentominoes.txt -box 6x10x1"
puzzle_modes=("$pentominoes -verbose" "$pentominoes -threads 12 -verbose" "$pentominoes -solution 2000")
cube13="-pieces $(cd "$data/../../puzzles" && pwd)/cube13.txt -box 4x4x4"

# allocation_rows EVERY ONLY_EVERY FIRST [SHARED]: for each mode, the allocations made before its
# search or its first thread and about a second after (counted by the fault library), then one
# row for every EVERY-th k up to the first thread (every 50th, at the least, past the 6000th),
# every k up to FIRST for the first mode (the piece lists and their orientations, made alike in
# every mode) and from 24 before the first thread to 12 after it (the start of the workers and of
# the writer). Each row fails its k-th allocation and every later one (FROM), or, for every
# ONLY_EVERY-th k, that one alone (ONLY). With SHARED, the two parallel listings, whose starts
# make the same 20000 allocations but for their slots (the parts of the list and the held lines,
# a tenth of a second of CPU before the first thread), share those k's: -threads 3 takes every other
# one, -threads 12 the ones between, so each k of that start is failed in one of them rather than
# in both, in half the CPU.
allocation_rows() {
  local every=$1 only_every=$2 first=$3 shared=${4:-} args tally made before k how step share half
  local far=$((every > 50 ? every : 50))
  rows_directory
  for args in "${allocation_modes[@]}"; do
    share=1 half=0
    if [ -n "$shared" ]; then
      case $args in
      "-threads 3 -verbose") share=2 ;;
      "-threads 12 -verbose") share=2 half=1 ;;
      esac
    fi
    tally=$work/rows/tally
    mkdir -m 777 "$work/rows/tallied"
    (cd "$work/rows/tallied" && timeout 1 "${as_budget_user[@]}" env LD_PRELOAD="$shim" \
      KELM_TEST_ALLOCATION_TALLY="$tally" "$kelm" $args > /dev/null 2>&1)
    read -r made before < <(od -An -tu8 -w16 "$tally")
    rm -rf "$work/rows/tallied" "$tally"
    [ -n "$args" ] && first=0  # the lists are made alike in every mode: the first sweeps them
    [ "$before" -gt 0 ] || before=$made
    for ((k = 1; k <= before + 24; ++k)); do
      step=$((k <= 6000 ? every : far))
      if ((k % (step * share) == step * half || k <= first ||
        (k > before - 24 && k <= before + 12) || k == before + 24)); then
        how=FROM
        ((k % only_every == 0)) && how=ONLY
        echo "'kelm $args, allocation $k ($how) of $before before the first thread' 1 '$args' --" \
          "${as_budget_user[*]} env LD_PRELOAD='$shim' KELM_TEST_FAIL_ALLOCATION_$how=$k '$kelm' $args"
      fi
    done
  done
}

# memory_rows LIMIT...: every mode under each address-space limit, in kB.
memory_rows() {
  local limit args
  for limit in "$@"; do
    for args in "${allocation_modes[@]}" "${puzzle_modes[@]}"; do
      echo "'kelm $args in $limit kB' 2 '$args' -- bash -c 'ulimit -v $limit && exec ${as_budget_user[*]} \"$kelm\" $args'"
    done
  done
}

case "$group" in
dead_output)
  dies_at_once "kelm -verbose > /dev/full" "'$kelm' -verbose > /dev/full"
  dies_at_once "kelm -verbose >&-" "'$kelm' -verbose >&-"
  # A plain count writes nothing until its number: a dead standard output is told at the start.
  dies_at_once "kelm >&-" "'$kelm' >&-"
  dies_at_once "kelm -threads 12 >&-" "${as_budget_user[*]} '$kelm' -threads 12 >&-"
  dies_at_once "kelm -count 1< file, read-only" "touch '$work/read-only'; '$kelm' -count 1< '$work/read-only'"
  dies_at_once "kelm -verbose | head -n 1, SIGPIPE ignored" \
    "trap '' PIPE; '$kelm' -verbose | head -n 1 > /dev/null; exit \${PIPESTATUS[0]}"
  dies_at_once "kelm $cube13 -verbose > /dev/full" "'$kelm' $cube13 -verbose > /dev/full"
  ;;
dead_output_threads)
  dies_at_once "kelm -threads 12 -verbose > /dev/full" \
    "${as_budget_user[*]} '$kelm' -threads 12 -verbose > /dev/full"
  dies_at_once "kelm -threads 12 -verbose >&-" "${as_budget_user[*]} '$kelm' -threads 12 -verbose >&-"
  # Another puzzle, whose whole listing takes longer than the time allowed: every slot stops.
  dies_at_once "kelm $cube13 -threads 12 -verbose > /dev/full" \
    "${as_budget_user[*]} '$kelm' $cube13 -threads 12 -verbose > /dev/full"
  ;;
nonblocking)
  nonblocking_pipe -displayinput -vrml > "$work/out"
  [ "$(tail -n 1 "$work/out")" = 0 ] || fail "kelm into a non-blocking pipe exited $(tail -n 1 "$work/out")"
  head -n -1 "$work/out" | cmp -s - "$data/input_display.wrl" ||
    fail "kelm -displayinput -vrml into a non-blocking pipe lost output"
  ;;
nonblocking_threads)
  # The whole parallel list, which cli.threads_verbose then checks line by line: one run of a
  # minute's CPU serves both. Three searching slots for the twelve workers' parts, so that the
  # slots take parts of several workers each and hold their lines for one another.
  [ -n "$listing" ] || { echo "no file given for the list"; exit 1; }
  rm -f "$listing"
  nonblocking_pipe -threads 3 -verbose > "$work/out"
  [ "$(tail -n 1 "$work/out")" = 0 ] || fail "kelm into a non-blocking pipe exited $(tail -n 1 "$work/out")"
  head -n -1 "$work/out" > "$work/list"
  [ "$(wc -l < "$work/list")" = 409964 ] ||
    fail "kelm -threads 3 -verbose into a non-blocking pipe wrote $(wc -l < "$work/list") lines"
  # Put in place whole, or not at all.
  if [ "$failures" -eq 0 ]; then
    kept=$(mktemp "$listing.XXXXXX") && cp "$work/list" "$kept" && mv -f "$kept" "$listing" ||
      fail "could not keep the list as $listing"
  fi
  ;;
vrml_names)
  # Names taken by links, a FIFO and directories: the links and the FIFO are replaced and what
  # they led to is left alone; each directory is named once, up to a handful.
  mkdir "$work/run" && cd "$work/run" || exit 1
  echo mine > "$work/target"
  echo mine > "$work/linked"
  ln -s "$work/target" kelm.1.wrl
  ln -s "$work/nowhere" kelm.2.wrl
  ln "$work/linked" kelm.3.wrl
  mkfifo kelm.4.wrl
  ln -s /dev/full kelm.5.wrl
  for n in $(seq 6 25); do mkdir "kelm.$n.wrl"; done
  "$kelm" -vrml 2> "$work/err" &
  pid=$!
  wait_for kelm.40.wrl || fail "kelm -vrml wrote no kelm.40.wrl"
  kill -TERM $pid
  wait $pid
  status=$?
  [ "$status" -eq 143 ] || fail "kelm -vrml ended by SIGTERM exited $status, not 143"
  for n in 1 2 3 4 5; do
    [ -f "kelm.$n.wrl" ] && [ ! -L "kelm.$n.wrl" ] || fail "kelm.$n.wrl was not replaced by a file"
  done
  [ "$(cat "$work/target")" = mine ] || fail "the target of a symbolic link was written"
  [ ! -e "$work/nowhere" ] || fail "a dangling symbolic link was followed"
  [ "$(cat "$work/linked")" = mine ] || fail "a hard link was written through"
  [ "$(stat -c %h "$work/linked")" = 1 ] || fail "a hard link was not replaced"
  [ -z "$(incomplete_files)" ] || fail "incomplete files: $(incomplete_files | head -n 3)"
  [ -d kelm.25.wrl ] || fail "a directory at a name was removed"
  printf 'kelm: kelm.%d.wrl: Is a directory\n' 6 7 8 9 10 | cmp -s - "$work/err" ||
    fail "kelm -vrml said: $(head -c 500 "$work/err")"
  ;;
vrml_signals)
  # SIGTERM and SIGINT at any moment leave no temporary file and no incomplete file; SIGKILL
  # leaves none either where the files are written without a name until they are whole, and
  # else at most one temporary file for each of the three writers. The files are always a prefix
  # of the numbering.
  mkdir "$work/run" && cd "$work/run" || exit 1
  killed_may_leave=3
  unnamed_files_here && killed_may_leave=0
  for round in $(seq 0 23); do
    signal=$([ $((round % 3)) -eq 0 ] && echo KILL || { [ $((round % 3)) -eq 1 ] && echo TERM || echo INT; })
    expected=$([ "$signal" = KILL ] && echo 137 || { [ "$signal" = TERM ] && echo 143 || echo 130; })
    # A background job of a shell without job control would ignore SIGINT.
    env --default-signal=INT "$kelm" -vrml 2> "$work/err" &
    pid=$!
    wait_for kelm.1.wrl || fail "round $round: no kelm.1.wrl"
    sleep "0.0$((round % 10))"
    kill -"$signal" $pid
    wait $pid 2> /dev/null
    status=$?
    [ "$status" -eq "$expected" ] || fail "round $round: SIG$signal gave status $status, not $expected"
    [ ! -s "$work/err" ] || fail "round $round: $(head -c 300 "$work/err")"
    temporaries=$(temporary_files)
    if [ "$signal" = KILL ]; then
      [ "$temporaries" -le "$killed_may_leave" ] || fail "round $round: SIGKILL left $temporaries temporary files"
    else
      [ "$temporaries" -eq 0 ] || fail "round $round: SIG$signal left $temporaries temporary files"
    fi
    [ -z "$(incomplete_files)" ] || fail "round $round: incomplete files: $(incomplete_files | head -n 3)"
    # The files in place are those of the first numbers.
    files=$(find . -maxdepth 1 -name 'kelm.*.wrl' | wc -l)
    [ -e "kelm.$files.wrl" ] && [ ! -e "kelm.$((files + 1)).wrl" ] ||
      fail "round $round: the $files files are not kelm.1.wrl to kelm.$files.wrl"
    rm -f .kelm.* kelm.*.wrl
  done
  ;;
vrml_ending_signals)
  # Every signal whose default action ends the process ends a run as SIGTERM does: the status of
  # that signal, no temporary file, no incomplete file, the files those of the first numbers.
  mkdir "$work/run" && cd "$work/run" || exit 1
  ulimit -c 0
  for signal in HUP INT QUIT PIPE ALRM TERM USR1 USR2 XCPU VTALRM PROF IO PWR STKFLT RTMIN RTMAX; do
    for round in 1 2 3; do
      # As a run from a terminal starts: no signal ignored (a background job ignores SIGINT).
      env --default-signal "$kelm" -vrml 2> "$work/err" &
      pid=$!
      wait_for kelm.1.wrl || fail "SIG$signal, round $round: no kelm.1.wrl"
      sleep "0.0$((round * 3))"
      kill -"$signal" $pid
      wait $pid 2> /dev/null
      status=$?
      expected=$((128 + $(kill -l "$signal")))
      [ "$status" -eq "$expected" ] || fail "SIG$signal, round $round: status $status, not $expected"
      [ ! -s "$work/err" ] || fail "SIG$signal, round $round: $(head -c 300 "$work/err")"
      [ "$(temporary_files)" -eq 0 ] || fail "SIG$signal, round $round: a temporary file was left"
      [ -z "$(incomplete_files)" ] || fail "SIG$signal, round $round: incomplete files: $(incomplete_files | head -n 3)"
      files=$(find . -maxdepth 1 -name 'kelm.*.wrl' | wc -l)
      [ -e "kelm.$files.wrl" ] && [ ! -e "kelm.$((files + 1)).wrl" ] ||
        fail "SIG$signal, round $round: the $files files are not kelm.1.wrl to kelm.$files.wrl"
      rm -f .kelm.* kelm.*.wrl
    done
  done
  ;;
vrml_order)
  # The writers write side by side but put their files in place in number order. Named temporary
  # files (as where the file system takes no unnamed files): while the creation of the second
  # file's temporary hangs for a second (the file made, its descriptor not yet returned), the
  # others write the files after it under their temporary names and none shows under its own;
  # SIGTERM in that moment waits for the hanging creation and removes that file with the others.
  needs_shim
  mkdir "$work/run" && cd "$work/run" || exit 1
  LD_PRELOAD=$shim KELM_TEST_NO_UNNAMED_FILES=1 KELM_TEST_SLOW_CREATE=.kelm.2.wrl.:1000 \
    "$kelm" -vrml 2> "$work/err" &
  pid=$!
  wait_for kelm.1.wrl || fail "kelm -vrml wrote no kelm.1.wrl"
  sleep 0.5
  files=$(find . -maxdepth 1 -name 'kelm.*.wrl' | wc -l)
  waiting=$(temporary_files)
  kill -TERM $pid
  wait $pid
  status=$?
  [ "$status" -eq 143 ] || fail "kelm -vrml ended by SIGTERM exited $status, not 143"
  [ "$files" -eq 1 ] || fail "$files files were in place while kelm.2.wrl was being created"
  # kelm.2.wrl's own and those of the files after it, one for each of the three writers.
  [ "$waiting" -ge 2 ] && [ "$waiting" -le 3 ] ||
    fail "$waiting temporary files while kelm.2.wrl was being created, not two or three"
  [ "$(temporary_files)" -eq 0 ] || fail "SIGTERM left $(temporary_files) temporary files"
  [ "$(find . -maxdepth 1 -name 'kelm.*.wrl')" = ./kelm.1.wrl ] ||
    fail "the files left are not kelm.1.wrl alone: $(ls | head -n 5)"
  [ -z "$(incomplete_files)" ] || fail "incomplete files: $(incomplete_files | head -n 3)"
  [ ! -s "$work/err" ] || fail "kelm -vrml said: $(head -c 300 "$work/err")"

  # Unnamed files: while the link that puts the second file in place hangs for a second (the
  # link made, the call not yet returned), the others hold the files after it, written, without
  # a name: nothing shows but the first two files. SIGTERM in that moment waits for the link and
  # leaves those two files alone.
  mkdir "$work/unnamed" && cd "$work/unnamed" || exit 1
  unnamed_files_here || skip "the file system of $work takes no unnamed files"
  LD_PRELOAD=$shim KELM_TEST_SLOW_CREATE=kelm.2.wrl:1000 "$kelm" -vrml 2> "$work/err" &
  pid=$!
  wait_for kelm.2.wrl || fail "kelm -vrml wrote no kelm.2.wrl"
  sleep 0.5
  files=$(find . -maxdepth 1 -name 'kelm.*.wrl' | wc -l)
  shown=$(find . -maxdepth 1 -name '.*' ! -name . | wc -l)
  held=$(unnamed_files_held $pid)
  kill -TERM $pid
  wait $pid
  status=$?
  [ "$status" -eq 143 ] || fail "unnamed: kelm -vrml ended by SIGTERM exited $status, not 143"
  [ "$files" -eq 2 ] || fail "unnamed: $files files were in place while kelm.2.wrl was being linked"
  [ "$shown" -eq 0 ] || fail "unnamed: $shown temporary names showed while kelm.2.wrl was being linked"
  # kelm.2.wrl's own (its descriptor still shows the file as it was made, without a name) and
  # those of the files after it, one for each of the three writers.
  [ "$held" -ge 2 ] && [ "$held" -le 3 ] ||
    fail "unnamed: $held files were held while kelm.2.wrl was being linked, not two or three"
  [ "$(find . -maxdepth 1 ! -name . | sort | tr '\n' ' ')" = "./kelm.1.wrl ./kelm.2.wrl " ] ||
    fail "unnamed: the files left are not kelm.1.wrl and kelm.2.wrl alone: $(ls -A | head -n 5)"
  [ -z "$(incomplete_files)" ] || fail "unnamed: incomplete files: $(incomplete_files | head -n 3)"
  [ ! -s "$work/err" ] || fail "unnamed: kelm -vrml said: $(head -c 300 "$work/err")"
  ;;
vrml_taken_names)
  # Another user who could foresee the temporary names of a file could take them all beforehand:
  # with the random source repeating itself for the first file's 32 tries, that file fails, is
  # named, and the run goes on. (A file whose name is free needs no temporary name where the file
  # system takes unnamed files: the first name is taken, so that it is replaced through one.)
  needs_shim
  mkdir "$work/run" && cd "$work/run" || exit 1
  echo theirs > .kelm.1.wrl.000000
  echo before > kelm.1.wrl
  LD_PRELOAD=$shim KELM_TEST_FIXED_RANDOM_CALLS=32 "$kelm" -vrml 2> "$work/err" &
  ended_after_three_files $!
  [ "$(cat "$work/err")" = "kelm: kelm.1.wrl: File exists" ] ||
    fail "kelm -vrml with its names taken said: $(head -c 300 "$work/err")"
  [ "$(cat kelm.1.wrl)" = before ] || fail "kelm.1.wrl was written"
  [ -z "$(incomplete_files | grep -v '^\./kelm\.1\.wrl$')" ] ||
    fail "incomplete files: $(incomplete_files | head -n 3)"
  [ "$(cat .kelm.1.wrl.000000)" = theirs ] || fail "the taken name was written"
  ;;
vrml_protected)
  # A file at a solution name that its user may not write is kept and named; the run goes on.
  # Root may write any file: as root the run is made as another user, who owns the directory.
  if [ "$(id -u)" -eq 0 ]; then
    [ "${#as_budget_user[@]}" -gt 0 ] || skip "root, and no setpriv to run as another user"
    chmod 755 "$work"
  fi
  mkdir "$work/run" && cd "$work/run" || exit 1
  echo mine > kelm.1.wrl
  chmod 444 kelm.1.wrl
  [ "$(id -u)" -eq 0 ] && chown -R "$budget_user:$budget_user" .
  "${as_budget_user[@]}" "$kelm" -vrml 2> "$work/err" &
  ended_after_three_files $!
  [ "$(cat "$work/err")" = "kelm: kelm.1.wrl: Permission denied" ] ||
    fail "kelm -vrml beside a protected file said: $(head -c 300 "$work/err")"
  [ "$(cat kelm.1.wrl)" = mine ] && [ "$(stat -c %a kelm.1.wrl)" = 444 ] ||
    fail "the protected kelm.1.wrl was replaced"
  [ -z "$(incomplete_files | grep -v '^\./kelm\.1\.wrl$')" ] ||
    fail "incomplete files: $(incomplete_files | head -n 3)"
  [ "$(temporary_files)" -eq 0 ] || fail "a temporary file was left"
  ;;
vrml_stops)
  # A directory that will fail every file stops the run at its first file: one line naming the
  # file, one summary line, status 2, and nothing left behind.
  stops_at_first_file() {
    local what=$1 reason=$2
    shift 2
    "$@" 2> "$work/err"
    local status=$?
    [ "$status" -eq 2 ] || fail "$what: status $status, not 2"
    printf 'kelm: kelm.1.wrl: %s\nkelm: 0 solution files were written before the run stopped\n' "$reason" |
      cmp -s - "$work/err" || fail "$what said: $(head -c 300 "$work/err")"
  }
  mkdir "$work/gone" && cd "$work/gone" && rmdir "$work/gone" || exit 1
  stops_at_first_file "a removed directory" "No such file or directory" "$kelm" -vrml
  mkdir "$work/small" && cd "$work/small" || exit 1
  stops_at_first_file "ulimit -f 16" "File too large" bash -c "ulimit -f 16; exec '$kelm' -vrml"
  [ -z "$(ls -A)" ] || fail "ulimit -f left $(ls -A | head -n 3)"
  if [ "$(id -u)" -ne 0 ]; then  # root writes into a read-only directory all the same
    mkdir "$work/read-only" && chmod 555 "$work/read-only" && cd "$work/read-only" || exit 1
    stops_at_first_file "a read-only directory" "Permission denied" "$kelm" -vrml
  fi
  # The directory made read-only or removed while the files are written (as another user under
  # root, whom the mode binds), of the built-in puzzle and another: the first file that fails is
  # named, then how many were written, and they are the files in place.
  chmod 755 "$work"
  for row in "read-only:Permission denied:" "removed:No such file or directory:$cube13"; do
    IFS=: read -r how reason args <<< "$row"
    mkdir -p "$work/during/run" && cd "$work/during/run" || exit 1
    [ "$(id -u)" -eq 0 ] && chown -R "$budget_user:$budget_user" "$work/during"
    "${as_budget_user[@]}" "$kelm" -vrml $args 2> "$work/err" & run=$!
    until_true 20 test -e kelm.50.wrl || fail "kelm -vrml $args wrote no 50 files"
    if [ "$how" = read-only ]; then
      chmod 555 .
    else
      cd .. && until rmdir run 2> /dev/null; do find run -mindepth 1 -delete 2> /dev/null; done
    fi
    wait "$run"
    status=$?
    written=$(sed -n 's/^kelm: \([0-9]*\) solution files were written before the run stopped$/\1/p' "$work/err")
    [ "$status" -eq 2 ] && [ -n "$written" ] &&
      printf 'kelm: kelm.%d.wrl: %s\nkelm: %d solution files were written before the run stopped\n' \
        $((written + 1)) "$reason" "$written" | cmp -s - "$work/err" ||
      fail "kelm -vrml $args in a directory $how meanwhile: status $status, said $(head -c 300 "$work/err")"
    [ "$how" = removed ] || [ "$(ls | grep -c '^kelm\.[0-9]*\.wrl$')" = "$written" ] ||
      fail "kelm -vrml in a directory $how meanwhile: $(ls | wc -l) files for $written written"
    cd / && chmod -R 755 "$work/during" 2> /dev/null
    rm -rf "$work/during"
  done
  ;;
vrml_full_disk)
  # A small file system that fills up, with the first file's name taken by a directory.
  disk=$work/disk
  mkdir "$disk"
  mount -t tmpfs -o size=1m tmpfs "$disk" 2>/dev/null || skip "cannot mount a tmpfs here (needs root)"
  trap 'cd /; umount "$disk"; cleanup; remove_budget_user_sets' EXIT
  mkdir "$disk/kelm.1.wrl"
  cd "$disk" || exit 1
  "$kelm" -vrml -verbose -threads 3 > "$work/out" 2> "$work/err"
  status=$?
  [ "$status" -eq 2 ] || fail "kelm -vrml on a full disk exited $status, not 2"
  [ -s "$work/out" ] && fail "kelm -vrml wrote to standard output"
  written=$(ls | grep -c '^kelm\.[0-9]*\.wrl$')
  written=$((written - 1))  # the directory
  [ "$written" -gt 10 ] || fail "only $written files were written"
  printf '%s\n' "kelm: kelm.1.wrl: Is a directory" \
    "kelm: kelm.$((written + 2)).wrl: No space left on device" \
    "kelm: $written solution files were written before the run stopped" | cmp -s - "$work/err" ||
    fail "kelm -vrml on a full disk said: $(head -c 500 "$work/err")"
  [ -z "$(incomplete_files)" ] || fail "incomplete files: $(incomplete_files | head -n 3)"
  [ "$(temporary_files)" -eq 0 ] || fail "temporary files were left"
  [ "$(sed -n 14p kelm.2.wrl)" = "  # figure #1" ] || fail "kelm.2.wrl does not start with figure 1"
  ;;
allocations | allocations_all)
  needs_shim
  if [ "$group" = allocations ]; then allocation_rows 211 633 200 shared; else allocation_rows 3 29 600; fi > "$work/rows.txt"
  rows_in_parallel < "$work/rows.txt"
  ;;
memory_limits | memory_limits_all)
  ! ldd "$kelm" | grep -Eq 'lib(a|t)san' || skip "a sanitizer build needs far more address space"
  if [ "$group" = memory_limits ]; then
    memory_rows 9000 11180 12000 16000 20000 40000 80000 150000 300000
  else
    memory_rows $(seq 8000 1000 24000) $(seq 30000 6000 300000)
  fi > "$work/rows.txt"
  rows_in_parallel < "$work/rows.txt"
  ;;
memory)
  floor=$(least_address_space) || skip "kelm does not start in 64 MB of address space (a sanitizer build?)"
  limit=$((floor + 256))
  for args in "" "-verbose" "-threads 12" "-vrml"; do
    (cd "$work" && ulimit -v $limit && exec "$kelm" $args > /dev/null 2> "$work/err")
    status=$?
    [ "$status" -eq 3 ] && [ "$(cat "$work/err")" = "kelm: out of memory" ] ||
      fail "kelm $args in $limit kB exited $status and said: $(head -c 300 "$work/err")"
  done
  [ "$(find "$work" -maxdepth 1 -name '*.wrl' | wc -l)" -eq 0 ] || fail "files were left"
  # A parallel listing's room does not grow with its slots: 24 dominoes in 2x4x6 (many parts
  # whose keys overflow the buffers, held lines of every worker) peak under 32 MB.
  printf '{%s{1.1.1, 2.1.1}}' "$(for _ in $(seq 23); do printf '{1.1.1, 2.1.1}, '; done)" > "$work/dominoes.txt"
  peak=$(python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' \
    "$kelm" -pieces "$work/dominoes.txt" -box 2x4x6 -verbose -threads 12) ||
    fail "kelm -verbose -threads 12 of 24 dominoes failed"
  [ "${peak:-0}" -gt 0 ] && [ "$peak" -lt 31250 ] ||
    fail "kelm -verbose -threads 12 of 24 dominoes: peak $peak KiB, not under 32 MB"
  # Just above the least limit at which the loader starts kelm, the runtime may lack the room it
  # throws from, and the first allocation that fails ends in terminate: every limit from there
  # (below it the loader fails, with 127 or a crash of its own) to the modes' floor, in steps of
  # 8 kB, gives a whole run or "out of memory", for the built-in puzzle and another.
  start=$floor
  while (ulimit -v $start && exec "$kelm" -displayinput > /dev/null 2>&1); ! [[ $? =~ ^(127|139)$ ]]; do
    start=$((start - 8))
  done
  for ((limit = start + 8; limit <= floor + 256; limit += 8)); do
    for args in "" "-displayinput" "$pentominoes"; do
      (cd "$work" && ulimit -v $limit && exec "$kelm" $args > /dev/null 2> "$work/err")
      status=$?
      case $status:$(cat "$work/err") in
      "3:kelm: out of memory" | 0:) ;;
      *) fail "kelm $args in $limit kB exited $status and said: $(head -c 300 "$work/err")" ;;
      esac
    done
  done
  ;;
*)
  echo "unknown case $group"
  exit 1
  ;;
esac

summary
