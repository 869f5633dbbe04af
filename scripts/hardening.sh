#!/usr/bin/env bash
# Hardening stage of the test command, after the release and sanitizer
# suites have passed:
#   (a) the libFuzzer targets, built with clang, each run for a bounded time
#       (30 s, 12 s on machines with 2 cores or fewer);
#   (b) Valgrind memcheck over the library and hardening tests of the
#       release build;
#   (c) cppcheck over every source with the checks chosen below;
#   (d) the figures: executions per fuzz target, faults injected, operations
#       soaked.
# Environment: CORVATH_RELEASE_BUILD (default build), CORVATH_FUZZ_SECONDS,
# CORVATH_HARDENING_SKIP (words among fuzz, memcheck, cppcheck),
# CORVATH_SKIPPED_FILE (a file that gets one line per part or program
# skipped, with the reason, for the test command's closing report),
# CORVATH_PART_TIMES_FILE (one "PART SECONDS" line per part that ran).
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc)
release=${CORVATH_RELEASE_BUILD:-build}
fuzz_build=build-fuzz
fuzz_seconds=${CORVATH_FUZZ_SECONDS:-$([ "$jobs" -le 2 ] && echo 12 || echo 30)}
skip=" ${CORVATH_HARDENING_SKIP:-} "
figures=$(mktemp -d)
trap 'rm -rf "$figures"' EXIT
failures=()
began=$(date +%s)

step() { printf '\n--- %s ---\n' "$*"; }
# A part or program left out: said here and noted for the closing report.
note_skip() {  # WHAT REASON
  echo "SKIP: $1: $2"
  if [ -n "${CORVATH_SKIPPED_FILE:-}" ]; then echo "[hardening] $1: $2" >>"$CORVATH_SKIPPED_FILE"; fi
}
export -f note_skip
wants() {
  [[ "$skip" != *" $1 "* ]] && return 0
  note_skip "$1" "left out by CORVATH_HARDENING_SKIP"
  return 1
}
part_began=$SECONDS
took() {  # PART: the seconds since part_began, noted for the closing report
  local seconds=$((SECONDS - part_began))
  if [ -n "${CORVATH_PART_TIMES_FILE:-}" ]; then echo "$1 $seconds" >>"$CORVATH_PART_TIMES_FILE"; fi
  echo "$seconds s"
}

# --- (a) fuzzing ---------------------------------------------------------
fuzz_status="skipped"
if wants fuzz; then
  part_began=$SECONDS
  step "fuzz targets (${fuzz_seconds} s each)"
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  if command -v clang++ >/dev/null 2>&1 && command -v clang >/dev/null 2>&1 &&
     clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
    if CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCORVATH_SANITIZE=ON -DCORVATH_BUILD_FUZZ=ON -DCORVATH_BUILD_TESTS=OFF -DCORVATH_BUILD_BENCH=OFF \
         >"$figures/fuzz-configure.log" 2>&1 &&
       cmake --build "$fuzz_build" --target fuzz_all -j "$jobs" >"$figures/fuzz-build.log" 2>&1; then
      if "$root/fuzz/run_fuzzers.sh" "$fuzz_build" "$fuzz_seconds" "$figures/fuzz.txt"; then
        fuzz_status="clean"
      else
        fuzz_status="FINDINGS"
        failures+=("fuzzing found faults (artifacts under $fuzz_build/fuzz-work/)")
      fi
    else
      cat "$figures/fuzz-configure.log" "$figures/fuzz-build.log" 2>/dev/null | tail -n 30
      fuzz_status="BUILD FAILED"
      failures+=("the fuzz targets did not build")
    fi
  else
    note_skip fuzz "clang++ with libFuzzer is not available (Debian: clang libclang-rt-14-dev)"
  fi
  rm -rf "$probe"
  fuzz_status+=" ($(took fuzzing))"
fi

# --- (b) memcheck --------------------------------------------------------
memcheck_status="skipped"
if wants memcheck; then
  part_began=$SECONDS
  step "valgrind memcheck over the release build's library tests"
  if ! command -v valgrind >/dev/null 2>&1; then
    note_skip memcheck "valgrind is not installed (Debian: valgrind)"
  elif [ ! -d "$release/tests" ]; then
    echo "memcheck: no release build at $release (run scripts/test.sh, or set CORVATH_RELEASE_BUILD)"
    memcheck_status="NO BUILD"
    failures+=("memcheck had no release build to check")
  else
    # The demo and pathbench tests are left out (their own programs, the
    # system's graphics libraries); the soak runs a shorter course, since
    # memcheck costs some 40 times the native speed.
    mapfile -t programs < <(find "$release/tests" -type f -executable \( -name '*_test' -o -name 'replay_fuzz_*' \) \
      -not -path '*/demo*' -not -path '*/pathbench/*' -not -path '*/abi/*' | sort)
    run_one() {
      local program=$1 out=$2 name
      name=$(basename "$program")
      local args=()
      case $name in
        replay_fuzz_*)
          local target=${name#replay_}
          for d in fuzz/regressions/$target fuzz/corpus/$target; do [ -d "$d" ] && args+=("$d"); done ;;
        # These make malloc fail by means that memcheck's own allocator
        # overrides: their own malloc in front of the C library's, and a
        # data-size limit (RLIMIT_DATA) that memcheck's heap ignores.
        jps_list_fault_test)
          note_skip "memcheck of $name" "it replaces malloc itself, as memcheck does"
          return 0 ;;
        astar_faults_test) args+=(--gtest_filter=-AstarAllocationFailure.PathListCannotGrow) ;;
      esac
      if CORVATH_SOAK_OPERATIONS=5000 valgrind -q --error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite,indirect \
           "$program" "${args[@]}" >"$out/$name.out" 2>"$out/$name.err"; then
        echo "ok   $name"
      else
        echo "FAIL $name (exit $?)"
        tail -n 40 "$out/$name.err" | sed 's/^/    /'
        return 1
      fi
    }
    export -f run_one
    mkdir -p "$figures/memcheck"
    if printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$1" "$2"' _ {} "$figures/memcheck"; then
      memcheck_status="clean (${#programs[@]} programs)"
    else
      memcheck_status="ERRORS"
      failures+=("valgrind memcheck reported errors")
    fi
  fi
  memcheck_status+=" ($(took memcheck))"
fi

# --- (c) static analysis -------------------------------------------------
cppcheck_status="skipped"
if wants cppcheck; then
  part_began=$SECONDS
  step "cppcheck"
  if ! command -v cppcheck >/dev/null 2>&1; then
    note_skip cppcheck "cppcheck is not installed (Debian: cppcheck)"
  else
    # Checks: warning (likely bugs), performance and portability, over the
    # libraries, the demo, tools, benchmarks, fuzz targets, tests and their
    # support. Style
    # opinions are left to review; .cppcheck-suppressions lists the
    # findings judged harmless, each with its reason.
    if cppcheck -q --std=c++20 --enable=warning,performance,portability --library=googletest --inline-suppr \
         --suppressions-list=.cppcheck-suppressions --error-exitcode=1 -j "$jobs" -I . \
         pathfinding grid heap node_table memory_pool message_box common demo tools bench fuzz tests test_support; then
      cppcheck_status="clean"
      echo "cppcheck: no findings"
    else
      cppcheck_status="FINDINGS"
      failures+=("cppcheck reported findings")
    fi
  fi
  cppcheck_status+=" ($(took cppcheck))"
fi

# --- (d) figures ---------------------------------------------------------
step "figures"
if [ -s "$figures/fuzz.txt" ]; then
  total=0
  while read -r name execs status; do
    printf '  %-18s %12s executions (%s)\n' "$name" "$execs" "$status"
    total=$((total + execs))
  done <"$figures/fuzz.txt"
  printf '  %-18s %12s inputs tried\n' "all targets" "$total"
fi
echo "  fuzzing:  $fuzz_status"
# The two hardening tests print their own counts; take them from the
# release build (a full run, not memcheck's short soak).
for program in "$release/tests/hardening/fault_injection_test" "$release/tests/hardening/soak_test"; do
  if [ -x "$program" ]; then
    line=$("$program" 2>/dev/null | grep -E '^(fault injection|soak):' | tail -n 1)
    [ -n "$line" ] && echo "  $line"
  fi
done
echo "  memcheck: $memcheck_status"
echo "  cppcheck: $cppcheck_status"
echo "  hardening stage: $(( $(date +%s) - began )) s"

if [ ${#failures[@]} -gt 0 ]; then
  printf '\nhardening FAILED:\n'
  printf '  - %s\n' "${failures[@]}"
  exit 1
fi
echo "hardening passed"
