/*
 * Paints one frame from DemoState in painter's order, so later calls cover earlier ones. The clear
 * has to come first and the cursor last. In between, the maze image and panel go down before the
 * path, markers and text that lie on them.
 */
#include "demo/scene.h"

#include <string>

#include "demo/draw.h"

namespace {

// Built from compile-time constants, while the panel box is placed from the state's GridSize and
// CellSize; text and box line up only while the two agree.
constexpr int32_t kTextX = kGridSize * kCellSize + 10;

// With a CellSize of 16, cell 3 gives 3 * 16 + 8 = 56.
int32_t centre(const DemoState& s, int32_t cell) { return cell * s.CellSize + s.CellSize / 2; }

// Joins the start cell to the first list point, then each point to the next, until PathList_Get
// reports no more; an empty list draws nothing.
void draw_path(const DemoState& s) {
  int32_t px = s.StartX;
  int32_t py = s.StartY;
  PathPoint q;
  for (int32_t i = 0; PathList_Get(&s.path, i, &q); ++i) {
    int32_t qx = centre(s, q.X);
    int32_t qy = centre(s, q.Y);
    int32_t cx = centre(s, px);
    int32_t cy = centre(s, py);
    // Copies shifted one pixel right and one down thicken the line.
    draw_line(qx + 1, qy, cx + 1, cy, kRed);
    draw_line(qx, qy + 1, cx, cy + 1, kRed);
    draw_line(qx, qy, cx, cy, kRed);
    px = q.X;
    py = q.Y;
  }
}

void draw_markers(const DemoState& s) {
  const Markers& map = s.markers;
  for (MarkerCursor c = markers_first(map); markers_valid(map, c); markers_next(map, c)) {
    const Marker& m = markers_at(map, c).marker;
    if (m.Kind == kMarkerWall) {
      draw_box(m.PixelX, m.PixelY, s.CellSize, s.CellSize, m.Color);
    } else if (m.Kind == kMarkerCircle) {
      draw_circle(m.PixelX, m.PixelY, 5, m.Color);
    }
  }
}

void draw_readout(const DemoState& s) {
  double half = s.CellSize / 2.0;
  // Adding half a cell before truncating rounds to the nearest cell boundary: with a CellSize of
  // 16, pixel 23 gives 1 and pixel 24 gives 2.
  int32_t cx = static_cast<int32_t>((s.MouseX + half) / s.CellSize);
  int32_t cy = static_cast<int32_t>((s.MouseY + half) / s.CellSize);
  std::string text = "X : " + std::to_string(cx) + " Y : " + std::to_string(cy);
  draw_text(kTextX, 0, text.c_str(), kWhite);
}

void draw_panel_texts(const DemoState& s) {
  draw_text(kTextX, 20, "Red Circle: Start", kRed);
  draw_text(kTextX, 40, "Blue Circle: Goal", kBlue);
  draw_text(kTextX, 60, "Black Blocks: Wall", kWhite);
  if (s.PathFound != 0) {
    draw_text(kTextX, 100, "PATH FOUND", kWhite);
  } else {
    draw_text(kTextX, 100, "NO PATH FOUND", kRed);
  }
  draw_text(kTextX, 120, "[Left Click] Add a Wall", kWhite);
  draw_text(kTextX, 140, "[Right Click] Delete a Wall", kWhite);
  draw_text(kTextX, 180, "[F1] Add/Move Start", kRed);
  draw_text(kTextX, 200, "[F2] Add/Move Goal", kBlue);
  draw_text(kTextX, 220, "[Space] Change Pathfinding", kGreen);
  draw_text(kTextX, 240, s.SearchMode == SearchKind::AStar ? "A* Pathfinding" : "A* Jump Point Search",
            kGreen);
  std::string fill = "FillAlgo speed: " + std::to_string(s.FillTime) + " ms";
  draw_text(kTextX, 260, fill.c_str(), kRed);
  std::string speed = "Pathfinding speed: " + std::to_string(s.PathTime) + " ms";
  draw_text(kTextX, 280, speed.c_str(), kRed);
  draw_text(kTextX, 300, "[Esc] Close Program", kWhite);
}

}  // namespace

void scene_clear() { draw_clear(kGrey); }

void scene_draw_scene_and_panel(const DemoState& s) {
  draw_image(0, 0, s.maze);
  draw_box(s.GridSize * s.CellSize, 0, kPanelWidth, s.GridSize * s.CellSize, kBlack);
  if (s.PathFound != 0) draw_path(s);
  draw_markers(s);
  // No readout from the last column rightwards, panel included; MouseY is not tested.
  if (s.MouseX < (s.GridSize - 1) * s.CellSize) draw_readout(s);
  draw_panel_texts(s);
}

void scene_draw_cursor(const DemoState& s) { draw_sprite(s.MouseX, s.MouseY, s.CursorSprite); }
