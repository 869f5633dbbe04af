#!/usr/bin/env bash
# Instruction counts of the four searches on four benchmark maps, under
# callgrind, as a markdown table: map, search, instructions (callgrind's
# "Collected" total of the second pass over the problems, see
# instruction_probe.cpp), checksum of the path lengths.
#
#   count.sh [options] BUILD-DIR MAP-DIR
#   count.sh [options] --tree SRC-DIR --libs BUILD-DIR MAP-DIR
#
# The first form runs the instruction_probe that CMake built in BUILD-DIR;
# the second builds instruction_probe.cpp with g++ against SRC-DIR's public
# headers and the shared libraries of BUILD-DIR (a build of SRC-DIR), so
# that an older tree is measured with the same probe. MAP-DIR holds
# NAME.map and NAME.map.scen for arena2, 8room_000, maze512-1-0 and
# random512-40-0.
#
# Options:
#   --lines N   the last N lines of each .scen (the longest problems);
#               default 200; 0: every line
#   --jobs N    valgrind runs at once; default: the number of cores. The
#               counts do not depend on it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=probe_build.sh
source "$here/probe_build.sh"

lines=200
jobs=$(nproc)
positional=()
build_args=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --lines) [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || probe_fail "--lines needs a whole number"; lines=$2; shift 2 ;;
    --jobs) [[ $# -ge 2 && $2 =~ ^[1-9][0-9]*$ ]] || probe_fail "--jobs needs a positive number"; jobs=$2; shift 2 ;;
    --tree | --libs) [[ $# -ge 2 ]] || probe_fail "$1 needs a folder"; build_args+=("$1" "$2"); shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) probe_fail "unknown option '$1'" ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [[ ${#build_args[@]} -gt 0 ]]; then
  [[ ${#positional[@]} -eq 1 ]] || probe_fail "usage: count.sh [options] --tree SRC-DIR --libs BUILD-DIR MAP-DIR"
  map_dir=${positional[0]}
else
  [[ ${#positional[@]} -eq 2 ]] || probe_fail "usage: count.sh [options] BUILD-DIR MAP-DIR"
  build_args=("${positional[0]}")
  map_dir=${positional[1]}
fi
command -v valgrind >/dev/null || probe_fail "valgrind is not installed (scripts/install-deps.sh test)"

maps=(arena2 8room_000 maze512-1-0 random512-40-0)
searches=(jps astar shortest-pass shortest-nocut)
for map in "${maps[@]}"; do
  for file in "$map_dir/$map.map" "$map_dir/$map.map.scen"; do
    [[ -f $file ]] || probe_fail "no $file"
  done
done

probe_program instruction_probe "${build_args[@]}"

select=()
[[ $lines -gt 0 ]] && select=(--last "$lines")
out=$(mktemp -d)
# Removes the probe's temporary folder too, if it made one.
trap 'rm -rf "$out" "${probe_temp:-}"' EXIT

# Address space randomisation off: the A* heap's work depends a little on
# where its nodes land (two counts 0.003 % apart on 8room_000, seen in about
# one run in eight), and the same layout every run makes the counts repeat.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
else
  echo "count.sh: setarch -R is not available: the A* counts may vary a little between runs" >&2
fi

run_one() {
  local map=$1 search=$2 stem="$out/$1.$2" rc=0
  "${norandom[@]}" valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --callgrind-out-file=/dev/null \
    "$PROBE" --search "$search" "${select[@]}" "$map_dir/$map.map" "$map_dir/$map.map.scen" \
    >"$stem.out" 2>"$stem.err" || rc=$?
  echo $rc >"$stem.rc"
}

started=$(date +%s)
running=0
for map in "${maps[@]}"; do
  for search in "${searches[@]}"; do
    if [[ $running -ge $jobs ]]; then
      wait -n || true
      running=$((running - 1))
    fi
    run_one "$map" "$search" &
    running=$((running + 1))
  done
done
wait

echo "Instructions (callgrind, Ir) of the second pass over the problems;" \
  "$( [[ $lines -gt 0 ]] && echo "the last $lines lines of each .scen" || echo "every .scen line")."
echo "Probe: $PROBE_FROM. $(valgrind --version)${norandom[*]:+, under ${norandom[*]}}."
echo
echo "| map | search | problems | instructions | checksum | paths found | total length |"
echo "|---|---|---:|---:|---|---:|---:|"
failed=0
notes=()
for map in "${maps[@]}"; do
  for search in "${searches[@]}"; do
    stem="$out/$map.$search"
    if [[ $(cat "$stem.rc") != 0 ]]; then
      echo "count.sh: $map $search failed:" >&2
      cat "$stem.err" >&2
      failed=1
      continue
    fi
    collected=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p' "$stem.err")
    problems=$(sed -n 's/.*, \([0-9]*\) problems (.*/\1/p' "$stem.out")
    checksum=$(sed -n 's/^checksum \([0-9a-f]*\)$/\1/p' "$stem.out")
    found=$(sed -n 's/^paths \([0-9]*\) of .*/\1/p' "$stem.out")
    total=$(sed -n 's/.*total length \([0-9.]*\)$/\1/p' "$stem.out")
    off=$(sed -n 's/^\([0-9]*\) of [0-9]* not of .*/\1/p' "$stem.out")
    [[ -n $off && $off != 0 ]] && notes+=("$map $search: $off paths not of the .scen's optimal length")
    echo "| $map | $search | $problems | $collected | $checksum | $found | $total |"
  done
done
echo
for note in "${notes[@]}"; do echo "Note: $note."; done
echo "($(($(date +%s) - started)) s under valgrind, $jobs at once.)"
exit $failed
