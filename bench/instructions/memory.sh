#!/usr/bin/env bash
# The heap that grids and search memories hold, as markdown tables (see
# grid_memory.cpp).
#
#   memory.sh BUILD-DIR [grid_memory options]
#   memory.sh --tree SRC-DIR --libs BUILD-DIR [grid_memory options]
#
# The first form runs the grid_memory that CMake built in BUILD-DIR; the
# second builds grid_memory.cpp with g++ against SRC-DIR's public headers
# and the shared libraries of BUILD-DIR (a build of SRC-DIR).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=probe_build.sh
source "$here/probe_build.sh"

if [[ ${1:-} == --tree ]]; then
  [[ $# -ge 4 ]] || probe_fail "usage: memory.sh --tree SRC-DIR --libs BUILD-DIR [grid_memory options]"
  probe_program grid_memory "$1" "$2" "$3" "$4"
  shift 4
else
  [[ $# -ge 1 ]] || probe_fail "usage: memory.sh BUILD-DIR [grid_memory options]"
  probe_program grid_memory "$1"
  shift
fi
echo "Program: $PROBE_FROM."
echo
"$PROBE" "$@"
