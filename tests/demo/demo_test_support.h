// Scripted input and counting searches for the pathdemo tests.
#ifndef TESTS_DEMO_TEST_SUPPORT_H
#define TESTS_DEMO_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo_logic.h"

struct SearchCall {
  int32_t mode;  // 1 A*, 2 jump point search
  int32_t sx, sy, gx, gy;
};

// Every search the demo runs, in order.
inline std::vector<SearchCall>& SearchLog() {
  static std::vector<SearchCall> log;
  return log;
}

inline int32_t CountingAStar(PathContext* c, int32_t sx, int32_t sy, int32_t gx, int32_t gy, PathList* p) {
  SearchLog().push_back({1, sx, sy, gx, gy});
  return A_pathfind(c, sx, sy, gx, gy, p);
}

inline int32_t CountingJps(int32_t sx, int32_t sy, int32_t gx, int32_t gy, PathList* p) {
  SearchLog().push_back({2, sx, sy, gx, gy});
  return JPS_Fast(sx, sy, gx, gy, p);
}

// A freshly started demo on an empty area (border walls only), start and
// goal where the test wants them, the search set up and the log cleared.
inline void StartDemo(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  Demo_Reset();
  Demo().services.astar = CountingAStar;
  Demo().services.jps = CountingJps;
  Demo_Startup(1);
  Demo().StartX = sx;
  Demo().StartY = sy;
  Demo().GoalX = gx;
  Demo().GoalY = gy;
  PlaceStartMarker();
  PlaceGoalMarker();
  BuildCursorSprite(Demo().CursorSprite);
  Demo_SetupSearch();
  SearchLog().clear();
}

inline DemoInput& ScriptedInput() {
  static DemoInput input;
  return input;
}

inline void PollScript(DemoInput* out) { *out = ScriptedInput(); }

// One pass with this input; false when the pass ended the loop.
inline bool Pass(const DemoInput& input) {
  ScriptedInput() = input;
  PassHooks hooks{};
  hooks.poll = PollScript;
  return Demo_RunPass(hooks);
}

// Input with the cursor image's centre over cell (x, y).
inline DemoInput Aim(int32_t x, int32_t y) {
  DemoInput input;
  input.mouse_x = x - 10;
  input.mouse_y = y - 10;
  return input;
}

inline DemoInput With(DemoInput input, int32_t key) {
  input.key_down[key] = true;
  return input;
}

// A key pressed over one pass and let go in the next.
inline void Tap(DemoInput at, int32_t key) {
  Pass(With(at, key));
  Pass(at);
}

inline int32_t CirclesOfColour(int32_t color) {
  int32_t n = 0;
  const Markers& map = Demo().MarkerMap;
  for (MarkerCursor c = Markers_First(map); Markers_Valid(map, c); Markers_Next(map, c)) {
    const Marker& m = Markers_At(map, c).marker;
    if (m.Kind == kMarkerCircle && m.Color == color) ++n;
  }
  return n;
}

#endif
