#!/usr/bin/env bash
# Usage: report_test.sh TEST_REPORT_SH CMAKE CTEST WORK_DIR
# Runs a small CTest project whose tests pass, skip with a reason (by exit
# code and by GoogleTest's marker) and skip without one, then checks that
# the test command's closing report lists each skipped test with its reason
# and every stage with its time.
set -eu
helper=$1 cmake=$2 ctest=$3 work=$4
rm -rf "$work"
mkdir -p "$work/src"
cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(report_fixture NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME no_maps COMMAND sh -c "echo 'pathbench: skipped: ../shared/benchmarks/a.map does not exist'; exit 77")
add_test(NAME no_x COMMAND sh -c "echo 'SKIP: xdotool not installed <Debian: xdotool>'; exit 77")
add_test(NAME silent COMMAND sh -c "exit 77")
set_tests_properties(no_maps no_x silent PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME Maps.ReadWhenPresent COMMAND sh -c "echo 'x_test.cpp:152: Skipped'; echo 'no benchmark maps at /nowhere'; echo '[  SKIPPED ] Maps.ReadWhenPresent (0 ms)'")
set_tests_properties(Maps.ReadWhenPresent PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
CMAKE
"$cmake" -S "$work/src" -B "$work/build" >/dev/null
"$ctest" --test-dir "$work/build" --output-junit results.xml >/dev/null 2>&1

# shellcheck source=/dev/null
source "$helper"
report_stage "release tests"
report_skipped release "$work/build/results.xml"
report_stage "sanitizer tests"
report_skipped sanitizer "$work/build/no-such-file.xml"
report_stage "hardening"
sleep 1
report_part fuzzing 120
out=$(report_print)
printf '%s\n' "$out"

fail() { echo "FAIL: $*"; exit 1; }
for want in \
  "skipped tests (4):" \
  "[release] no_maps: ../shared/benchmarks/a.map does not exist" \
  "[release] no_x: xdotool not installed <Debian: xdotool>" \
  "[release] silent: no reason given (SKIP_RETURN_CODE=77)" \
  "[release] Maps.ReadWhenPresent: no benchmark maps at /nowhere"; do
  [[ $out == *"$want"* ]] || fail "the report does not say: $want"
done
[[ $out != *passes* ]] || fail "a test that ran is listed as skipped"
grep -Eq '^  release tests +[0-9]+ s$' <<<"$out" || fail "no time for the release tests"
grep -Eq '^  sanitizer tests +[0-9]+ s$' <<<"$out" || fail "no time for the sanitizer tests"
grep -Eq '^    fuzzing +120 s$' <<<"$out" || fail "no time for the hardening part"
total=$(awk '$1 == "all" { print $2 }' <<<"$out")
[[ -n "$total" && "$total" -lt 100 ]] || fail "the total counts a part twice: $total s"
echo PASS
