# Sourced by the end-to-end scripts that run kelm. Every kelm and budget_probe they run counts
# under a thread budget of the script's own, KELM_TEST_BUDGET (exported here), so that neither the
# user's real runs nor the other test scripts share it; remove_budget_user_sets removes it at
# exit, through the probe that the suite names in KELM_BUDGET_PROBE. Under root, with setpriv,
# the runs are also made as a user id of their own that no account has (as_budget_user), for the
# cases that need a user whom file modes bind. Sets:
#   budget_name              the name of the script's budget
#   budget_user              the user id of the runs
#   as_budget_user           the words to put before a command to run it as that user
#   remove_budget_user_sets  removes the sets that the runs made
export KELM_TEST_BUDGET=kelmthreads-test-$$
budget_name=$KELM_TEST_BUDGET
# The runs made as the script's own user as well as those made as budget_user.
remove_budget_user_sets() {
  if [ -n "${KELM_BUDGET_PROBE:-}" ]; then
    "$KELM_BUDGET_PROBE" remove "$budget_name"
  else
    echo "note: KELM_BUDGET_PROBE is not set: the budget $budget_name may be left"
  fi
  [ "$budget_user" = "$(id -u)" ] ||
    ipcs -s | awk -v user="$budget_user" '$3 == user { print $2 }' | xargs -r -n 1 ipcrm -s
}
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  budget_user=$((70000 + $$ % 20000))
  as_budget_user=(setpriv --reuid="$budget_user" --regid="$budget_user" --clear-groups)
else
  budget_user=$(id -u)
  as_budget_user=()
fi
