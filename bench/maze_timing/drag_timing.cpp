// demo_drag_timing: the cost of one frame of pathdemo while the left button
// is dragged across the generated maze with the jump point search selected.
// Each pass draws the full frame off-screen (software renderer, no display)
// and adds one wall followed by one search, as the program does.
//   demo_drag_timing [--passes N] [--seed N]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/maze_timing/timing_flags.h"
#include "bench/pathbench/stats.h"
#include "demo/demo_logic.h"
#include "demo/platform.h"
#include "demo/scene.h"
#include "tools/maze_gen/bmp_write.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

DemoInput g_input;
int64_t g_searches = 0;

void poll(DemoInput* in) { *in = g_input; }
void draw_scene() { scene_draw_scene_and_panel(demo_state()); }
void draw_cursor() {
  scene_draw_cursor(demo_state());
  platform_read_pixel(0, 0);  // the software renderer batches: finish the frame here
}
int32_t counting_jps(int32_t sx, int32_t sy, int32_t gx, int32_t gy, PathList* p) {
  ++g_searches;
  return JPS_Fast(sx, sy, gx, gy, p);
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t passes = 600;
  uint64_t seed = 1;
  if (!parse_count_flags(argc, argv, {{"--passes", &passes, 1, 100000}, {"--seed", &seed, 0, UINT64_MAX}},
                         "demo_drag_timing [--passes N] [--seed N]"))
    return 2;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  std::string error;
  if (!platform_init(&error) || !platform_load_font(&error) ||
      !platform_open_offscreen(kSurfaceWidth, kSurfaceHeight, &error)) {
    std::fprintf(stderr, "demo_drag_timing: %s\n", error.c_str());
    return 1;
  }
  MazeParams params;
  params.seed = seed;
  std::vector<uint8_t> cells = GenerateMaze(params);
  std::string maze = "/tmp/demo_drag_timing_" + std::to_string(getpid()) + ".bmp";
  if (!WriteBmp24(maze.c_str(), 1024, 1024, MazeToRgb(cells))) return 1;
  demo_startup(static_cast<uint32_t>(seed));
  // Start and goal in opposite corners: long paths, the expensive case.
  demo_state().StartX = 6;
  demo_state().StartY = 6;
  demo_state().GoalX = 1016;
  demo_state().GoalY = 1016;
  PlaceStartMarker();
  PlaceGoalMarker();
  LoadMaze(maze.c_str());
  std::remove(maze.c_str());
  build_cursor_sprite(demo_state().CursorSprite);
  demo_state().services.jps = counting_jps;
  demo_setup_search();
  g_searches = 0;

  PassHooks hooks{nullptr, nullptr, scene_clear, poll, draw_scene, draw_cursor};
  std::vector<double> frame_ms;
  g_input.left_button = true;
  for (uint64_t k = 0; k < passes; ++k) {
    // Sweep along the middle of successive corridor rows, one cell a pass.
    int32_t x = 3 + static_cast<int32_t>(k % 1000);
    int32_t y = 6 + 10 * static_cast<int32_t>((k / 1000) % 100);
    g_input.mouse_x = x - kCursorCentre;
    g_input.mouse_y = y - kCursorCentre;
    auto t0 = std::chrono::steady_clock::now();
    demo_run_pass(hooks);
    frame_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("%llu drag passes, %lld searches (jump point search), %zu wall boxes\n",
              static_cast<unsigned long long>(passes), static_cast<long long>(g_searches),
              markers_count(demo_state().markers));
  std::printf("pass time: median %.3f ms, p90 %.3f ms, max %.3f ms; 60 Hz budget 16.7 ms\n",
              pathbench::median(frame_ms), pathbench::percentile(frame_ms, 0.9),
              pathbench::percentile(frame_ms, 1.0));
  platform_shutdown();
  return 0;
}
