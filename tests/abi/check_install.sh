#!/usr/bin/env bash
# Usage: check_install.sh CMAKE BUILD_DIR CONSUMER_SRC WORK_DIR CC CXX
# Installs the toolkit from BUILD_DIR into a fresh prefix, builds and runs
# small programs against it through find_package(corvath) and through
# pkg-config (the eleven area exports from C; the grid API from C and from C++),
# and runs the installed tools. Nothing runs with a loader path: what is
# installed must find its libraries by itself.
set -eu
cmake=$1 build=$2 src=$3 work=$4 cc=$5 cxx=$6
flags=${CONSUMER_FLAGS:-}
unset LD_LIBRARY_PATH
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
fail() { echo "FAIL: $*"; exit 1; }
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

# Runs a consumer; it must succeed and say what it checked.
run_consumer() {
  local program=$1 expect=$2 out
  out=$("$program") || fail "$(basename "$program"): exit $?: $out"
  echo "$out"
  grep -q "$expect" <<<"$out" || fail "$(basename "$program") did not report '$expect'"
}
area_expect='path found'
grid_c_expect='grid consumer (c [0-9.]*): ok with [0-9]* points, then no path'
grid_cpp_expect='grid consumer (c++): ok with [0-9]* points, then no path on a copy'

"$cmake" -S "$src" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log"
"$cmake" --build "$work/consumer" >"$work/build.log"
run_consumer "$work/consumer/consumer" "$area_expect"
run_consumer "$work/consumer/grid_consumer" "$grid_c_expect"
run_consumer "$work/consumer/grid_consumer_cpp" "$grid_cpp_expect"

if command -v pkg-config >/dev/null; then
  pc_dir=$(ls -d "$prefix"/lib*/pkgconfig "$prefix"/lib/*/pkgconfig 2>/dev/null | head -n1)
  export PKG_CONFIG_PATH=$pc_dir
  pc_flags=$(pkg-config --cflags --libs corvath)
  # The README's way to a program that runs from a non-default prefix.
  rpath=$(pkg-config --variable=libdir corvath)
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Werror $flags "$src/main.c" $pc_flags "-Wl,-rpath,$rpath" -o "$work/consumer_pc"
  run_consumer "$work/consumer_pc" "$area_expect"

  [ "$(pkg-config --modversion corvath_grid)" = "$(pkg-config --modversion corvath)" ] ||
    fail "corvath_grid.pc and corvath.pc give different versions"
  grid_flags=$(pkg-config --cflags --libs corvath_grid)
  grid_rpath=$(pkg-config --variable=libdir corvath_grid)
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Wextra -Werror -pedantic $flags "$src/grid_main.c" $grid_flags \
    "-Wl,-rpath,$grid_rpath" -o "$work/grid_consumer_pc"
  run_consumer "$work/grid_consumer_pc" "$grid_c_expect"
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -Wall -Wextra -Werror -pedantic $flags "$src/grid_main.cpp" $grid_flags \
    "-Wl,-rpath,$grid_rpath" -o "$work/grid_consumer_cpp_pc"
  run_consumer "$work/grid_consumer_cpp_pc" "$grid_cpp_expect"
else
  echo "pkg-config not installed: pkg-config route not checked"
fi

# The tools, run straight from the prefix.
bin=$prefix/bin
for tool in maze_gen map_to_bmp; do
  [ -x "$bin/$tool" ] || fail "$tool is not installed in $bin"
done
"$bin/maze_gen" --seed 3 --out "$work/maze.bmp" || fail "installed maze_gen: exit $?"
[ "$(head -c 2 "$work/maze.bmp")" = BM ] || fail "installed maze_gen wrote no BMP"
printf 'type octile\nheight 4\nwidth 4\nmap\n....\n.@@.\n....\n....\n' >"$work/tiny.map"
# The optimal length without corner cutting, the scenario files' rule.
printf 'version 1\n0\ttiny.map\t4\t4\t0\t0\t3\t3\t5.41421356\n' >"$work/tiny.map.scen"
"$bin/map_to_bmp" "$work/tiny.map" --out "$work/tiny.bmp" || fail "installed map_to_bmp: exit $?"
[ "$(head -c 2 "$work/tiny.bmp")" = BM ] || fail "installed map_to_bmp wrote no BMP"
if [ "${EXPECT_PATHBENCH:-0}" = 1 ]; then
  [ -x "$bin/pathbench" ] || fail "pathbench is not installed in $bin"
  "$bin/pathbench" --quiet --csv "$work/tiny.csv" "$work/tiny.map" >"$work/pathbench.log" ||
    fail "installed pathbench: exit $?: $(cat "$work/pathbench.log")"
  grep -q '^tiny,4,4,JPS_Fast,1,1,' "$work/tiny.csv" || fail "installed pathbench wrote no row for tiny.map"
fi
echo "install tree ok"
