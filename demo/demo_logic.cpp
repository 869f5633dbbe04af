#include "demo/demo_logic.h"

#include <chrono>
#include <random>

namespace {

int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DemoState Initial() {
  DemoState state{};
  PathList_Init(&state.Path);
  state.services = DemoServices{A_pathfind, JPS_Fast, SteadyNowMs};
  return state;
}

DemoState g_demo = Initial();

int32_t Centre(int32_t cell) { return cell * g_demo.CellSize + g_demo.CellSize / 2; }

bool IsInterior(int32_t x, int32_t y) {
  return x >= 1 && x <= g_demo.GridSize - 2 && y >= 1 && y <= g_demo.GridSize - 2;
}

void PlaceCircleMarker(int32_t x, int32_t y, int32_t color) {
  Markers& map = g_demo.MarkerMap;
  for (MarkerCursor c = Markers_First(map); Markers_Valid(map, c);) {
    const Marker& m = Markers_At(map, c).marker;
    if (m.Kind == kMarkerCircle && m.Color == color) {
      Markers_DeleteAt(map, c);
    } else {
      Markers_Next(map, c);
    }
  }
  Marker& marker = Markers_Add(map, Markers_Key(Centre(x), Centre(y)));
  marker.PixelX = Centre(x);
  marker.PixelY = Centre(y);
  marker.Color = color;
  marker.Kind = kMarkerCircle;
}

void CursorLine(int32_t* pixels, bool horizontal, int32_t at, int32_t color) {
  // From 0 to 20 with both ends; the end at 20 lies outside and is dropped.
  for (int32_t i = 0; i <= kCursorSide; ++i) {
    int32_t x = horizontal ? i : at;
    int32_t y = horizontal ? at : i;
    if (x < kCursorSide && y < kCursorSide) pixels[y * kCursorSide + x] = color;
  }
}

bool SameCell(int32_t x, int32_t y, int32_t cx, int32_t cy) { return x == cx && y == cy; }

}  // namespace

DemoState& Demo() { return g_demo; }

void Demo_Reset() {
  PathList_Free(&g_demo.Path);
  g_demo = Initial();
}

void Demo_Startup(uint32_t seed) {
  PathList_Free(&g_demo.Path);  // empty, and nothing held from an earlier run
  g_demo.GridSize = kGridSize;
  g_demo.CellSize = kCellSize;
  Markers_Create(g_demo.MarkerMap, kMarkerSlots);
  CreateArea(g_demo.GridSize);
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> pick(0, g_demo.GridSize - 3);
  g_demo.StartX = pick(random) + 1;
  g_demo.StartY = pick(random) + 1;
  g_demo.GoalX = pick(random) + 1;
  g_demo.GoalY = pick(random) + 1;
  PlaceStartMarker();
  PlaceGoalMarker();
}

bool LoadMaze(const char* path) {
  bool loaded = Maze_LoadFile(path, kSurfaceWidth, kSurfaceHeight, &g_demo.Maze);
  Maze_AddWalls(g_demo.Maze, g_demo.GridSize, AddWall);
  return loaded;
}

void PlaceStartMarker() { PlaceCircleMarker(g_demo.StartX, g_demo.StartY, kRed); }

void PlaceGoalMarker() { PlaceCircleMarker(g_demo.GoalX, g_demo.GoalY, kBlue); }

void BuildCursorSprite(int32_t* pixels) {
  for (int32_t i = 0; i < kCursorSide * kCursorSide; ++i) pixels[i] = kBlack;
  CursorLine(pixels, true, 8, kWhite);
  CursorLine(pixels, false, 8, kWhite);
  CursorLine(pixels, true, 12, kWhite);
  CursorLine(pixels, false, 12, kWhite);
  CursorLine(pixels, true, 9, kRed);
  CursorLine(pixels, false, 9, kRed);
  CursorLine(pixels, true, 11, kRed);
  CursorLine(pixels, false, 11, kRed);
  CursorLine(pixels, true, 10, kRed);
  CursorLine(pixels, false, 10, kRed);
  pixels[10 * kCursorSide + 10] = kBlack;
}

void Demo_SetupSearch() {
  g_demo.SearchContext = A_NewPath();
  g_demo.SearchMode = 2;
  if (g_demo.StartX != 0 && g_demo.StartY != 0 && g_demo.GoalX != 0 && g_demo.GoalY != 0) RunSearch();
}

void RunSearch() {
  if (g_demo.SearchMode != 1 && g_demo.SearchMode != 2) return;
  const DemoServices& s = g_demo.services;
  int64_t began = s.now_ms();
  bool can_search =
      IsInterior(g_demo.StartX, g_demo.StartY) && (g_demo.SearchMode == 2 || g_demo.SearchContext != nullptr);
  if (!can_search) {
    PathList_Clear(&g_demo.Path);
    g_demo.PathFound = 0;
  } else if (g_demo.SearchMode == 1) {
    g_demo.PathFound =
        s.astar(g_demo.SearchContext, g_demo.StartX, g_demo.StartY, g_demo.GoalX, g_demo.GoalY, &g_demo.Path);
  } else {
    g_demo.PathFound = s.jps(g_demo.StartX, g_demo.StartY, g_demo.GoalX, g_demo.GoalY, &g_demo.Path);
  }
  g_demo.PathTime = static_cast<int32_t>(s.now_ms() - began);
}

int32_t Demo_TargetX() { return (g_demo.MouseX + 10) / g_demo.CellSize; }
int32_t Demo_TargetY() { return (g_demo.MouseY + 10) / g_demo.CellSize; }

void Demo_AddWallAction() {
  int32_t x = Demo_TargetX();
  int32_t y = Demo_TargetY();
  if (!(x < g_demo.GridSize - 1)) return;
  if (!(y < g_demo.GridSize)) return;
  if (IsWall(x, y) != 0) return;
  if (SameCell(x, y, g_demo.StartX, g_demo.StartY)) return;
  if (SameCell(x, y, g_demo.GoalX, g_demo.GoalY)) return;
  AddWall(x, y);
  Marker& marker = Markers_Add(g_demo.MarkerMap, Markers_Key(x, y));
  marker.PixelX = x * g_demo.CellSize;
  marker.PixelY = y * g_demo.CellSize;
  marker.Color = kBlack;
  marker.Kind = kMarkerWall;
  RunSearch();
}

void Demo_DeleteWallAction() {
  int32_t x = Demo_TargetX();
  int32_t y = Demo_TargetY();
  if (!(x < g_demo.GridSize - 1 && x > 0 && y > 0 && y < g_demo.GridSize - 1)) return;
  if (IsWall(x, y) != 1) return;
  if (SameCell(x, y, g_demo.StartX, g_demo.StartY) || SameCell(x, y, g_demo.GoalX, g_demo.GoalY)) return;
  DeleteWall(x, y);
  Markers_Delete(g_demo.MarkerMap, Markers_Key(x, y));
  RunSearch();
}

void Demo_MoveStart() {
  int32_t x = Demo_TargetX();
  int32_t y = Demo_TargetY();
  // A start outside the interior would let a search leave the area.
  if (!IsInterior(x, y)) return;
  g_demo.StartX = x;
  g_demo.StartY = y;
  PlaceStartMarker();
  if (g_demo.StartX != 0 && g_demo.StartY != 0 && g_demo.GoalX != 0 && g_demo.GoalY != 0) RunSearch();
}

void Demo_MoveGoal() {
  g_demo.GoalX = Demo_TargetX();
  g_demo.GoalY = Demo_TargetY();
  PlaceGoalMarker();
  if (g_demo.StartX != 0 && g_demo.StartY != 0 && g_demo.GoalX != 0 && g_demo.GoalY != 0) RunSearch();
}

void Demo_SwitchSearch() {
  g_demo.SearchMode = g_demo.SearchMode == 1 ? 2 : 1;
  RunSearch();
}

void Demo_KeyReleases(const DemoInput& input, bool* released) {
  for (int32_t code = 0; code < kKeyCodeCount; ++code) {
    released[code] = g_demo.key_was_down[code] && !input.key_down[code];
    g_demo.key_was_down[code] = input.key_down[code];
  }
}

bool Demo_RunPass(const PassHooks& hooks) {
  if (hooks.drain_events) hooks.drain_events();
  if (hooks.present) hooks.present();
  if (hooks.clear) hooks.clear();
  DemoInput input;
  if (hooks.poll) hooks.poll(&input);
  bool released[kKeyCodeCount];
  Demo_KeyReleases(input, released);
  g_demo.MouseX = input.mouse_x;
  g_demo.MouseY = input.mouse_y;
  if (hooks.draw_scene) hooks.draw_scene();
  if (input.left_button) Demo_AddWallAction();
  if (input.right_button) Demo_DeleteWallAction();
  if (released[kKeyF1]) Demo_MoveStart();
  if (released[kKeyF2]) Demo_MoveGoal();
  if (released[kKeySpace]) Demo_SwitchSearch();
  // S has no action.
  if (hooks.draw_cursor) hooks.draw_cursor();
  return !released[kKeyEsc];
}
