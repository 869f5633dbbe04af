#!/usr/bin/env bash
# Usage: expect_refusal.sh STATUS TEXT COMMAND [ARG...]
# Passes when COMMAND exits with STATUS and its error output holds TEXT.
set -u
status=$1 text=$2
shift 2
err=$("$@" 2>&1 >/dev/null)
rc=$?
printf '%s\n' "$err"
[[ $rc == "$status" ]] || { echo "FAIL: exit status $rc, expected $status"; exit 1; }
[[ $err == *"$text"* ]] || { echo "FAIL: the error output does not say: $text"; exit 1; }
echo "PASS"
