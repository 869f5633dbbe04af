#!/usr/bin/env bash
# Builds everything (Release, in build/) and starts pathdemo on a maze.
# Installs what a fresh Debian machine lacks first. Works from any folder.
#   scripts/demo.sh [--no-run]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
run_dir="$build/demo-run"

# Only what is missing gets installed (apt-get update once), so reruns are quick.
"$root/scripts/install-deps.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

mkdir -p "$run_dir"
if [[ ! -f "$run_dir/labyrinthe.bmp" ]]; then
  "$build/tools/maze_gen/maze_gen" --out "$run_dir/labyrinthe.bmp"
  echo "demo.sh: wrote $run_dir/labyrinthe.bmp"
fi
[[ "${1:-}" == "--no-run" ]] && exit 0
cd "$run_dir"
exec "$build/demo/pathdemo"
