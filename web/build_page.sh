#!/usr/bin/env bash
# Builds the playground page with Debian's emscripten into a build folder
# (default: build-web/ beside the sources) and prints the page's path.
#   web/build_page.sh [BUILD_DIR]
# The engine's sources come from the tree's own CMake lists (CORVATH_WASM).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-web}

command -v emcmake >/dev/null || { echo "build_page: emcmake not found (scripts/install-deps.sh web)" >&2; exit 1; }

# emcc's JavaScript optimizer needs acorn, which Debian installs as a node
# package outside node's default search path.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep -m1 '/acorn/package.json$' || true)
node_modules=${acorn:+$(dirname "$(dirname "$acorn")")}
node_modules=${node_modules:-/usr/share/nodejs}
export NODE_PATH=$node_modules${NODE_PATH:+:$NODE_PATH}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f $build/CMakeCache.txt ]]; then
  emcmake cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCORVATH_WASM=ON >/dev/null
fi
cmake --build "$build" --target web_page >&2
echo "$build/web/corvath-playground.html"
