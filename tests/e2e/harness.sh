# Sourced by the end-to-end scripts: their work directory, what they undo at exit, and their
# failures (ctest counts the cases: one test per script and group). Sets:
#   work                      a directory of the script's own
#   pids                      background processes of the script, killed at exit
#   cleanup                   kills pids, waits for every child and removes work; the trap on
#                             EXIT, which a script that has more to undo replaces by its own
#                             ending with cleanup
#   fail WHAT...              one failure, said on a line of its own
#   check WHAT GOT EXPECTED   GOT must be EXPECTED
#   summary                   says whether anything failed; false when it did
#   until_true SECONDS CMD... polls CMD every tenth of a second until it succeeds, for at most
#                             SECONDS; false when it never did
work=$(mktemp -d)
pids=()
cleanup() {
  cd /
  kill -9 "${pids[@]}" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}
summary() {
  if [ "$failures" -eq 0 ]; then echo "no failures"; else echo "$failures failures"; fi
  [ "$failures" -eq 0 ]
}
until_true() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
