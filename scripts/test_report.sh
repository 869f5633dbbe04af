# Bookkeeping of the test command (sourced by scripts/test.sh): the time of
# each stage and the tests that were skipped, with their reasons, printed
# at the end so that a user sees where the minutes went and what was not
# checked.
#   report_stage NAME          a stage begins; the one before it ends
#   report_part NAME SECONDS   a part of the stage that just ended, shown
#                              under it (not added to the total again)
#   report_skipped LABEL FILE  notes the skipped tests of a ctest JUnit file
#   report_print               the closing lines
report_names=()
report_seconds=()
report_counted=()
report_skips=()
report_current=""
report_began=0

report_close_stage() {
  [[ -n "$report_current" ]] || return 0
  report_names+=("$report_current")
  report_seconds+=($(($(date +%s) - report_began)))
  report_counted+=(1)
  report_current=""
}

report_part() {
  report_close_stage
  report_names+=("  $1")
  report_seconds+=("$2")
  report_counted+=(0)
}

report_stage() {
  report_close_stage
  report_current=$1
  report_began=$(date +%s)
}

# One "NAME: REASON" line per skipped test of a JUnit file that ctest wrote
# (--output-junit). The reason is what the test printed: the line after
# GoogleTest's "Skipped", or a "SKIP: ..." or "...skipped: ..." line.
skipped_tests_of() {
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    function finish() {
      if (skipped) print name ": " (reason != "" ? reason : "no reason given (" why ")")
      name = ""; skipped = 0; reason = ""; why = ""; in_out = 0; after_gtest = 0
    }
    /<testcase / {
      finish()
      if (match($0, /name="[^"]*"/)) name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
      next
    }
    /<skipped / {
      skipped = 1
      if (match($0, /message="[^"]*"/)) why = unescape(substr($0, RSTART + 9, RLENGTH - 10))
      next
    }
    /<\/testcase>/ { finish(); next }
    {
      line = $0
      if (sub(/.*<system-out>/, "", line)) in_out = 1
      if (!in_out) next
      if (sub(/<\/system-out>.*/, "", line)) in_out = 0
      line = unescape(line)
      if (reason != "") next
      if (after_gtest && line != "") { reason = line; next }
      if (line ~ /: Skipped$/) { after_gtest = 1; next }
      if (line ~ /^SKIP: /) { reason = substr(line, 7); next }
      if (match(line, /skipped: /)) reason = substr(line, RSTART + 9)
    }
    END { finish() }
  ' "$1"
}

report_skipped() {
  local label=$1 file=$2 line
  [[ -f "$file" ]] || return 0
  while IFS= read -r line; do
    report_skips+=("[$label] $line")
  done < <(skipped_tests_of "$file")
}

report_print() {
  report_close_stage
  local i total=0
  echo
  echo "time per stage:"
  for i in "${!report_names[@]}"; do
    printf '  %-40s %5d s\n' "${report_names[$i]}" "${report_seconds[$i]}"
    if ((report_counted[i])); then total=$((total + report_seconds[i])); fi
  done
  printf '  %-40s %5d s\n' "all" "$total"
  if [[ ${#report_skips[@]} -eq 0 ]]; then
    echo "skipped tests: none"
  else
    echo "skipped tests (${#report_skips[@]}):"
    printf '  %s\n' "${report_skips[@]}"
  fi
}
