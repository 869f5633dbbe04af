#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a bounded time, starting from
# the committed seeds and kept findings, and fails on any finding (crash,
# sanitizer report, leak, timeout, memory blow-up).
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET [FIGURES_FILE]
# Each target's working corpus and artifacts live in BUILD_DIR/fuzz-work/;
# FIGURES_FILE gets one line per target: "<target> <executions> <status>".
set -uo pipefail
build=${1:?build dir}
seconds=${2:?seconds per target}
figures=${3:-/dev/null}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

mapfile -t targets < <(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "run_fuzzers: no fuzz targets under $build/fuzz" >&2
  exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
: >"$figures"
failed=0
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  work="$build/fuzz-work/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  dirs=("$work/corpus")
  for d in "$here/corpus/$name" "$here/regressions/$name"; do
    [ -d "$d" ] && dirs+=("$d")
  done
  log="$work/last-run.log"
  # -timeout: one input taking this long is a hang; -rss_limit_mb: what a
  # 2-core CI machine can spare. The loader's inputs may be whole images.
  # The loader refuses images over 2^26 pixels, so no honest input needs
  # a single allocation of 512 MB.
  limits=(-max_len=4096)
  [ "$name" = fuzz_maze_loader ] && limits=(-max_len=65536 -malloc_limit_mb=512)
  "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 "${limits[@]}" \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${dirs[@]}" >"$log" 2>&1
  rc=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  execs=${execs:-0}
  if [ $rc -eq 0 ]; then
    status=clean
    printf '%-18s %10s executions in %ss: clean\n' "$name" "$execs" "$seconds"
  else
    status=FINDING
    failed=1
    printf '%-18s %10s executions: FINDING (exit %s)\n' "$name" "$execs" "$rc"
    grep -E 'ERROR:|SUMMARY:|runtime error|check failed|Test unit written|^    #[0-9]' "$log" | head -n 25 | sed 's/^/    /'
    echo "    full log: $log"
  fi
  echo "$name $execs $status" >>"$figures"
done
exit $failed
