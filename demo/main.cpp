// pathdemo: edit a maze with the mouse and watch A* and jump point search.
#include <csignal>
#include <cstdio>
#include <string>

#include "demo/demo_logic.h"
#include "demo/platform.h"
#include "demo/scene.h"

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void OnSignal(int signal_number) { g_stop_signal = signal_number; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void DrawScene() { Scene_DrawSceneAndPanel(Demo()); }
void DrawCursor() { Scene_DrawCursor(Demo()); }

int Fail(const std::string& message) {
  std::fprintf(stderr, "pathdemo: %s\n", message.c_str());
  Platform_Shutdown();
  return 1;
}

}  // namespace

int main() {
  InstallSignalHandlers();
  std::string error;
  if (!Platform_Init(&error)) return Fail(error);
  if (!Platform_LoadFont(&error)) return Fail(error);

  DemoState& demo = Demo();
  demo.services.now_ms = Platform_NowMs;
  Demo_Startup(Platform_TimeSeed());
  if (!Platform_OpenWindow(kWindowTitle, kSurfaceWidth, kSurfaceHeight, &error)) return Fail(error);
  if (!LoadMaze(kMazeFileName)) {
    std::fprintf(stderr, "pathdemo: no usable %s in the working directory; only the border is walled\n",
                 kMazeFileName);
  }
  BuildCursorSprite(demo.CursorSprite);
  Demo_SetupSearch();

  const PassHooks hooks{Platform_DrainEvents, Platform_Present, Scene_Clear,
                        Platform_Poll,        DrawScene,        DrawCursor};
  while (g_stop_signal == 0 && Demo_RunPass(hooks)) {
  }
  Platform_Shutdown();
  return g_stop_signal != 0 ? 128 + g_stop_signal : 0;
}
