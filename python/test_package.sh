#!/usr/bin/env bash
# Builds the corvath Python package, installs it into a virtual environment
# of Debian's interpreter (with its system packages: numpy, pytest,
# matplotlib), and runs the package's tests there.
# Usage: python/test_package.sh [VENV_DIR]   (default: build/python-venv)
# Exits 77 with a "SKIP: reason" line when Debian's interpreter or a
# package the build needs is missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
venv=${1:-$root/build/python-venv}

# Debian's interpreter, whatever else comes first on PATH.
python=$(command -p -v python3 || true)
if [[ -z $python ]]; then
  echo "SKIP: Debian's python3 is not installed (scripts/install-deps.sh python)"
  exit 77
fi
missing=()
for module in numpy pybind11 pytest setuptools wheel venv ensurepip; do
  "$python" -c "import $module" 2>/dev/null || missing+=("$module")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "SKIP: $python lacks the module(s) ${missing[*]} (scripts/install-deps.sh python)"
  exit 77
fi

"$python" -m venv --system-site-packages --clear "$venv"
"$venv/bin/python" -m pip install -q --no-build-isolation --no-index --no-cache-dir "$root/python"
# From outside the source folder, so that the installed package is the one imported.
cd "$venv"
"$venv/bin/python" -m pytest -p no:cacheprovider -q "$root/python/tests"
