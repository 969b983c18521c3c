# Sourced by the end-to-end scripts that run kelm in parallel. Under root, with setpriv, they run
# kelm and budget_probe as a user id of their own that no account has, so that no other test
# suite of the same user on the machine shares their thread budget; anyone else runs them as
# themselves, taking turns with the other tests through the CTest resource lock. Sets:
#   budget_user              the user id of the runs
#   as_budget_user           the words to put before a command to run it as that user
#   remove_budget_user_sets  removes that user's sets when it is a user of our own
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  budget_user=$((70000 + $$ % 20000))
  as_budget_user=(setpriv --reuid="$budget_user" --regid="$budget_user" --clear-groups)
  remove_budget_user_sets() {
    ipcs -s | awk -v user="$budget_user" '$3 == user { print $2 }' | xargs -r -n 1 ipcrm -s
  }
else
  budget_user=$(id -u)
  as_budget_user=()
  remove_budget_user_sets() { :; }
fi
