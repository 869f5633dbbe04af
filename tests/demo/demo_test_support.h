// Scripted input and counting searches for the pathdemo tests.
#ifndef TESTS_DEMO_TEST_SUPPORT_H
#define TESTS_DEMO_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo_logic.h"

struct SearchCall {
  SearchKind search;
  int32_t sx, sy, gx, gy;
};

// Every search the demo runs, in order.
inline std::vector<SearchCall>& search_log() {
  static std::vector<SearchCall> log;
  return log;
}

inline int32_t counting_astar(PathContext* c, int32_t sx, int32_t sy, int32_t gx, int32_t gy, PathList* p) {
  search_log().push_back({SearchKind::AStar, sx, sy, gx, gy});
  return A_pathfind(c, sx, sy, gx, gy, p);
}

inline int32_t counting_jps(int32_t sx, int32_t sy, int32_t gx, int32_t gy, PathList* p) {
  search_log().push_back({SearchKind::JumpPoint, sx, sy, gx, gy});
  return JPS_Fast(sx, sy, gx, gy, p);
}

// A freshly started demo on an empty area (border walls only), start and
// goal where the test wants them, the search set up and the log cleared.
inline void start_demo(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  demo_reset();
  demo_state().services.astar = counting_astar;
  demo_state().services.jps = counting_jps;
  demo_startup(1);
  demo_state().StartX = sx;
  demo_state().StartY = sy;
  demo_state().GoalX = gx;
  demo_state().GoalY = gy;
  PlaceStartMarker();
  PlaceGoalMarker();
  build_cursor_sprite(demo_state().CursorSprite);
  demo_setup_search();
  search_log().clear();
}

inline DemoInput& scripted_input() {
  static DemoInput input;
  return input;
}

inline void poll_script(DemoInput* out) { *out = scripted_input(); }

// One pass with this input; false when the pass ended the loop.
inline bool pass(const DemoInput& input) {
  scripted_input() = input;
  PassHooks hooks{};
  hooks.poll = poll_script;
  return demo_run_pass(hooks);
}

// Input with the cursor image's centre over cell (x, y).
inline DemoInput aim(int32_t x, int32_t y) {
  DemoInput input;
  input.mouse_x = x - kCursorCentre;
  input.mouse_y = y - kCursorCentre;
  return input;
}

inline DemoInput with(DemoInput input, int32_t key) {
  input.key_down[key] = true;
  return input;
}

// A key pressed over one pass and let go in the next.
inline void tap(DemoInput at, int32_t key) {
  pass(with(at, key));
  pass(at);
}

inline int32_t circles_of_colour(int32_t color) {
  int32_t n = 0;
  const Markers& map = demo_state().markers;
  for (MarkerCursor c = markers_first(map); markers_valid(map, c); markers_next(map, c)) {
    const Marker& m = markers_at(map, c).marker;
    if (m.Kind == kMarkerCircle && m.Color == color) ++n;
  }
  return n;
}

#endif
