#!/usr/bin/env bash
# The playground page in headless Chromium (tests/web/page_test.mjs).
#   page_test.sh PAGE.html WORK_DIR
set -euo pipefail
page=$1 work=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v node >/dev/null || { echo "SKIP: node is not installed (scripts/install-deps.sh web)"; exit 77; }
[[ -f $page ]] || { echo "SKIP: the page was not built: emscripten is not installed (scripts/install-deps.sh web)"; exit 77; }
browser=$(command -v chromium || command -v chromium-browser || true)
[[ -n $browser ]] || { echo "SKIP: chromium is not installed (scripts/install-deps.sh web)"; exit 77; }
mkdir -p "$work"
node "$here/page_test.mjs" "$browser" "$page" "$work"
