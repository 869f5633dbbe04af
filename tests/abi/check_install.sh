#!/usr/bin/env bash
# Usage: check_install.sh CMAKE BUILD_DIR CONSUMER_SRC WORK_DIR CC
# Installs the toolkit from BUILD_DIR into a fresh prefix, then builds and
# runs a small program against it twice: through find_package(corvath) and
# through pkg-config.
set -eu
cmake=$1 build=$2 src=$3 work=$4 cc=$5
flags=${CONSUMER_FLAGS:-}
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

"$cmake" -S "$src" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log"
"$cmake" --build "$work/consumer" >"$work/build.log"
LD_LIBRARY_PATH="$prefix/lib" "$work/consumer/consumer"

if command -v pkg-config >/dev/null; then
  libdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n1)
  pc_flags=$(PKG_CONFIG_PATH=$libdir pkg-config --cflags --libs corvath)
  # shellcheck disable=SC2086
  "$cc" -std=c11 -Wall -Werror $flags "$src/main.c" $pc_flags -o "$work/consumer_pc"
  LD_LIBRARY_PATH=$(dirname "$libdir") "$work/consumer_pc"
else
  echo "pkg-config not installed: pkg-config route not checked"
fi
echo "install tree ok"
