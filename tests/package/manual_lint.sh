#!/usr/bin/env bash
# The manual page formats without a single warning, by groff at its strictest and, where it is
# installed, by mandoc's checker. Usage: manual_lint.sh PAGE. Exit status 77: no groff to check with.
set -u
page=$1
command -v groff > /dev/null || { echo "skipped: groff is not installed (Debian: groff-base)"; exit 77; }
warnings=$(groff -ww -man -z "$page" 2>&1) || { echo "groff failed: $warnings"; exit 1; }
[ -z "$warnings" ] || { echo "groff: $warnings"; exit 1; }
if command -v mandoc > /dev/null; then
  mandoc -T lint -W all "$page" || exit 1
fi
echo "clean"
