# Shared by the real-window tests (sourced, not run): checks the X tools,
# makes a work folder, starts a private Xvfb and cleans up on exit.
#   require_x_tools TOOL...   exit 77 (skipped) when one is missing
#   start_xvfb                an Xvfb of 1600 x 1200 on a free display
#   fail MESSAGE              report, with pathdemo's and Xvfb's output
#   start_demo [LABEL]        $pathdemo in $work; sets demo_pid and window
#   quit_with_esc LABEL       Esc (through the caller's hold_key), then exit code 0
# Sets: work, xvfb_pid, demo_pid, window, demo_asan_options.

require_x_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool not installed (Debian: xvfb xdotool x11-utils imagemagick)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
xvfb_pid=""
demo_pid=""
cleanup() {
  [[ -n "$demo_pid" ]] && kill "$demo_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [[ -n "$xvfb_pid" ]]; then
    if kill -0 "$xvfb_pid" 2>/dev/null; then
      xwininfo -root >/dev/null 2>&1 && echo "  (Xvfb on $DISPLAY is up)" || echo "  (Xvfb on $DISPLAY runs but does not answer)"
    else
      echo "  (Xvfb on ${DISPLAY:-?} has ended)"
    fi
  fi
  [[ -f "$work/demo.err" ]] && sed 's/^/  pathdemo: /' "$work/demo.err"
  [[ -s "$work/xvfb.log" ]] && sed 's/^/  Xvfb: /' "$work/xvfb.log"
  exit 1
}

# A display number nobody uses. Servers started at the same moment can
# take each other's sockets (even with -displayfd), so starts are taken
# one at a time under a lock, on numbers well above the usual ones. The
# lock is the build's (CORVATH_XVFB_LOCK, set by CTest), shared by all of
# its tests; a test run by hand keeps one in its work folder.
start_xvfb() {
  local n
  exec 9>"${CORVATH_XVFB_LOCK:-$work/xvfb-start.lock}"
  flock -w 60 9 || fail "cannot take the Xvfb start lock"
  for n in $(seq 91 250); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 9>&- &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      xwininfo -root >/dev/null 2>&1 && { flock -u 9; exec 9>&-; return 0; }
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

# Under the sanitizers, the X11, D-Bus and GL driver libraries leave
# blocks behind at exit that are none of ours (and partly in unloaded
# modules, so no suppression can name them); our own code's leaks are
# checked by the off-screen tests. Every other sanitizer error still fails.
demo_asan_options="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# 0 when the window is up, 1 when pathdemo ended first. A 4096 x 4096 image
# takes a while to decode under the sanitizers, hence the long wait. Only a
# shown window counts: making the renderer may replace the hidden window
# that SDL created first, and a loaded machine can be caught in between.
launch_demo() {
  (cd "$work" && ASAN_OPTIONS="$demo_asan_options" exec "$pathdemo") 2>"$work/demo.err" &
  demo_pid=$!
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "^Jump Point Search$" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && return 0
    kill -0 "$demo_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  fail "no window titled \"Jump Point Search\" ${1:-}"
}

start_demo() {
  # More tries when the X connection failed on a loaded machine: that is
  # the server's trouble, not the program's.
  local attempt
  for attempt in 1 2 3 4; do
    if launch_demo "${1:-}"; then
      sleep 0.5
      return 0
    fi
    wait "$demo_pid" 2>/dev/null
    grep -q "no display" "$work/demo.err" || break
    sleep 1
  done
  fail "pathdemo ended before its window appeared ${1:-}"
}

quit_with_esc() {
  hold_key Escape
  for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$demo_pid" 2>/dev/null && fail "pathdemo still running after Esc ($1)"
  wait "$demo_pid"
  local rc=$?
  demo_pid=""
  [[ "$rc" == 0 ]] || fail "exit code after Esc is $rc ($1)"
}
