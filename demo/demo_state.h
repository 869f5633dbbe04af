// The program state of pathdemo: one record, one instance (demo_state()).
// No platform here: the logic and its tests run without a window.
#ifndef PATHDEMO_DEMO_STATE_H
#define PATHDEMO_DEMO_STATE_H

#include <cstdint>

#include "common/path_list.h"
#include "demo/maze_image.h"
#include "demo/markers.h"
#include "pathfinding/pathfinding_exports.h"

constexpr int32_t kGridSize = 1024;
constexpr int32_t kCellSize = 1;
constexpr int32_t kPanelWidth = 300;
constexpr int32_t kSurfaceWidth = kGridSize * kCellSize + kPanelWidth;  // 1324
constexpr int32_t kSurfaceHeight = kGridSize * kCellSize;               // 1024
constexpr int32_t kMarkerSlots = 5000;
constexpr int32_t kCursorSide = 20;
// The cursor image's centre pixel, on both axes: the mouse aims with it.
constexpr int32_t kCursorCentre = kCursorSide / 2;
constexpr const char* kMazeFileName = "labyrinthe.bmp";
constexpr const char* kWindowTitle = "Jump Point Search";

// Colours packed as red + green * 256 + blue * 65536.
constexpr int32_t kBlack = 0x000000;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kRed = 0x0000FF;
constexpr int32_t kGreen = 0x00FF00;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGrey = 128 + 128 * 256 + 128 * 65536;

// Keys by PC set-1 scan code.
enum : int32_t { kKeyEsc = 1, kKeyS = 31, kKeySpace = 57, kKeyF1 = 59, kKeyF2 = 60 };
constexpr int32_t kKeyCodeCount = 128;

// What one poll of the keyboard and the mouse saw.
struct DemoInput {
  bool key_down[kKeyCodeCount] = {};
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  bool left_button = false;
  bool right_button = false;
};

// The searches and the clock, replaceable so tests can count and time them.
struct DemoServices {
  int32_t (*astar)(PathContext*, int32_t, int32_t, int32_t, int32_t, PathList*);
  int32_t (*jps)(int32_t, int32_t, int32_t, int32_t, PathList*);
  int64_t (*now_ms)();
};

// Which search a change runs; stored in SearchMode (no search until the set-up).
enum class SearchKind : int32_t { NoSearch = 0, AStar = 1, JumpPoint = 2 };

struct DemoState {
  int32_t GridSize;
  int32_t CellSize;
  int32_t StartX, StartY;
  int32_t GoalX, GoalY;
  SearchKind SearchMode;
  PathContext* SearchContext;
  int32_t PathFound;
  int32_t PathTime;
  int32_t FillTime;
  int32_t MouseX, MouseY;
  PathList path;
  Markers markers;
  MazeImage maze;
  int32_t CursorSprite[kCursorSide * kCursorSide];  // packed colours; black is transparent
  bool key_was_down[kKeyCodeCount];
  DemoServices services;
};

DemoState& demo_state();

#endif
