#!/usr/bin/env bash
# Usage: xvfb_lock_test.sh XVFB_SESSION_SH
# The real-window tests take a lock while they start their X server; it
# must live in the build folder (CORVATH_XVFB_LOCK), or in the test's own
# work folder when run by hand, and never be left in the system's
# temporary folder. Exits 77 when Xvfb is missing.
set -u
session=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && command -v flock >/dev/null ||
  { echo "SKIP: Xvfb, xwininfo or flock not installed (Debian: xvfb x11-utils)"; exit 77; }

# A session that starts its server and ends, with the temporary folder
# pointed at an empty one.
run_session() {
  TMPDIR=$tmp bash -c 'source "$1"; start_xvfb; echo "started on $DISPLAY"' _ "$session"
}
run_session || { echo "FAIL: the session did not start"; exit 1; }
left=$(ls -A "$tmp")
[[ -z "$left" ]] || { echo "FAIL: left in the temporary folder: $left"; exit 1; }
if [[ -n "${CORVATH_XVFB_LOCK:-}" ]]; then
  [[ -e "$CORVATH_XVFB_LOCK" ]] || { echo "FAIL: no lock at $CORVATH_XVFB_LOCK"; exit 1; }
fi
# By hand, without the build's lock.
(unset CORVATH_XVFB_LOCK; run_session) || { echo "FAIL: the session did not start by hand"; exit 1; }
left=$(ls -A "$tmp")
[[ -z "$left" ]] || { echo "FAIL: left in the temporary folder by hand: $left"; exit 1; }
echo PASS
