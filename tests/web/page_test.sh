#!/usr/bin/env bash
# The playground page in headless Chromium (tests/web/page_test.mjs), driven
# by puppeteer-core and read with pngjs at the versions pinned in
# tests/web/package-lock.json. `npm ci` installs them into WORK_DIR/npm (not
# into the source tree), again only when package.json or the lock changed.
# puppeteer-core downloads no browser: the test uses the chromium on PATH,
# or the one that CORVATH_CHROMIUM names.
# WEB_ANSWERS, the native tool, answers the terrain queries painted on the page.
#   page_test.sh PAGE.html WORK_DIR WEB_ANSWERS
set -euo pipefail
page=$1 work=$2 native=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v node >/dev/null || skip "node is not installed (scripts/install-deps.sh web)"
command -v npm >/dev/null || skip "npm is not installed (scripts/install-deps.sh web)"
[[ -f $page ]] || skip "the page was not built: emscripten is not installed (scripts/install-deps.sh web)"
if [[ -n ${CORVATH_CHROMIUM:-} ]]; then
  browser=$(command -v "$CORVATH_CHROMIUM" || true)
  [[ -n $browser ]] || skip "CORVATH_CHROMIUM=$CORVATH_CHROMIUM is not an executable browser"
else
  browser=$(command -v chromium || command -v chromium-browser || true)
  [[ -n $browser ]] || skip "chromium is not installed (scripts/install-deps.sh web)"
fi
mkdir -p "$work"

# The pinned packages. A registry that can't be reached (refused, no such
# host, no answer) is a skip; any other failure of npm ci, such as a lock
# that no longer matches package.json, fails the test.
deps=$work/npm
if ! cat "$here/package.json" "$here/package-lock.json" | cmp -s - "$deps/installed"; then
  rm -rf "$deps"
  mkdir -p "$deps"
  cp "$here/package.json" "$here/package-lock.json" "$deps/"
  status=0
  (cd "$deps" && timeout -k 10 240 npm ci --ignore-scripts --prefer-offline --no-audit --no-fund \
    --fetch-timeout=60000 --fetch-retries=1) >"$deps/npm-ci.log" 2>&1 || status=$?
  if ((status != 0)); then
    cat "$deps/npm-ci.log"
    unreachable='E(CONNREFUSED|CONNRESET|NOTFOUND|AI_AGAIN|TIMEDOUT|NETUNREACH|HOSTUNREACH|PROXY)|ERR_SOCKET_TIMEOUT|network timeout|network request to'
    if ((status == 124 || status == 137)); then  # timed out (137: killed when TERM did not end it)
      skip "npm ci got no answer from the npm registry in 240 s (tests/web/package-lock.json was not installed)"
    elif grep -qE "$unreachable" "$deps/npm-ci.log"; then
      skip "npm ci could not reach the npm registry ($(npm config get registry)): $(grep -m1 -oE "$unreachable" "$deps/npm-ci.log")"
    fi
    echo "FAIL: npm ci in $deps exited with $status"
    exit 1
  fi
  cat "$here/package.json" "$here/package-lock.json" >"$deps/installed"
fi

node "$here/page_test.mjs" "$browser" "$page" "$work" "$deps/node_modules" "$native"
