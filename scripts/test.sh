#!/usr/bin/env bash
# The test command: installs what a fresh Debian machine lacks, builds
# everything (the browser playground too), runs the whole suite, then
# builds and runs it again under AddressSanitizer +
# UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, then the hardening stage; the Python package's tests run
# after the release tests. Its closing lines give each
# stage's time and list every skipped test with its reason.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/install-deps.sh" build test web python

# Stage times and skipped tests, printed at the end, also when a stage fails.
source "$root/scripts/test_report.sh"
export CORVATH_SKIPPED_FILE=$root/build/hardening-skipped.txt CORVATH_PART_TIMES_FILE=$root/build/hardening-times.txt
trap report_print EXIT
step() {
  report_stage "$*"
  printf '\n=== %s ===\n' "$*"
}

step "format check"
if command -v clang-format >/dev/null; then
  mapfile -t sources < <(git ls-files '*.c' '*.cpp' '*.h' '*.hpp')
  clang-format --dry-run --Werror "${sources[@]}"
fi

step "release build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"

step "release tests"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600 --output-junit ctest-results.xml
report_skipped release build/ctest-results.xml

# The Python package, built by its own CMake build of the grid library and
# installed into a virtual environment of Debian's interpreter under build/.
step "python package"
python_status=0
python/test_package.sh "$root/build/python-venv" | tee build/python-package.log || python_status=$?
if [[ $python_status -eq 77 ]]; then
  report_skips+=("[python package] corvath (python/tests): $(sed -n 's/^SKIP: //p' build/python-package.log)")
elif [[ $python_status -ne 0 ]]; then
  exit "$python_status"
fi

step "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVATH_SANITIZE=ON \
  -DCORVATH_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"

step "sanitizer tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 --output-junit ctest-results.xml
report_skipped sanitizer build-asan/ctest-results.xml

# Only the tests that run threads, so that this stays short on two cores.
step "thread sanitizer build (threaded tests)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVATH_SANITIZE_THREAD=ON \
  -DCORVATH_BUILD_BENCH=OFF -DCORVATH_BUILD_DEMO=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target threaded_tests

step "thread sanitizer tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 -L threads --output-junit ctest-results.xml
report_skipped "thread sanitizer" build-tsan/ctest-results.xml

if [ -x "$root/scripts/hardening.sh" ]; then
  step "fuzzing, memcheck and static analysis"
  rm -f "$CORVATH_SKIPPED_FILE" "$CORVATH_PART_TIMES_FILE"
  "$root/scripts/hardening.sh"
  report_close_stage
  if [ -f "$CORVATH_PART_TIMES_FILE" ]; then
    while read -r part seconds; do report_part "$part" "$seconds"; done <"$CORVATH_PART_TIMES_FILE"
  fi
  if [ -f "$CORVATH_SKIPPED_FILE" ]; then
    mapfile -t -O "${#report_skips[@]}" report_skips <"$CORVATH_SKIPPED_FILE"
  fi
fi

trap - EXIT
report_print
echo
echo "all tests passed"
