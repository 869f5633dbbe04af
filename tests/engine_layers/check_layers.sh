#!/usr/bin/env bash
# Usage: check_layers.sh ENGINE_DIR
# Every engine file includes engine headers only from its own folder and
# the folders its layer builds on, as pathfinding/engine/CMakeLists.txt
# lists them (set(layer_deps_<layer> ...)), and nothing of the libraries
# built on the engine. The build's layer check catches calls that go the
# wrong way; this catches what a header alone carries (types, inline code).
set -u
engine=$1
cmake_list=$engine/CMakeLists.txt
declare -A deps
while read -r layer rest; do
  deps[$layer]=$rest
done < <(sed -n 's/^set(layer_deps_\([a-z_]*\)\(.*\))$/\1 \2/p' "$cmake_list")
if [ ${#deps[@]} -eq 0 ]; then
  echo "FAIL: no layer_deps_* lists in $cmake_list"
  exit 1
fi

status=0
for dir in "$engine"/*/; do
  layer=$(basename "$dir")
  if [ -z "${deps[$layer]+set}" ]; then
    echo "FAIL: folder $layer has no layer_deps_$layer in $cmake_list"
    status=1
    continue
  fi
  allowed=" $layer ${deps[$layer]} "
  while IFS=: read -r file line include; do
    target=$(sed -n 's/.*#include "\([^"]*\)".*/\1/p' <<<"$include")
    case $target in
      pathfinding/engine/*/*)
        used=${target#pathfinding/engine/}
        used=${used%%/*}
        if [[ $allowed != *" $used "* ]]; then
          echo "FAIL: ${file#"$engine"/}:$line includes $target: layer $layer builds on${deps[$layer]:- nothing}"
          status=1
        fi
        ;;
      pathfinding/* | grid/* | web/* | demo/* | tests/* | test_support/*)
        echo "FAIL: ${file#"$engine"/}:$line includes $target, which builds on the engine"
        status=1
        ;;
    esac
  done < <(grep -Hn '#include "' "$dir"*)
done
[ $status -eq 0 ] && echo "ok: every engine include follows the layers"
exit $status
