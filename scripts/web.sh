#!/usr/bin/env bash
# Builds the browser playground (one HTML file, the engine inside as
# WebAssembly) in build-web/ and serves it on 127.0.0.1, printing the
# address. Installs what a fresh Debian machine lacks first (emscripten,
# node). Works from any folder.
#   scripts/web.sh [--no-serve] [--port N]
#     --no-serve  only build, and print the page's path (it opens from file:// too)
#     --port N    the port to serve on (default 8080; 0 picks a free one)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
serve=yes port=8080
while [[ $# -gt 0 ]]; do
  case $1 in
    --no-serve) serve=no ;;
    --port)
      [[ $# -ge 2 && $2 =~ ^[0-9]+$ && $2 -le 65535 ]] || { echo "web.sh: --port needs a number from 0 to 65535" >&2; exit 2; }
      port=$2; shift ;;
    *) echo "usage: scripts/web.sh [--no-serve] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/install-deps.sh" web
page=$("$root/web/build_page.sh" "$root/build-web")
if [[ $serve == no ]]; then
  echo "$page"
  exit 0
fi
exec node "$root/web/serve.mjs" "$page" "$port"
