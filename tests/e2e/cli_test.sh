#!/usr/bin/env bash
# End-to-end cases for the kelm binary: exact standard output and exit status.
# Usage: cli_test.sh KELM DATA_DIR CASE [KEPT], CASE one of: quick (everything that needs no
# search), count, count_unwritable, verbose, threads (which checks the standard output of the
# kelm -threads 4 that terminal.progress kept as KEPT), threads_verbose (which checks the list
# that faults.nonblocking_threads kept as KEPT), pipe. The cases of faults (dead or slow output,
# solution files that fail, signals, memory) are in faults_test.sh.
set -u
kelm=$1
data=$2
group=$3
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/budget_user.sh"
trap 'cleanup; remove_budget_user_sets' EXIT

# run STATUS EXPECTED_FILE ARGS...: standard output must equal the file, the status STATUS.
run() {
  local status=$1 expected=$2
  shift 2
  "${as_budget_user[@]}" "$kelm" "$@" > "$work/out" 2> "$work/err" < /dev/null
  local actual=$?
  [ "$actual" -eq "$status" ] || fail "kelm $* exited $actual, not $status"
  cmp -s "$work/out" "$expected" || fail "kelm $*: output differs from $(basename "$expected")"
}

# refused MESSAGE ARGS...: a bad command line: the usage text on standard output, status 1, and
# before it the one line "kelm: MESSAGE" on standard error (nothing there for an empty MESSAGE).
refused() {
  local message=$1
  shift
  run 1 "$usage" "$@"
  local expected=""
  [ -n "$message" ] && expected="kelm: $message"
  [ "$(cat "$work/err")" = "$expected" ] || fail "kelm $* said '$(cat "$work/err")', not '$expected'"
}

# fails_to_write ARGS...: standard output is /dev/full; status 2 and one line on standard error.
fails_to_write() {
  "${as_budget_user[@]}" "$kelm" "$@" > /dev/full 2> "$work/err"
  local actual=$?
  [ "$actual" -eq 2 ] || fail "kelm $* > /dev/full exited $actual, not 2"
  [ "$(cat "$work/err")" = "kelm: standard output: No space left on device" ] ||
    fail "kelm $* > /dev/full said: $(cat "$work/err")"
}

"$kelm" -? > "$work/usage" 2>/dev/null
cat > "$work/usage.expected" <<'USAGE'
usage: kelm [-count] [-displayinput] [-threads #] [-verbose] [-vrml]
e.g. 'kelm' (or 'kelm -count') for solution count
e.g. 'kelm -threads 4' for solution count on a 4 CPU machine
e.g. 'kelm -vrml' for VRML representations
e.g. 'kelm -displayinput -vrml' for VRML representation of input
  -pieces FILE   the pieces of FILE ('-': standard input), not the built-in ones
  -box XxYxZ     the box to fill (3x4x5 unless given)
  -shape FILE    the cells of FILE to fill, at most 256, in place of a box
  -mirror        a solution and its mirror image count once
  -planar        every piece turns only about z, never over (one-sided pieces)
  -solution N    solution N alone: its line and a drawing, or its files
  -html          with -solution N or -displayinput: kelm.N.html, a page to see it in 3D
  -gltf          with -solution N or -displayinput: kelm.N.glb, a glTF 2.0 scene
  -part i/K      slice i of K of the count's parts: one line with its count
  -split N       at least N parts for -part, -journal and -mpi (default 4096)
  -journal FILE  keeps finished parts in FILE, so a rerun counts only the rest
  -mpi           under mpirun: the count over the job's ranks, printed by rank 0
  -merge FILE... the count from the slices and journals of separate runs
USAGE
usage=$work/usage.expected
pieces=$data/piece_set.txt
scene=$data/input_display.wrl
printf '409963\n' > "$work/count"
count=$work/count
: > "$work/empty"
empty=$work/empty

if [ "$group" = quick ]; then
  refused "" -?
  refused "" -count -? -vrml
  refused "unknown option '-x'" -x
  refused "unknown option '--help'" --help
  refused "unknown option '-Count'" -Count
  refused "unknown option 'count'" count
  refused "unknown option '--count'" --count
  refused "unknown option '-coun'" -coun
  refused "unknown option ''" ""
  # An argument is shown on one line, whatever it holds.
  refused "unknown option '\x1B[2J\xC2\x9B0m'" $'\e[2J\302\2330m'
  refused "-box needs XxYxZ, three positive numbers, not '2x2x1\n'" -box $'2x2x1\n'
  refused "-threads needs a number, not 'x\r'" -threads $'x\r'
  refused "-count cannot be combined with -vrml" -count -vrml
  refused "-count cannot be combined with -vrml" -vrml -count
  refused "-count cannot be combined with -displayinput" -count -displayinput
  refused "-count cannot be combined with -displayinput" -displayinput -vrml -count
  refused "unknown option '-Verbose'" -count -Verbose
  refused "-threads needs a number" -threads
  refused "-threads needs a number" -verbose -threads
  refused "-threads needs a number, not ''" -threads ""
  refused "-threads needs a number, not 'x'" -threads x
  refused "-threads needs a number, not 'abc'" -threads abc
  refused "-threads needs a number, not '-'" -threads -
  refused "-threads needs a number, not '-vrml'" -threads -vrml
  refused "-threads needs a number, not 'x'" -vrml -threads x
  refused "-threads needs a number, not ' '" -displayinput -threads " "
  refused "unknown option '-x'" -displayinput -x -threads
  # The options of the puzzle: a value that cannot be one is a bad command line, whatever the
  # puzzle; a file is only opened once the command line is good.
  refused "-box needs XxYxZ, three positive numbers, not '3x4'" -box 3x4
  refused "-box needs XxYxZ, three positive numbers, not '0x4x5'" -box 0x4x5
  refused "-box needs XxYxZ, three positive numbers, not '9x9x9x'" -box 9x9x9x
  refused "-box needs XxYxZ, three positive numbers, not '-vrml'" -box -vrml
  refused "-box needs XxYxZ, three positive numbers" -displayinput -box
  refused "-pieces needs a file name" -pieces
  refused "-pieces needs a file name, not ''" -pieces ""
  refused "-shape needs a file name" -vrml -shape
  refused "-box cannot be combined with -shape" -shape "$pieces" -box 3x4x5
  refused "-pieces and -shape cannot both read standard input" -pieces - -shape -
  refused "unknown option '-Mirror'" -pieces missing.txt -Mirror
  refused "-solution needs a positive number, not '0'" -solution 0
  refused "-solution needs a positive number" -vrml -solution
  refused "-count cannot be combined with -solution" -solution 1 -count
  refused "-solution cannot be combined with -displayinput" -displayinput -solution 1
  refused "-gltf needs -solution N or -displayinput" -vrml -gltf
  refused "-html needs -solution N or -displayinput" -html
  run 0 "$pieces" -displayinput
  run 0 "$pieces" -displayinput -verbose
  run 0 "$pieces" -displayinput -displayinput -threads 4x
  run 0 "$pieces" -threads " +3" -displayinput
  run 0 "$pieces" -displayinput -threads -99999999999
  run 0 "$scene" -displayinput -vrml
  run 0 "$scene" -vrml -verbose -displayinput -threads 3
  fails_to_write -displayinput
  fails_to_write -displayinput -vrml
  "$kelm" -displayinput >&- 2> "$work/err"
  [ $? -eq 2 ] && grep -q '^kelm: standard output: ' "$work/err" || fail "closed standard output not reported"
  "$kelm" -x > /dev/full 2>/dev/null
  [ $? -eq 1 ] || fail "a bad command line must exit 1 even when the usage text is lost"
elif [ "$group" = count ]; then
  # The portable form of the count, whatever the processor offers; the other runs take the best.
  KELM_CPU=baseline run 0 "$count"
elif [ "$group" = count_unwritable ]; then
  # A count writes its number once the search is over, by the same lines of the program for any
  # puzzle, built-in or read, on one thread or many: a search of a fifth of a second loses its
  # number to a full disk as a whole count of the built-in puzzle, a minute long, would.
  pentominoes=(-pieces "$data/../../puzzles/pentominoes.txt" -box 6x10x1)
  fails_to_write "${pentominoes[@]}"
  fails_to_write -solution 7 "${pentominoes[@]}"
  fails_to_write -count -threads 12 "${pentominoes[@]}"
elif [ "$group" = threads ]; then
  # The meaning of every -threads value is the unit tests' (scan_options, and the parallel count
  # on a thinned table); here, the real binary throttled by the real budget (its failure to
  # write is in count_unwritable): the standard output of the kelm -threads 4 that
  # terminal.progress ran whole with standard error on a terminal, kept only if it exited 0.
  # Where standard error goes changes nothing in what a count writes: one run serves both.
  kept=${4:-}
  [ -f "$kept" ] || { echo "no standard output of kelm -threads 4 at '$kept'"; exit 1; }
  cmp -s "$kept" "$count" || fail "kelm -threads 4: output differs from $(basename "$count")"
elif [ "$group" = verbose ]; then
  # 409963 lines numbered 1, 2, 3 ... then the count; the whole list, dates aside, as the
  # reference search found it.
  "$kelm" -verbose > "$work/verbose" || fail "kelm -verbose failed"
  sed 's/ @.*$/ @/' "$work/verbose" | sha256sum | cut -d' ' -f1 > "$work/digest"
  cmp -s "$work/digest" "$data/verbose_lines.sha256" || fail "kelm -verbose lines differ from the reference list"
  head -n 3 "$work/verbose" | cut -d@ -f1 > "$work/first3"
  printf '%s\n' "#1 1a.2b.3c.4p.7g.11a.12j.5v.8k.6b.9j.10k " "#2 1a.2b.3c.6g.10j.8k.12d.4g.7p.9d.5j.11a " \
    "#3 1a.2b.3c.6i.9e.12c.7e.4o.8f.11c.5i.10k " > "$work/first3.expected"
  cmp -s "$work/first3" "$work/first3.expected" || fail "the first three solution lines differ"
  [ "$(tail -n 1 "$work/verbose")" = 409963 ] || fail "kelm -verbose does not end with the count"
  [ "$(wc -l < "$work/verbose")" = 409964 ] || fail "kelm -verbose wrote $(wc -l < "$work/verbose") lines"
  grep -Eqv '^(#[0-9]+ [0-9]+[a-x](\.[0-9]+[a-x]){11} @[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}|409963)$' "$work/verbose" &&
    fail "kelm -verbose wrote a line of another form"
elif [ "$group" = threads_verbose ]; then
  # The list of kelm -threads 3 -verbose that faults.nonblocking_threads received whole, and
  # exit status 0, through a slow non-blocking pipe: one run serves both.
  parallel=${4:-}
  [ -f "$parallel" ] || { echo "no list of kelm -threads 3 -verbose at '$parallel'"; exit 1; }
  # Each worker numbers its lines from 1; the highest numbers add up to the count.
  sum=$(head -n -1 "$parallel" | sed -E 's/^#([0-9]+) ([0-9]+)[a-x].*/\2 \1/' |
        awk '{ if ($2 != ++n[$1]) bad = 1; high[$1] = $2 } END { s = 0; for (w in high) s += high[w]; print bad ? -1 : s }')
  [ "$sum" = 409963 ] || fail "per-worker numbering under -threads 3 -verbose: $sum"
  [ "$(sed 's/ @.*$//; s/^#[0-9]* //' "$parallel" | head -n -1 | sort -u | wc -l)" = 409963 ] ||
    fail "-threads 3 -verbose does not list 409963 different solutions"
  # Each worker's lines, taken worker after worker and numbered on, are the single-threaded list.
  head -n -1 "$parallel" | sed 's/ @.*$/ @/' | LC_ALL=C sort -s -n -k2,2 |
    awk '{ $1 = "#" NR; print } END { print NR }' | sha256sum | cut -d' ' -f1 > "$work/digest"
  cmp -s "$work/digest" "$data/verbose_lines.sha256" ||
    fail "the lines of a -threads 3 -verbose worker are not in the order of the single-threaded list"
  [ "$(tail -n 1 "$parallel")" = 409963 ] || fail "kelm -threads 3 -verbose does not end with the count"
elif [ "$group" = pipe ]; then
  # A reader that goes away ends the run at once.
  start=$(date +%s)
  line=$("$kelm" -verbose | head -n 1)
  [ $(( $(date +%s) - start )) -lt 20 ] || fail "kelm -verbose | head -n 1 did not end at once"
  case "$line" in "#1 1a.2b.3c.4p.7g.11a.12j.5v.8k.6b.9j.10k @"*) ;; *) fail "first line: $line" ;; esac
else
  echo "unknown case $group"
  exit 1
fi

summary
