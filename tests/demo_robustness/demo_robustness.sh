#!/usr/bin/env bash
# pathdemo on broken and extreme "labyrinthe.bmp" files, in a real window
# under Xvfb: each must start, show the result of its first search in the
# panel ("PATH FOUND" in white or "NO PATH FOUND" in red, read from the
# screen's pixels), search again after Space, and end with exit code 0 on
# Esc.
#   demo_robustness.sh PATHDEMO MAKE_MAZE_BMP [KEPT_LOADER_INPUTS_DIR]
# Files in KEPT_LOADER_INPUTS_DIR (the maze loader's fuzz findings) are
# started on as well; for them only some status must show.
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo, ImageMagick or flock is missing.
set -u

pathdemo=${1:?pathdemo binary}
make_maze=${2:?make_maze_bmp binary}
kept=${3:-}

source "$(dirname "${BASH_SOURCE[0]}")/../../test_support/xvfb_session.sh"
require_x_tools Xvfb xdotool xwininfo import convert flock
start_xvfb

hold_key() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.15; }

# found | none | unknown: the status line of the panel, 280 x 20 pixels at
# (1034, 100) of the window, white for a path and red for none.
panel_status() {
  import -window root "$work/root.png" 2>/dev/null || { echo unknown; return; }
  local origin
  origin=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x + 1034 "+" y + 100 }')
  convert "$work/root.png" -crop "280x20+$origin" +repage -format %c histogram:info:- >"$work/status.txt" 2>/dev/null
  local white red
  white=$(awk '/#FFFFFF/ { n += $1 } END { print n + 0 }' "$work/status.txt")
  red=$(awk '/#FF0000/ { n += $1 } END { print n + 0 }' "$work/status.txt")
  if ((white >= 30 && red < 30)); then echo found
  elif ((red >= 30 && white < 30)); then echo none
  else echo "unknown (white $white, red $red)"
  fi
}

# One run: KIND, the status expected (found, none or any).
check_maze() {
  local kind=$1 want=$2
  start_demo "$kind"
  local geometry width height
  geometry=$(xwininfo -id "$window")
  width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
  height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
  [[ "$width" == 1324 && "$height" == 1024 ]] || fail "window is ${width}x${height} ($kind)"
  xdotool mousemove --window "$window" 1200 700   # over the panel, out of the way
  sleep 0.3
  local first second
  first=$(panel_status)
  hold_key space   # the other search
  sleep 0.3
  second=$(panel_status)
  kill -0 "$demo_pid" 2>/dev/null || fail "pathdemo died on the $kind maze"
  if [[ $want == any ]]; then
    [[ $first == found || $first == none ]] || fail "no status in the panel on the $kind maze: $first"
    [[ $second == found || $second == none ]] || fail "no status after Space on the $kind maze: $second"
  else
    [[ $first == "$want" ]] || fail "first search on the $kind maze: panel shows $first, expected $want"
    [[ $second == "$want" ]] || fail "search after Space on the $kind maze: panel shows $second, expected $want"
  fi
  quit_with_esc "$kind maze"
  echo "$kind maze: window up, panel '$first' then '$second', Esc gave exit code 0"
}

maze="$work/labyrinthe.bmp"
# Refused or wall-free mazes leave only the border: a path always exists.
# An all-black grid walls the start and the goal: never a path.
"$make_maze" corrupt "$maze" || fail "make_maze_bmp corrupt"
check_maze corrupt found
"$make_maze" truncated "$maze" || fail "make_maze_bmp truncated"
check_maze truncated found
"$make_maze" empty "$maze" || fail "make_maze_bmp empty"
check_maze empty found
"$make_maze" one-pixel "$maze" || fail "make_maze_bmp one-pixel"
check_maze "1 x 1" found
"$make_maze" all-black 4096 "$maze" || fail "make_maze_bmp all-black 4096"
check_maze "4096 x 4096 black" none
"$make_maze" all-black 1024 "$maze" || fail "make_maze_bmp all-black 1024"
check_maze "1024 x 1024 black" none
if [[ -n "$kept" && -d "$kept" ]]; then
  for f in "$kept"/*; do
    [[ -f "$f" ]] || continue
    cp "$f" "$maze"
    check_maze "kept loader input $(basename "$f")" any
  done
fi
echo "PASS"
