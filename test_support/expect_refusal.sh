#!/usr/bin/env bash
# Usage: expect_refusal.sh STATUS TEXT COMMAND [ARG...]
# Passes when COMMAND exits with STATUS and its error output holds TEXT.
# EXPECT_STDOUT: texts, separated by '|', that the standard output must
# hold; EXPECT_NO_STDOUT=1: it must be empty (the program refused at once).
set -u
status=$1 text=$2
shift 2
out_file=$(mktemp)
trap 'rm -f "$out_file"' EXIT
err=$("$@" 2>&1 >"$out_file")
rc=$?
out=$(cat "$out_file")
printf '%s\n' "$err"
[[ -n "$out" ]] && printf 'stdout:\n%s\n' "$out"
[[ $rc == "$status" ]] || { echo "FAIL: exit status $rc, expected $status"; exit 1; }
[[ $err == *"$text"* ]] || { echo "FAIL: the error output does not say: $text"; exit 1; }
if [[ "${EXPECT_NO_STDOUT:-0}" == 1 && -n "$out" ]]; then
  echo "FAIL: the program wrote to its standard output before refusing"
  exit 1
fi
if [[ -n "${EXPECT_STDOUT:-}" ]]; then
  IFS='|' read -r -a wanted <<<"$EXPECT_STDOUT"
  for want in "${wanted[@]}"; do
    [[ $out == *"$want"* ]] || { echo "FAIL: the standard output does not say: $want"; exit 1; }
  done
fi
echo "PASS"
