#include "demo/scene.h"

#include <string>

#include "demo/draw.h"

namespace {

constexpr int32_t kTextX = kGridSize * kCellSize + 10;

int32_t Centre(const DemoState& s, int32_t cell) { return cell * s.CellSize + s.CellSize / 2; }

void DrawPath(const DemoState& s) {
  int32_t px = s.StartX;
  int32_t py = s.StartY;
  PathPoint q;
  for (int32_t i = 0; PathList_Get(&s.Path, i, &q); ++i) {
    int32_t qx = Centre(s, q.X);
    int32_t qy = Centre(s, q.Y);
    int32_t cx = Centre(s, px);
    int32_t cy = Centre(s, py);
    Draw_Line(qx + 1, qy, cx + 1, cy, kRed);
    Draw_Line(qx, qy + 1, cx, cy + 1, kRed);
    Draw_Line(qx, qy, cx, cy, kRed);
    px = q.X;
    py = q.Y;
  }
}

void DrawMarkers(const DemoState& s) {
  const Markers& map = s.MarkerMap;
  for (MarkerCursor c = Markers_First(map); Markers_Valid(map, c); Markers_Next(map, c)) {
    const Marker& m = Markers_At(map, c).marker;
    if (m.Kind == kMarkerWall) {
      Draw_Box(m.PixelX, m.PixelY, s.CellSize, s.CellSize, m.Color);
    } else if (m.Kind == kMarkerCircle) {
      Draw_Circle(m.PixelX, m.PixelY, 5, m.Color);
    }
  }
}

void DrawReadout(const DemoState& s) {
  double half = s.CellSize / 2.0;
  int32_t cx = static_cast<int32_t>((s.MouseX + half) / s.CellSize);
  int32_t cy = static_cast<int32_t>((s.MouseY + half) / s.CellSize);
  std::string text = "X : " + std::to_string(cx) + " Y : " + std::to_string(cy);
  Draw_Text(kTextX, 0, text.c_str(), kWhite);
}

void DrawPanelTexts(const DemoState& s) {
  Draw_Text(kTextX, 20, "Red Circle: Start", kRed);
  Draw_Text(kTextX, 40, "Blue Circle: Goal", kBlue);
  Draw_Text(kTextX, 60, "Black Blocks: Wall", kWhite);
  if (s.PathFound != 0) {
    Draw_Text(kTextX, 100, "PATH FOUND", kWhite);
  } else {
    Draw_Text(kTextX, 100, "NO PATH FOUND", kRed);
  }
  Draw_Text(kTextX, 120, "[Left Click] Add a Wall", kWhite);
  Draw_Text(kTextX, 140, "[Right Click] Delete a Wall", kWhite);
  Draw_Text(kTextX, 180, "[F1] Add/Move Start", kRed);
  Draw_Text(kTextX, 200, "[F2] Add/Move Goal", kBlue);
  Draw_Text(kTextX, 220, "[Space] Change Pathfinding", kGreen);
  Draw_Text(kTextX, 240, s.SearchMode == 1 ? "A* Pathfinding" : "A* Jump Point Search", kGreen);
  std::string fill = "FillAlgo speed: " + std::to_string(s.FillTime) + " ms";
  Draw_Text(kTextX, 260, fill.c_str(), kRed);
  std::string speed = "Pathfinding speed: " + std::to_string(s.PathTime) + " ms";
  Draw_Text(kTextX, 280, speed.c_str(), kRed);
  Draw_Text(kTextX, 300, "[Esc] Close Program", kWhite);
}

}  // namespace

void Scene_Clear() { Draw_Clear(kGrey); }

void Scene_DrawSceneAndPanel(const DemoState& s) {
  Draw_Image(0, 0, s.Maze);
  Draw_Box(s.GridSize * s.CellSize, 0, kPanelWidth, s.GridSize * s.CellSize, kBlack);
  if (s.PathFound != 0) DrawPath(s);
  DrawMarkers(s);
  if (s.MouseX < (s.GridSize - 1) * s.CellSize) DrawReadout(s);
  DrawPanelTexts(s);
}

void Scene_DrawCursor(const DemoState& s) { Draw_Sprite(s.MouseX, s.MouseY, s.CursorSprite); }
