// pathdemo: edit a maze with the mouse and watch A* and jump point search.
#include <csignal>
#include <cstdio>
#include <string>

#include "demo/demo_logic.h"
#include "demo/platform.h"
#include "demo/scene.h"

namespace {

// A signal handler may only do very little, so it stores the signal number here and the main loop
// acts on it between passes; 0 means none has arrived.
volatile std::sig_atomic_t g_stop_signal = 0;

void on_signal(int signal_number) { g_stop_signal = signal_number; }

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void draw_scene() { scene_draw_scene_and_panel(demo_state()); }
void draw_cursor() { scene_draw_cursor(demo_state()); }

// Works at any stage of the set-up, because platform_shutdown releases just what was opened; main
// returns its 1 as the exit status.
int fail(const std::string& message) {
  std::fprintf(stderr, "pathdemo: %s\n", message.c_str());
  platform_shutdown();
  return 1;
}

}  // namespace

int main() {
  install_signal_handlers();
  std::string error;
  if (!platform_init(&error)) return fail(error);
  if (!platform_load_font(&error)) return fail(error);

  DemoState& demo = demo_state();
  demo.services.now_ms = platform_now_ms;
  demo_startup(platform_time_seed());
  if (!platform_open_window(kWindowTitle, kSurfaceWidth, kSurfaceHeight, &error)) return fail(error);
  // A missing maze is not fatal: the user is warned and the program goes on.
  if (!LoadMaze(kMazeFileName)) {
    std::fprintf(stderr, "pathdemo: no usable %s in the working directory; only the border is walled\n",
                 kMazeFileName);
  }
  build_cursor_sprite(demo.CursorSprite);
  demo_setup_search();

  const PassHooks hooks{platform_drain_events, platform_present, scene_clear,
                        platform_poll,         draw_scene,       draw_cursor};
  while (g_stop_signal == 0 && demo_run_pass(hooks)) {
  }
  platform_shutdown();
  // Follows the shell convention for a death by signal: SIGINT (2) gives 130, SIGTERM (15) gives
  // 143.
  return g_stop_signal != 0 ? 128 + g_stop_signal : 0;
}
