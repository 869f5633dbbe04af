/*
 * Keeps the whole demo in one global state, g_demo, and turns mouse and key input into changes of
 * walls, start, goal and search kind. demo_startup must run first, as it sets the sizes, markers
 * and area that the rest uses; LoadMaze can then add walls, and demo_setup_search turns searching
 * on. After that demo_run_pass handles one frame per call, and its edits lead to RunSearch, which
 * refreshes the path, PathFound and PathTime.
 */
#include "demo/demo_logic.h"

#include <chrono>
#include <random>

namespace {

int64_t steady_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DemoState initial() {
  DemoState state{};
  PathList_Init(&state.path);
  state.services = DemoServices{A_pathfind, JPS_Fast, steady_now_ms};
  return state;
}

DemoState g_demo = initial();

int32_t centre(int32_t cell) { return cell * g_demo.CellSize + g_demo.CellSize / 2; }

bool is_interior(int32_t x, int32_t y) {
  return x >= 1 && x <= g_demo.GridSize - 2 && y >= 1 && y <= g_demo.GridSize - 2;
}

// Keeps one circle per colour: circles of this colour are removed before the new one is added, so
// moving the start leaves no old mark. The loop advances the cursor itself only when nothing was
// deleted.
void place_circle_marker(int32_t x, int32_t y, int32_t color) {
  Markers& map = g_demo.markers;
  for (MarkerCursor c = markers_first(map); markers_valid(map, c);) {
    const Marker& m = markers_at(map, c).marker;
    if (m.Kind == kMarkerCircle && m.Color == color) {
      markers_delete_at(map, c);
    } else {
      markers_next(map, c);
    }
  }
  Marker& marker = markers_add(map, markers_key(centre(x), centre(y)));
  marker.PixelX = centre(x);
  marker.PixelY = centre(y);
  marker.Color = color;
  marker.Kind = kMarkerCircle;
}

void cursor_line(int32_t* pixels, bool horizontal, int32_t at, int32_t color) {
  // From 0 to 20 with both ends; the end at 20 lies outside and is dropped.
  for (int32_t i = 0; i <= kCursorSide; ++i) {
    int32_t x = horizontal ? i : at;
    int32_t y = horizontal ? at : i;
    if (x < kCursorSide && y < kCursorSide) pixels[y * kCursorSide + x] = color;
  }
}

bool same_cell(int32_t x, int32_t y, int32_t cx, int32_t cy) { return x == cx && y == cy; }

// A cell 0 is the state's "not set": start-up leaves both off the border.
bool start_and_goal_set() {
  return g_demo.StartX != 0 && g_demo.StartY != 0 && g_demo.GoalX != 0 && g_demo.GoalY != 0;
}

}  // namespace

DemoState& demo_state() { return g_demo; }

void demo_reset() {
  // Must come before the assignment, which overwrites the pointer to the path's memory.
  PathList_Free(&g_demo.path);
  g_demo = initial();
}

void demo_startup(uint32_t seed) {
  PathList_Free(&g_demo.path);  // empty, and nothing held from an earlier run
  g_demo.GridSize = kGridSize;
  g_demo.CellSize = kCellSize;
  markers_create(g_demo.markers, kMarkerSlots);
  CreateArea(g_demo.GridSize);
  std::mt19937 random(seed);
  // Drawing 0 to GridSize - 3 and adding 1 keeps both cells off the border: a GridSize of 50 gives
  // 1 to 48. Start and goal may fall on the same cell.
  std::uniform_int_distribution<int32_t> pick(0, g_demo.GridSize - 3);
  g_demo.StartX = pick(random) + 1;
  g_demo.StartY = pick(random) + 1;
  g_demo.GoalX = pick(random) + 1;
  g_demo.GoalY = pick(random) + 1;
  PlaceStartMarker();
  PlaceGoalMarker();
}

bool LoadMaze(const char* path) {
  bool loaded = maze_load_file(path, kSurfaceWidth, kSurfaceHeight, &g_demo.maze);
  // Runs after a failed load too, which is how the border still gets its walls.
  maze_add_walls(g_demo.maze, g_demo.GridSize, AddWall);
  return loaded;
}

void PlaceStartMarker() { place_circle_marker(g_demo.StartX, g_demo.StartY, kRed); }

void PlaceGoalMarker() { place_circle_marker(g_demo.GoalX, g_demo.GoalY, kBlue); }

void build_cursor_sprite(int32_t* pixels) {
  for (int32_t i = 0; i < kCursorSide * kCursorSide; ++i) pixels[i] = kBlack;
  // Later lines win where they cross: the white edges at 8 and 12 go first, so the red band from 9
  // to 11 runs unbroken through them.
  cursor_line(pixels, true, 8, kWhite);
  cursor_line(pixels, false, 8, kWhite);
  cursor_line(pixels, true, 12, kWhite);
  cursor_line(pixels, false, 12, kWhite);
  cursor_line(pixels, true, 9, kRed);
  cursor_line(pixels, false, 9, kRed);
  cursor_line(pixels, true, 11, kRed);
  cursor_line(pixels, false, 11, kRed);
  cursor_line(pixels, true, 10, kRed);
  cursor_line(pixels, false, 10, kRed);
  pixels[kCursorCentre * kCursorSide + kCursorCentre] = kBlack;
}

void demo_setup_search() {
  g_demo.SearchContext = A_NewPath();
  g_demo.SearchMode = SearchKind::JumpPoint;
  if (start_and_goal_set()) RunSearch();
}

void RunSearch() {
  if (g_demo.SearchMode == SearchKind::NoSearch) return;
  const DemoServices& s = g_demo.services;
  int64_t began = s.now_ms();
  // Jump point search takes no context, so it can run even when A_NewPath gave null.
  bool can_search = is_interior(g_demo.StartX, g_demo.StartY) &&
                    (g_demo.SearchMode == SearchKind::JumpPoint || g_demo.SearchContext != nullptr);
  if (!can_search) {
    // Without this, the path of an earlier search would remain in the list beside a PathFound of
    // 0.
    PathList_Clear(&g_demo.path);
    g_demo.PathFound = 0;
  } else if (g_demo.SearchMode == SearchKind::AStar) {
    g_demo.PathFound =
        s.astar(g_demo.SearchContext, g_demo.StartX, g_demo.StartY, g_demo.GoalX, g_demo.GoalY, &g_demo.path);
  } else {
    g_demo.PathFound = s.jps(g_demo.StartX, g_demo.StartY, g_demo.GoalX, g_demo.GoalY, &g_demo.path);
  }
  g_demo.PathTime = static_cast<int32_t>(s.now_ms() - began);
}

// Integer division turns the pixel into a cell: if the offset were 10 and cells 16 wide, mouse x
// 37 would give 47 / 16 = 2.
int32_t TargetX() { return (g_demo.MouseX + kCursorCentre) / g_demo.CellSize; }
int32_t TargetY() { return (g_demo.MouseY + kCursorCentre) / g_demo.CellSize; }

void demo_add_wall_action() {
  int32_t x = TargetX();
  int32_t y = TargetY();
  if (!(x < g_demo.GridSize - 1)) return;
  if (!(y < g_demo.GridSize)) return;
  // A held button gets here on each pass; once the cell is a wall the action ends, so the marker
  // and the search are not repeated.
  if (IsWall(x, y) != 0) return;
  if (same_cell(x, y, g_demo.StartX, g_demo.StartY)) return;
  if (same_cell(x, y, g_demo.GoalX, g_demo.GoalY)) return;
  AddWall(x, y);
  // Walls are keyed by cell, circles by pixel centre; demo_delete_wall_action has to build the
  // same key to find this marker.
  Marker& marker = markers_add(g_demo.markers, markers_key(x, y));
  marker.PixelX = x * g_demo.CellSize;
  marker.PixelY = y * g_demo.CellSize;
  marker.Color = kBlack;
  marker.Kind = kMarkerWall;
  RunSearch();
}

void demo_delete_wall_action() {
  int32_t x = TargetX();
  int32_t y = TargetY();
  // Accepts interior cells only, so the border walls cannot be removed.
  if (!(x < g_demo.GridSize - 1 && x > 0 && y > 0 && y < g_demo.GridSize - 1)) return;
  if (IsWall(x, y) != 1) return;
  if (same_cell(x, y, g_demo.StartX, g_demo.StartY) || same_cell(x, y, g_demo.GoalX, g_demo.GoalY)) return;
  DeleteWall(x, y);
  markers_delete(g_demo.markers, markers_key(x, y));
  RunSearch();
}

void demo_move_start() {
  int32_t x = TargetX();
  int32_t y = TargetY();
  // A start outside the interior would let a search leave the area.
  if (!is_interior(x, y)) return;
  g_demo.StartX = x;
  g_demo.StartY = y;
  PlaceStartMarker();
  if (start_and_goal_set()) RunSearch();
}

// A goal in row or column 0 moves the marker but counts as not set, so no search runs and the last
// path stays.
void demo_move_goal() {
  g_demo.GoalX = TargetX();
  g_demo.GoalY = TargetY();
  PlaceGoalMarker();
  if (start_and_goal_set()) RunSearch();
}

void demo_switch_search() {
  g_demo.SearchMode = g_demo.SearchMode == SearchKind::AStar ? SearchKind::JumpPoint : SearchKind::AStar;
  RunSearch();
}

// Compares with the key states kept from the previous call, so call it once per poll: a key down
// for three polls and then up is reported once, at the fourth.
void demo_key_releases(const DemoInput& input, bool* released) {
  for (int32_t code = 0; code < kKeyCodeCount; ++code) {
    released[code] = g_demo.key_was_down[code] && !input.key_down[code];
    g_demo.key_was_down[code] = input.key_down[code];
  }
}

bool demo_run_pass(const PassHooks& hooks) {
  if (hooks.drain_events) hooks.drain_events();
  if (hooks.present) hooks.present();
  if (hooks.clear) hooks.clear();
  DemoInput input;
  if (hooks.poll) hooks.poll(&input);
  bool released[kKeyCodeCount];
  demo_key_releases(input, released);
  // The actions below find their cell through TargetX and TargetY, so the mouse position must be
  // stored first.
  g_demo.MouseX = input.mouse_x;
  g_demo.MouseY = input.mouse_y;
  // Drawn before the edits, which therefore first appear in the next pass's scene.
  if (hooks.draw_scene) hooks.draw_scene();
  if (input.left_button) demo_add_wall_action();
  if (input.right_button) demo_delete_wall_action();
  if (released[kKeyF1]) demo_move_start();
  if (released[kKeyF2]) demo_move_goal();
  if (released[kKeySpace]) demo_switch_search();
  // S has no action.
  if (hooks.draw_cursor) hooks.draw_cursor();
  return !released[kKeyEsc];
}
