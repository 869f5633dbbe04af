#!/usr/bin/env bash
# Installs the Debian packages that the build (the demo's SDL included) and
# the tests need, only those that are missing, so that a second run costs
# nothing.
# Usage: scripts/install-deps.sh [build|test]...
set -euo pipefail

build_pkgs=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core fontconfig)
test_pkgs=(xvfb xdotool x11-utils imagemagick gnuplot-nox valgrind cppcheck
           clang libclang-rt-14-dev clang-format)

want=("${build_pkgs[@]}")
for kind in "$@"; do
  case $kind in
    build) ;;
    test) want+=("${test_pkgs[@]}") ;;
    *) echo "install-deps: unknown set '$kind' (build, test)" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
