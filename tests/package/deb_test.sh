#!/usr/bin/env bash
# Installs the Debian package, runs the installed kelm and reads its manual, then removes it again.
# Usage: deb_test.sh PACKAGE.deb DATA_DIR. Needs root (dpkg); the machine must not have kelm yet.
set -eu
deb=$1
data=$2
fail() {
  echo "FAIL: $*"
  exit 1
}

dpkg -i "$deb"
trap 'dpkg -r kelm > /dev/null 2>&1' EXIT
[ "$(command -v kelm)" = /usr/bin/kelm ] || fail "kelm is not on the path as /usr/bin/kelm"
kelm -displayinput | cmp -s - "$data/piece_set.txt" || fail "installed kelm -displayinput differs"
page=$(man -w kelm) || fail "man finds no page for kelm"
[ "$page" = /usr/share/man/man1/kelm.1.gz ] || fail "man found $page"
warnings=$(MANWIDTH=80 man --warnings kelm 2>&1 > /dev/null) || fail "man kelm failed"
[ -z "$warnings" ] || fail "man kelm warned: $warnings"
MANWIDTH=80 man kelm 2> /dev/null | grep -q '^EXIT STATUS' || fail "man kelm does not show the page"

dpkg -r kelm
trap - EXIT
[ ! -e /usr/bin/kelm ] && [ ! -e "$page" ] || fail "dpkg -r left files behind"
dpkg -s kelm > /dev/null 2>&1 && fail "kelm is still registered after dpkg -r"
echo "the package installs, runs, shows its manual and is removed cleanly"
