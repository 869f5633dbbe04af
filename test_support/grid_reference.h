// Test support shared by the search tests: naive references written from
// the move rule, path validators and grid builders.
//
// Move rule: 8 neighbours; a diagonal step is refused only when both cells
// it passes between are walls; walls are never entered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "common/path_list.h"
#include "pathfinding/pathfinding_exports.h"

namespace testsupport {

struct Cell {
  int32_t x;
  int32_t y;
  bool operator==(const Cell&) const = default;
};

// A copy of an area's walls, width x height cells, row by row; outside
// counts as wall.
struct GridView {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> walls;
  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool wall(int32_t x, int32_t y) const {
    if (!inside(x, y)) return true;
    return walls[index(x, y)] != 0;
  }
  size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(width) + x; }
  size_t cells() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// A view of `width` x `height` cells, all free.
inline GridView empty_view(int32_t width, int32_t height) {
  GridView view;
  view.width = width;
  view.height = height;
  view.walls.assign(view.cells(), 0);
  return view;
}

// The process-wide area's walls, read through IsWall.
inline GridView snapshot_area(int32_t size) {
  GridView view = empty_view(size, size);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) view.walls[view.index(x, y)] = IsWall(x, y) != 0;
  return view;
}

inline bool diagonal_squeezes(const GridView& g, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  return dx != 0 && dy != 0 && g.wall(x + dx, y) && g.wall(x, y + dy);
}

// Breadth-first reachability under the move rule. The start itself may be
// a wall (both searches leave their start untested); the goal must be free.
inline bool reachable(const GridView& g, Cell start, Cell goal) {
  if (start == goal) return true;
  if (g.wall(goal.x, goal.y)) return false;
  if (!g.inside(start.x, start.y)) return false;
  std::vector<uint8_t> seen(g.cells(), 0);
  std::deque<Cell> queue{start};
  seen[g.index(start.x, start.y)] = 1;
  while (!queue.empty()) {
    Cell c = queue.front();
    queue.pop_front();
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        int32_t nx = c.x + dx, ny = c.y + dy;
        if (g.wall(nx, ny) || diagonal_squeezes(g, c.x, c.y, dx, dy)) continue;
        size_t i = g.index(nx, ny);
        if (seen[i]) continue;
        if (Cell{nx, ny} == goal) return true;
        seen[i] = 1;
        queue.push_back({nx, ny});
      }
  }
  return false;
}

inline std::vector<PathPoint> points_of(PathList* list) {
  std::vector<PathPoint> points(static_cast<size_t>(PathList_Size(list)));
  for (int32_t i = 0; i < PathList_Size(list); ++i) PathList_Get(list, i, &points[static_cast<size_t>(i)]);
  return points;
}

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on
// "(" + std::string temporaries.
inline std::string describe(const PathPoint& p) {
  std::string s = "(";
  s += std::to_string(p.X);
  s += ", ";
  s += std::to_string(p.Y);
  s += ")";
  return s;
}

// Walks one straight or 45-degree segment cell by cell; "" when every step
// obeys the move rule. The first cell is not tested (it is the start or an
// earlier waypoint); the last may be a wall only when `goal_may_be_wall`.
inline std::string check_segment(const GridView& g, PathPoint from, PathPoint to, bool last,
                                 bool goal_may_be_wall) {
  int32_t dx = to.X - from.X, dy = to.Y - from.Y;
  int32_t adx = std::abs(dx), ady = std::abs(dy);
  if (!(dx == 0 || dy == 0 || adx == ady))
    return "segment " + describe(from) + " -> " + describe(to) + " is neither straight nor diagonal";
  int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  int32_t steps = adx > ady ? adx : ady;
  int32_t x = from.X, y = from.Y;
  for (int32_t i = 0; i < steps; ++i) {
    if (diagonal_squeezes(g, x, y, sx, sy))
      return "diagonal step from " + describe({x, y}) + " squeezes between two walls";
    x += sx;
    y += sy;
    bool end = last && i + 1 == steps;
    if (g.wall(x, y) && !(end && goal_may_be_wall)) return "path enters the wall " + describe({x, y});
  }
  return "";
}

// A path as A* returns it: every cell, each step to one of the 8 neighbours.
inline std::string validate_cell_path(const GridView& g, const std::vector<PathPoint>& path, Cell start,
                                      Cell goal) {
  if (path.empty()) return "empty path";
  if (path.front().X != start.x || path.front().Y != start.y) return "path does not begin at the start";
  if (path.back().X != goal.x || path.back().Y != goal.y) return "path does not end at the goal";
  for (size_t i = 1; i < path.size(); ++i) {
    int32_t dx = path[i].X - path[i - 1].X, dy = path[i].Y - path[i - 1].Y;
    if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0))
      return "step " + describe(path[i - 1]) + " -> " + describe(path[i]) + " is not to a neighbour";
    std::string e = check_segment(g, path[i - 1], path[i], false, false);
    if (!e.empty()) return e;
  }
  return "";
}

// A path as the jump point search returns it: waypoints joined by straight
// or 45-degree segments. A goal that is a wall may end the path.
inline std::string validate_waypoint_path(const GridView& g, const std::vector<PathPoint>& path, Cell start,
                                          Cell goal) {
  if (path.empty()) return "empty path";
  if (path.front().X != start.x || path.front().Y != start.y) return "path does not begin at the start";
  if (path.back().X != goal.x || path.back().Y != goal.y) return "path does not end at the goal";
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i].X == path[i - 1].X && path[i].Y == path[i - 1].Y)
      return "repeated waypoint " + describe(path[i]);
    std::string e = check_segment(g, path[i - 1], path[i], i + 1 == path.size(), true);
    if (!e.empty()) return e;
  }
  return "";
}

// Builds an area from rows of '#' (wall) and '.' (free); the rows are placed
// at cell (0, 0) and the area is the smallest multiple of 8 holding them,
// cells beyond the rows being walls. The border is walled by CreateArea.
inline int32_t build_ascii(const std::vector<std::string>& rows) {
  int32_t w = 0;
  for (const auto& r : rows) w = std::max<int32_t>(w, static_cast<int32_t>(r.size()));
  int32_t side = std::max<int32_t>(w, static_cast<int32_t>(rows.size()));
  side = (side + 7) / 8 * 8;
  CreateArea(side);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      bool wall = y >= static_cast<int32_t>(rows.size()) || x >= static_cast<int32_t>(rows[y].size()) ||
                  rows[y][x] == '#';
      if (wall) AddWall(x, y);
    }
  return side;
}

// Fills a fresh area of side `size` with walls of the given density.
inline void build_random(int32_t size, double density, std::mt19937& rng) {
  CreateArea(size);
  std::bernoulli_distribution is_wall(density);
  for (int32_t y = 1; y < size - 1; ++y)
    for (int32_t x = 1; x < size - 1; ++x)
      if (is_wall(rng)) AddWall(x, y);
}

// The seed for a randomised test: CORVATH_TEST_SEED when set, else `fallback`.
inline uint32_t test_seed(uint32_t fallback) {
  const char* s = std::getenv("CORVATH_TEST_SEED");
  return s ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : fallback;
}

}  // namespace testsupport
