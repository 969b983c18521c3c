#!/usr/bin/env bash
# End-to-end cases of counts in parts: -part slices merged by -merge, -journal runs killed and
# taken up again, and -mpi over the ranks of an MPI job on this machine.
# Usage: parts_test.sh KELM PUZZLES_DIR CASE, CASE one of: slices (-part, -merge, the command
# line), journal (runs killed with SIGKILL and run again; foreign and damaged journals), mpi (the
# counts over 2, 3 and 6 ranks, a worker killed part-way; skipped without kelm-mpi or mpirun).
set -u
kelm=$1
puzzles=$2
group=$3
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/budget_user.sh"
trap 'cleanup; remove_budget_user_sets' EXIT
# The runs are made as the budget user, who must be able to write here.
chmod 777 "$work"
cd "$work" || exit 1

# expect STATUS OUTPUT MESSAGE COMMAND...: exits STATUS, standard output OUTPUT, standard error
# MESSAGE.
expect() {
  local status=$1 output=$2 message=$3
  shift 3
  "${as_budget_user[@]}" "$@" > out 2> err < /dev/null
  local actual=$?
  [ "$actual" -eq "$status" ] || fail "$* exited $actual, not $status ($(head -c 300 err))"
  [ "$(cat out)" = "$output" ] || fail "$* wrote '$(head -c 300 out)', not '$output'"
  # mpirun adds its own lines on a rank's failure.
  [ "$(head -n 1 err)" = "$message" ] || fail "$* said '$(cat err)', not '$message'"
}

soma=(-pieces "$puzzles/soma.txt" -box 3x3x3)
tetracubes=(-pieces "$puzzles/tetracubes.txt" -box 2x4x4)
pentominoes=(-pieces "$puzzles/pentominoes.txt" -box 6x10x1)
cube13=(-pieces "$puzzles/cube13.txt" -box 4x4x4)

# journal_has N: the journal has N lines or more.
journal_has() {
  [ -f journal ] && [ "$(wc -l < journal)" -ge "$1" ]
}

# The fingerprint and the number of parts of a count, from its one slice.
count_name() {
  "${as_budget_user[@]}" "$kelm" "$@" -part 1/1 | cut -d' ' -f3-6
}

if [ "$group" = slices ]; then
  for puzzle in soma tetracubes pentominoes; do
    declare -n args=$puzzle
    expected=$("$kelm" "${args[@]}")
    ks=(1 7 28)
    [ $puzzle = pentominoes ] && ks=(7)
    for k in "${ks[@]}"; do
      rm -f slice.*
      for i in $(seq "$k"); do
        "${as_budget_user[@]}" "$kelm" "${args[@]}" -part "$i/$k" -threads 2 > "slice.$i" ||
          fail "$puzzle -part $i/$k exited $?"
      done
      expect 0 "$expected" "" "$kelm" -merge slice.*
    done
    unset -n args
  done
  # The seven slices of the pentominoes, one missing, one twice, one of another split.
  name=$(count_name "${pentominoes[@]}")
  expect 8 "" "kelm: -merge: slice 3/7 is missing" "$kelm" -merge slice.[124567]
  expect 8 "" "kelm: -merge: slices 3/7, 5/7 are missing" "$kelm" -merge slice.[12467]
  cat slice.2 slice.4 > two_and_four
  expect 8 "" "kelm: -merge: slice 4/7 is given twice (two_and_four, slice.4)" \
    "$kelm" -merge slice.[135] two_and_four slice.4 slice.[67]
  "$kelm" "${pentominoes[@]}" -part 1/3 > other_split
  "$kelm" "${pentominoes[@]}" -part 1/3 -split 9000 > more_parts
  expect 8 "" "kelm: -merge: part 0 is counted twice (slice.1, other_split)" \
    "$kelm" -merge slice.* other_split
  expect 6 "" "kelm: more_parts: of another count than slice.1 (another puzzle, split or version)" \
    "$kelm" -merge slice.* more_parts
  [ "$(cut -d' ' -f1-2,5 other_split)" = "slice 1/3 parts" ] || fail "a slice line: $(cat other_split)"
  [ "$(cut -d' ' -f3-4 more_parts)" != "$(cut -d' ' -f3-4 other_split)" ] ||
    fail "another split has the same fingerprint: $(cat more_parts)"
  expect 7 "" "kelm: missing: No such file or directory" "$kelm" -merge slice.1 missing
  # The command line of counts in parts.
  usage=$("$kelm" -?)
  expect 1 "$usage" "kelm: -mpi cannot be combined with -verbose" "$kelm" -mpi -verbose
  expect 1 "$usage" "kelm: -journal cannot be combined with -vrml" "$kelm" -vrml -journal j
  expect 1 "$usage" "kelm: -part cannot be combined with -displayinput" "$kelm" -part 1/2 -displayinput
  expect 1 "$usage" "kelm: -part needs i/K, slice i of K (1 <= i <= K), not '3/2'" "$kelm" -part 3/2
  expect 1 "$usage" "kelm: -split needs a number of parts from 1 to 10000000, not '0'" "$kelm" -split 0
  expect 1 "$usage" "kelm: -merge needs a file name" "$kelm" -merge
  expect 1 "$usage" "kelm: -merge cannot be combined with other options" "$kelm" -threads 2 -merge a
  expect 1 "$usage" "kelm: -mpi cannot read the puzzle from standard input" "$kelm" -mpi -pieces -
elif [ "$group" = journal ]; then
  # A run killed part-way, then the same command again: only the parts not in the journal are
  # counted, and the count is the same.
  args=("$kelm" "${cube13[@]}" -threads 2 -journal journal)
  "${as_budget_user[@]}" "${args[@]}" > out 2> err &
  run=$!
  pids+=($run)
  until_true 60 journal_has 50 || fail "no journal"
  kill -9 $run
  wait $run 2> /dev/null
  parts=$(count_name "${cube13[@]}" | cut -d' ' -f4)
  kept=$(($(wc -l < journal) - 2))
  [ "$kept" -lt "$parts" ] || fail "the killed run finished: $kept of $parts parts"
  expect 0 19186 "" "${args[@]}"
  [ $(($(wc -l < journal) - 2)) -eq "$parts" ] || fail "the journal misses parts: $(wc -l < journal)"
  # The count again from the whole journal, and from it alone by -merge.
  expect 0 19186 "" "${args[@]}"
  expect 0 19186 "" "$kelm" -merge journal
  # A journal of another count, slice or version, or a damaged one, is refused and left alone.
  expect 6 "" "kelm: journal: a journal of another count (another puzzle, split or version)" \
    "$kelm" "${soma[@]}" -journal journal
  expect 6 "" "kelm: journal: a journal of slice 1/1, not of slice 1/2" \
    "$kelm" "${cube13[@]}" -part 1/2 -journal journal
  sed '1s/.*/kelm journal 0.0.1/' journal > old
  sed '5s/.*/part one/' journal > damaged
  ln -s journal link
  [ "$budget_user" != "$(id -u)" ] && chown -h "$budget_user" old damaged link
  expect 6 "" "kelm: old: a journal of kelm 0.0.1, not of this kelm $(head -1 journal | cut -d" " -f3)" \
    "$kelm" "${cube13[@]}" -journal old
  expect 7 "" "kelm: damaged: line 5: not a part and its count" "$kelm" "${cube13[@]}" -journal damaged
  cmp -s damaged <(sed '5s/.*/part one/' journal) || fail "a damaged journal was changed"
  expect 2 "" "kelm: link: a symbolic link; a journal is never written through one" \
    "$kelm" "${cube13[@]}" -journal link
elif [ "$group" = mpi ]; then
  mpi_kelm=$(dirname "$kelm")/kelm-mpi
  if [ ! -x "$mpi_kelm" ] || ! command -v mpirun > /dev/null; then
    echo "skipped: kelm was built without MPI, or mpirun is missing"
    exit 77
  fi
  # Open MPI's own allocations at MPI_Finalize, and those of the modules it unloads there, are
  # not this program's: leaks are looked for in the runs without MPI above and in the unit tests.
  [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
  # As root, mpirun needs to be told; the budget user is not root.
  mpirun=(mpirun --oversubscribe --bind-to none)
  [ ${#as_budget_user[@]} -eq 0 ] && [ "$(id -u)" = 0 ] && mpirun+=(--allow-run-as-root)
  for ranks in 2 3 6; do
    for puzzle in soma tetracubes pentominoes; do
      declare -n args=$puzzle
      expect 0 "$("$kelm" "${args[@]}" -threads 2)" "" "${mpirun[@]}" -np $ranks "$kelm" "${args[@]}" -mpi
      unset -n args
    done
    expect 0 240 "" "${mpirun[@]}" -np $ranks "$kelm" "${soma[@]}" -mirror -mpi -threads 2
  done
  # One-sided pieces: the puzzle's rule goes into the parts as into any count.
  expect 0 "$("$kelm" "${pentominoes[@]}" -planar)" "" "${mpirun[@]}" -np 3 "$kelm" "${pentominoes[@]}" -planar -mpi
  # Workers of many threads ask for batches larger than a message that is sent before it is received.
  expect 0 19186 "" "${mpirun[@]}" -np 4 "$kelm" "${cube13[@]}" -mpi -threads 6
  # A worker killed part-way ends the job; the same command again counts the rest.
  args=("${mpirun[@]}" -np 3 "$kelm" "${cube13[@]}" -mpi -journal journal)
  "${as_budget_user[@]}" "${args[@]}" > out 2> err &
  job=$!
  pids+=($job)
  until_true 60 journal_has 50 || fail "no journal"
  for child in $(ps -o pid= --ppid $job); do
    tr '\0' '\n' < /proc/$child/environ 2> /dev/null | grep -qx OMPI_COMM_WORLD_RANK=1 && kill -9 $child
  done
  wait $job 2> /dev/null
  [ $? -ne 0 ] || fail "a job whose worker was killed exited 0"
  parts=$(count_name "${cube13[@]}" | cut -d' ' -f4)
  kept=$(($(wc -l < journal) - 2))
  [ "$kept" -lt "$parts" ] || fail "the killed job finished: $kept of $parts parts"
  expect 0 19186 "" "${args[@]}"
  [ $(($(wc -l < journal) - 2)) -eq "$parts" ] || fail "the journal misses parts: $(wc -l < journal)"
  expect 6 "" "kelm: journal: a journal of another count (another puzzle, split or version)" \
    "${mpirun[@]}" -np 3 "$kelm" "${soma[@]}" -mpi -journal journal
fi
summary
