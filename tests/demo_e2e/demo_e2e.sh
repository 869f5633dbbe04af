#!/usr/bin/env bash
# Real-window test of pathdemo under Xvfb: window size, editing with mouse
# and keys, pixels of a screenshot, Esc exit code, SIGTERM.
#   demo_e2e.sh PATHDEMO MAZE_GEN [--screenshot OUT.png | --bad-mazes]
# --bad-mazes: instead, start pathdemo on broken and extreme maze files
# (corrupt, empty, 1 x 1, 4096 x 4096, all black) and check that each one
# starts, searches and ends with exit code 0 on Esc.
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo or ImageMagick is missing.
set -u

pathdemo=${1:?pathdemo binary}
maze_gen=${2:?maze_gen binary}
screenshot_out=""
bad_mazes=0
if [[ "${3:-}" == "--screenshot" ]]; then screenshot_out=${4:?output file}; fi
if [[ "${3:-}" == "--bad-mazes" ]]; then bad_mazes=1; fi

source "$(dirname "${BASH_SOURCE[0]}")/../../test_support/xvfb_session.sh"
require_x_tools Xvfb xdotool xwininfo xprop import convert flock
start_xvfb

"$maze_gen" --seed 7 --out "$work/labyrinthe.bmp" || fail "maze_gen failed"

# Keys and buttons are polled once a frame: hold them for a few frames.
hold_key() { xdotool keydown "$1"; sleep 0.25; xdotool keyup "$1"; sleep 0.2; }
# Put the cursor image's centre over cell (x, y).
aim() { xdotool mousemove --window "$window" -- $(($1 - 10)) $(($2 - 10)); sleep 0.15; }
click() { xdotool mousedown "$1"; sleep 0.15; xdotool mouseup "$1"; sleep 0.15; }

# Colour counts of a region of the window: "count hex" lines.
histogram() {  # W H X Y
  convert "$work/window.png" -crop "$1x$2+$3+$4" +repage -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*\(#[0-9A-F]\{6\}\).*/\1 \2/p'
}
count_colour() {  # HEX W H X Y
  histogram "$2" "$3" "$4" "$5" | awk -v c="$1" '$2 == c { n += $1 } END { print n + 0 }'
}

if ((bad_mazes)); then
  cp "$work/labyrinthe.bmp" "$work/good.bmp"
  make_maze() {  # KIND
    case $1 in
      corrupt) { head -c 2000 "$work/good.bmp"; head -c 5000 /dev/urandom; } >"$work/labyrinthe.bmp" ;;
      truncated) head -c 40 "$work/good.bmp" >"$work/labyrinthe.bmp" ;;
      empty) : >"$work/labyrinthe.bmp" ;;
      one-pixel) convert -size 1x1 xc:black -type truecolor "BMP3:$work/labyrinthe.bmp" ;;
      huge) convert -size 4096x4096 xc:black -type truecolor "BMP3:$work/labyrinthe.bmp" ;;
      all-black) convert -size 1024x1024 xc:black -type truecolor "BMP3:$work/labyrinthe.bmp" ;;
      missing) rm -f "$work/labyrinthe.bmp" ;;
    esac
  }
  for kind in corrupt truncated empty one-pixel huge all-black missing; do
    make_maze "$kind" || fail "cannot make the $kind maze"
    start_demo
    xdotool mousemove --window "$window" 300 300
    sleep 0.2
    hold_key space  # a second search, with the other algorithm
    kill -0 "$demo_pid" 2>/dev/null || fail "pathdemo died on the $kind maze"
    quit_with_esc "$kind maze"
    echo "$kind maze: started, searched, Esc gave exit code 0"
  done
  echo "PASS"
  exit 0
fi

# Width of the green text at y = 240: "A* Pathfinding" is narrower than
# "A* Jump Point Search".
green_width_at_240() {
  local w
  import -window "$window" "$work/now.png" 2>/dev/null &&
    w=$(convert "$work/now.png" -crop 290x20+1034+240 +repage -fill black +opaque "#00FF00" -trim -format %w info:)
  [[ "${w:-}" =~ ^[0-9]+$ ]] && echo "$w" || echo 0
}

start_demo
geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ { print $2 }' <<<"$geometry")
height=$(awk '/Height:/ { print $2 }' <<<"$geometry")
[[ "$width" == 1324 && "$height" == 1024 ]] || fail "window is ${width}x${height}, expected 1324x1024"
# Centred on the 1600 x 1200 screen (no window manager, so no frame).
position=$(awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x "+" y }' <<<"$geometry")
[[ "$position" == "138+88" ]] || fail "window at $position, expected centred at 138+88"
echo "window $window: ${width}x${height} at $position"
xdotool windowfocus "$window" 2>/dev/null
# Move and close only, title bar with menu: no minimise or maximise box.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS 2>/dev/null)
[[ "$hints" == *"0x3, 0x24, 0x1a"* ]] || fail "window manager hints are not move/close only: $hints"

# Maze corridors: pixels 3..9 of every 10 are corridor, so (6 + 10i,
# 6 + 10j) is always free and (1 + 10i, 1 + 10j) always a wall post.
aim 16 16; hold_key F1          # start top-left
aim 1006 1006; hold_key F2      # goal bottom-right
aim 496 16; click 1             # a wall in a corridor: a black box
aim 486 16; click 3             # right click on a free cell: nothing
aim 21 21; click 3              # a maze wall: opened, the image still shows it
aim 2 500; click 3              # border wall: nothing
hold_key space                  # A*: a long search, slower still under the sanitizers
for _ in $(seq 40); do
  w=$(green_width_at_240)
  [[ "$w" -ge 60 && "$w" -lt 115 ]] && break
  sleep 0.25
done
[[ "$w" -ge 60 && "$w" -lt 115 ]] || fail "after Space the panel does not read \"A* Pathfinding\""
hold_key space                  # back to jump point search
aim 1200 700                    # cursor over the panel, read-out off
for _ in $(seq 40); do
  [[ $(green_width_at_240) -ge 115 ]] && break
  sleep 0.25
done
[[ $(green_width_at_240) -ge 115 ]] || fail "the panel does not read \"A* Jump Point Search\" again"
sleep 0.3

import -window root "$work/root.png" || fail "screenshot failed"
origin=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x "+" y }')
convert "$work/root.png" -crop "1324x1024+$origin" +repage "$work/window.png" || fail "crop failed"

panel_black=$(count_colour "#000000" 300 700 1024 324)
[[ "$panel_black" -ge $((300 * 700 - 500)) ]] || fail "panel below the texts is not black ($panel_black black pixels)"
red=$(count_colour "#FF0000" 1024 1024 0 0)
[[ "$red" -ge 800 ]] || fail "too few red path pixels in the grid: $red"
start_red=$(count_colour "#FF0000" 11 11 11 11)
[[ "$start_red" -ge 90 ]] || fail "no red start circle at (16, 16): $start_red red pixels"
goal_blue=$(count_colour "#0000FF" 11 11 1001 1001)
[[ "$goal_blue" -ge 90 ]] || fail "no blue goal circle at (1006, 1006): $goal_blue blue pixels"
for colour in "#FFFFFF" "#FF0000" "#0000FF" "#00FF00"; do
  n=$(count_colour "$colour" 290 320 1034 20)
  [[ "$n" -ge 30 ]] || fail "panel texts: only $n pixels of $colour"
done
[[ $(count_colour "#000000" 1 1 496 16) == 1 ]] || fail "no wall box at (496, 16)"
[[ $(count_colour "#000000" 1 1 21 21) == 1 ]] || fail "deleted maze wall not shown at (21, 21)"
echo "pixels: panel black $panel_black, red $red, start circle $start_red, goal circle $goal_blue"
[[ -n "$screenshot_out" ]] && cp "$work/window.png" "$screenshot_out"

quit_with_esc "generated maze"
echo "Esc: exit code 0"

start_demo
kill -TERM "$demo_pid"
for _ in $(seq 50); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "pathdemo still running after SIGTERM"
wait "$demo_pid"
rc=$?
demo_pid=""
[[ "$rc" == 143 ]] || fail "exit code after SIGTERM is $rc, expected 143"
echo "SIGTERM: exit code 143"
echo "PASS"
