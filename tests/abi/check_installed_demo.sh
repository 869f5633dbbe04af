#!/usr/bin/env bash
# Usage: check_installed_demo.sh PREFIX
# The installed pathdemo, started straight from the prefix (no loader
# path) under Xvfb on a maze from the installed maze_gen: its window comes
# up, a frame is drawn, and Esc ends it with exit code 0.
# Exits 77 (skipped) when the X tools are missing.
set -u
prefix=${1:?install prefix}
unset LD_LIBRARY_PATH
pathdemo=$prefix/bin/pathdemo

source "$(dirname "${BASH_SOURCE[0]}")/../../test_support/xvfb_session.sh"
require_x_tools Xvfb xdotool xwininfo flock
[[ -x "$pathdemo" ]] || fail "pathdemo is not installed in $prefix/bin"
"$prefix/bin/maze_gen" --seed 5 --out "$work/labyrinthe.bmp" || fail "installed maze_gen failed"
start_xvfb

hold_key() { xdotool keydown "$1"; sleep 0.25; xdotool keyup "$1"; sleep 0.2; }
start_demo "(installed)"
quit_with_esc "installed pathdemo"
echo "installed pathdemo: window shown, Esc gave exit code 0"
echo "PASS"
