#!/usr/bin/env bash
# The playground's engine gives the native library's answers: the same
# seeded queries on built-in maps through both, every path compared.
#   same_answers.sh WEB_ANSWERS MODULE.js WORK_DIR
set -euo pipefail
tool=$1 module=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v node >/dev/null || { echo "SKIP: node is not installed (scripts/install-deps.sh web)"; exit 77; }
[[ -f $module ]] || { echo "SKIP: the WebAssembly engine was not built: emscripten is not installed (scripts/install-deps.sh web)"; exit 77; }
mkdir -p "$work"
"$tool" >"$work/native-answers.txt"
node "$here/answers.mjs" "$module" "$work/native-answers.txt"
