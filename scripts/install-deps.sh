#!/usr/bin/env bash
# Installs the Debian packages that the build (the demo's SDL included) and
# the tests need, only those that are missing, so that a second run costs
# nothing.
# Usage: scripts/install-deps.sh [build|test|web|python|bench]...
#   web: the browser playground's tools: emscripten (which brings Debian's
#   acorn for its JavaScript optimizer), node, and chromium for its test.
#   python: Debian's interpreter and what the Python package (python/)
#   builds and tests with; optional, its tests skip without them.
#   bench: scikit-image and networkx, the outside references that
#   scripts/terrain_vs_skimage.py and the Python package's speed benchmarks
#   (python/benchmarks/) time against, with the python set; optional, the
#   tests that compare with scikit-image skip without it.
set -euo pipefail

build_pkgs=(cmake g++ ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev
            libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core fontconfig libcli11-dev nlohmann-json3-dev)
test_pkgs=(xvfb xdotool x11-utils imagemagick gnuplot-nox valgrind cppcheck
           clang libclang-rt-14-dev clang-format)
web_pkgs=(emscripten nodejs $(command -v npm >/dev/null || echo npm))  # Debian's nodejs lacks npm
python_pkgs=(python3 python3-dev python3-venv python3-pip python3-setuptools python3-wheel python3-numpy
             python3-pytest pybind11-dev python3-pybind11 python3-matplotlib python3-distributed)
bench_pkgs=(python3-skimage python3-networkx)
# Wanted, but a machine without them still builds and tests the rest: the
# tests that need them skip and say why.
optional_pkgs=()

want=("${build_pkgs[@]}")
for kind in "$@"; do
  case $kind in
    build) ;;
    test) want+=("${test_pkgs[@]}") ;;
    web) want+=("${web_pkgs[@]}"); optional_pkgs+=(chromium) ;;
    python) optional_pkgs+=("${python_pkgs[@]}") ;;
    bench) optional_pkgs+=("${python_pkgs[@]}" "${bench_pkgs[@]}") ;;
    *) echo "install-deps: unknown set '$kind' (build, test, web, python, bench)" >&2; exit 2 ;;
  esac
done

missing_of() {
  local pkg status
  for pkg in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || echo "$pkg"
  done
}
mapfile -t missing < <(missing_of "${want[@]}")
mapfile -t missing_optional < <(missing_of "${optional_pkgs[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]} ${missing_optional[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install ${missing[*]} ${missing_optional[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for pkg in "${missing_optional[@]}"; do
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$pkg" ||
    echo "install-deps: could not install $pkg; the tests that need it skip" >&2
done
