# Sourced by the end-to-end scripts: their work directory, what they undo at exit, and the count
# of their cases. Sets:
#   work                      a directory of the script's own
#   pids                      background processes of the script, killed at exit
#   cleanup                   kills pids, waits for every child and removes work; the trap on
#                             EXIT, which a script that has more to undo replaces by its own
#                             ending with cleanup
#   fail WHAT...              one failure within the case being counted
#   check WHAT GOT EXPECTED   one case: GOT must be EXPECTED
#   fail_case WHAT...         one case, failed
#   summary                   prints the cases passed and failed; false when any failed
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
cases=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {
  cases=$((cases + 1))
  [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"
}
fail_case() {
  cases=$((cases + 1))
  fail "$@"
}
summary() {
  echo "$((cases - failures)) passed, $failures failed"
  [ "$failures" -eq 0 ]
}
until_true() {
  local tries=$(($1 * 10))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
