# shellcheck shell=bash
# Sourced by count.sh and memory.sh: finds or builds one of this folder's
# programs.
#
#   probe_program NAME BUILD-DIR            the program CMake built in BUILD-DIR
#   probe_program NAME --tree SRC --libs BUILD-DIR
#                                           NAME.cpp of this folder built with
#                                           g++ against SRC's headers and the
#                                           shared libraries in BUILD-DIR (a
#                                           CMake build of SRC), into a
#                                           temporary folder
#
# Sets PROBE to the program's path and PROBE_FROM to a line saying which
# (both read by the caller).
# The g++ flags are those that the tree's CMake Release build gives its own
# programs, so that the probe's few instructions around each counted call
# are the same whichever way it was built.

probe_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

probe_fail() {
  echo "$(basename "$0"): $*" >&2
  exit 2
}

# "SRC-DIR at commit C", with a word on uncommitted changes, where SRC-DIR
# is a git work tree.
probe_tree_label() {
  local commit
  commit=$(git -C "$1" rev-parse --short HEAD 2>/dev/null) || { echo "$1"; return; }
  if [[ -n $(git -C "$1" status --porcelain --untracked-files=no 2>/dev/null) ]]; then
    echo "$1 at commit $commit with uncommitted changes"
  else
    echo "$1 at commit $commit"
  fi
}

probe_program() {
  local name=$1
  shift
  if [[ $# -eq 1 ]]; then
    local build
    build=$(cd "$1" 2>/dev/null && pwd) || probe_fail "no build folder '$1'"
    PROBE="$build/bench/instructions/$name"
    [[ -x $PROBE ]] || probe_fail "no $PROBE: build it first (cmake --build $build --target $name)"
    local source
    source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
    # shellcheck disable=SC2034  # read by the caller
    PROBE_FROM="$PROBE (CMake build${source:+ of $(probe_tree_label "$source")})"
    return
  fi
  [[ $# -eq 4 && $1 == --tree && $3 == --libs ]] || probe_fail "give BUILD-DIR, or --tree SRC-DIR --libs BUILD-DIR"
  local tree libs
  tree=$(cd "$2" 2>/dev/null && pwd) || probe_fail "no source tree '$2'"
  libs=$(cd "$4" 2>/dev/null && pwd) || probe_fail "no build folder '$4'"
  local header
  for header in pathfinding/pathfinding_exports.h grid/corvath_grid.h; do
    [[ -f $tree/$header ]] || probe_fail "$tree has no $header"
  done
  local link=(-L"$libs/grid" "-Wl,-rpath,$libs/grid" -lcorvath_grid)
  [[ -f $libs/grid/libcorvath_grid.so ]] || probe_fail "$libs has no grid/libcorvath_grid.so: build it first"
  if [[ $name == instruction_probe ]]; then
    [[ -f $libs/pathfinding/libcorvath.so ]] || probe_fail "$libs has no pathfinding/libcorvath.so: build it first"
    link=(-L"$libs/pathfinding" "-Wl,-rpath,$libs/pathfinding" -lcorvath "${link[@]}")
  fi
  probe_temp=$(mktemp -d)
  trap 'rm -rf "$probe_temp"' EXIT
  PROBE="$probe_temp/$name"
  g++ -std=c++20 -O3 -DNDEBUG -fPIE -fvisibility=hidden -fvisibility-inlines-hidden -Wall -Wextra -Werror \
    -Wnon-virtual-dtor -Wno-restrict -fno-plt -I"$tree" "$probe_here/$name.cpp" -o "$PROBE" \
    "${link[@]}" || probe_fail "could not build $name against $tree and $libs"
  # shellcheck disable=SC2034  # read by the caller
  PROBE_FROM="$name.cpp built with g++ against the headers of $(probe_tree_label "$tree") and the libraries of $libs"
}
