// What the grid API's tests share: owning pointers for the handles, a
// byte-per-cell model of a grid's walls with random and room builders,
// breadth-first references (regions, reachability) written from the move
// rule, and a path checker in the caller's coordinates.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

inline bool operator==(corvath_point a, corvath_point b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, corvath_point p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

namespace gridtest {

struct GridFree {
  void operator()(corvath_grid* g) const { corvath_grid_free(g); }
};
struct SearchFree {
  void operator()(corvath_search* s) const { corvath_search_free(s); }
};
using GridPtr = std::unique_ptr<corvath_grid, GridFree>;
using SearchPtr = std::unique_ptr<corvath_search, SearchFree>;

inline GridPtr new_grid(int32_t width, int32_t height) {
  corvath_grid* g = nullptr;
  const corvath_status s = corvath_grid_create(width, height, &g);
  EXPECT_EQ(s, CORVATH_OK) << width << " x " << height;
  return GridPtr(g);
}

inline SearchPtr new_search() {
  corvath_search* s = nullptr;
  EXPECT_EQ(corvath_search_create(&s), CORVATH_OK);
  return SearchPtr(s);
}

// A grid's walls, one byte per cell (1 wall); outside counts as wall.
struct Cells {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> walls;

  Cells() = default;
  Cells(int32_t w, int32_t h) : width(w), height(h), walls(static_cast<size_t>(w) * h, 0) {}
  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool wall(int32_t x, int32_t y) const { return !inside(x, y) || walls[index(x, y)] != 0; }
  void set(int32_t x, int32_t y, bool wall) { walls[index(x, y)] = wall ? 1 : 0; }
  size_t index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * width + x; }
  bool operator==(const Cells&) const = default;
};

inline Cells read_cells(const corvath_grid* g) {
  int32_t w = 0, h = 0;
  EXPECT_EQ(corvath_grid_size(g, &w, &h), CORVATH_OK);
  Cells c(w, h);
  EXPECT_EQ(corvath_grid_get_cells(g, c.walls.data(), static_cast<size_t>(w)), CORVATH_OK);
  return c;
}

inline void write_cells(corvath_grid* g, const Cells& c) {
  ASSERT_EQ(corvath_grid_set_cells(g, c.walls.data(), static_cast<size_t>(c.width)), CORVATH_OK);
}

inline GridPtr grid_of(const Cells& c) {
  GridPtr g = new_grid(c.width, c.height);
  if (g) write_cells(g.get(), c);
  return g;
}

inline uint64_t edit_count(const corvath_grid* g) {
  uint64_t n = 0;
  EXPECT_EQ(corvath_grid_edit_count(g, &n), CORVATH_OK);
  return n;
}

// Walls of the given density on every cell, the edges included.
inline Cells random_cells(int32_t w, int32_t h, double density, std::mt19937& rng) {
  Cells c(w, h);
  for (auto& b : c.walls) b = testsupport::chance(rng, density) ? 1 : 0;
  return c;
}

// Rooms of side `room` - 1 between one-cell walls, each wall segment with a
// door of 1 to 3 cells with probability `door_share`; `clutter` of the
// cells walled at random. The rooms reach the grid's edges.
inline Cells room_cells(int32_t w, int32_t h, int32_t room, double door_share, double clutter,
                        std::mt19937& rng) {
  Cells c(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      c.set(x, y, x % room == room - 1 || y % room == room - 1 || testsupport::chance(rng, clutter));
  for (int32_t y = room - 1; y < h; y += room)
    for (int32_t x0 = 0; x0 < w; x0 += room)
      if (testsupport::chance(rng, door_share))
        for (int32_t x = x0 + testsupport::pick(rng, 0, room - 4), n = testsupport::pick(rng, 1, 3);
             n > 0 && x < w; ++x, --n)
          c.set(x, y, false);
  for (int32_t x = room - 1; x < w; x += room)
    for (int32_t y0 = 0; y0 < h; y0 += room)
      if (testsupport::chance(rng, door_share))
        for (int32_t y = y0 + testsupport::pick(rng, 0, room - 4), n = testsupport::pick(rng, 1, 3);
             n > 0 && y < h; ++y, --n)
          c.set(x, y, false);
  return c;
}

// 4-connected region ids of the free cells (-1 for walls). Two free cells
// are joined by a path under the move rule exactly when they share one: a
// diagonal step needs one of its two side cells free.
inline std::vector<int32_t> region_ids(const Cells& c) {
  std::vector<int32_t> id(c.walls.size(), -1);
  int32_t next = 0;
  std::deque<std::pair<int32_t, int32_t>> queue;
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      if (c.wall(x, y) || id[c.index(x, y)] >= 0) continue;
      id[c.index(x, y)] = next;
      queue.push_back({x, y});
      while (!queue.empty()) {
        auto [cx, cy] = queue.front();
        queue.pop_front();
        const int32_t d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : d) {
          const int32_t nx = cx + s[0], ny = cy + s[1];
          if (c.wall(nx, ny) || id[c.index(nx, ny)] >= 0) continue;
          id[c.index(nx, ny)] = next;
          queue.push_back({nx, ny});
        }
      }
      ++next;
    }
  return id;
}

// 8-neighbour breadth-first reachability under the move rule, written
// apart from region_ids so that each checks the other's premise.
inline bool reachable(const Cells& c, corvath_point a, corvath_point b) {
  if (c.wall(a.x, a.y) || c.wall(b.x, b.y)) return false;
  if (a.x == b.x && a.y == b.y) return true;
  std::vector<uint8_t> seen(c.walls.size(), 0);
  std::deque<corvath_point> queue{a};
  seen[c.index(a.x, a.y)] = 1;
  while (!queue.empty()) {
    const corvath_point p = queue.front();
    queue.pop_front();
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t nx = p.x + dx, ny = p.y + dy;
        if ((dx == 0 && dy == 0) || c.wall(nx, ny)) continue;
        if (dx != 0 && dy != 0 && c.wall(p.x + dx, p.y) && c.wall(p.x, p.y + dy)) continue;
        if (seen[c.index(nx, ny)]) continue;
        if (nx == b.x && ny == b.y) return true;
        seen[c.index(nx, ny)] = 1;
        queue.push_back({nx, ny});
      }
  }
  return false;
}

inline std::string show(corvath_point p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

// "" when `points` runs from start to goal in straight or 45-degree
// segments over free cells, no diagonal step squeezing between two walls;
// `cell_by_cell`: every segment is one step.
inline std::string check_path(const Cells& c, const std::vector<corvath_point>& points, corvath_point start,
                              corvath_point goal, bool cell_by_cell) {
  if (points.empty()) return "empty path";
  if (points.front().x != start.x || points.front().y != start.y)
    return "path begins at " + show(points.front());
  if (points.back().x != goal.x || points.back().y != goal.y) return "path ends at " + show(points.back());
  if (c.wall(start.x, start.y)) return "start is a wall";
  for (size_t i = 1; i < points.size(); ++i) {
    const corvath_point a = points[i - 1], b = points[i];
    const int32_t dx = b.x - a.x, dy = b.y - a.y;
    if ((dx == 0 && dy == 0) || !(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)))
      return "segment " + show(a) + " -> " + show(b) + " is neither straight nor diagonal";
    if (cell_by_cell && (std::abs(dx) > 1 || std::abs(dy) > 1)) return "step " + show(a) + " -> " + show(b);
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    for (corvath_point p = a; p.x != b.x || p.y != b.y;) {
      if (sx != 0 && sy != 0 && c.wall(p.x + sx, p.y) && c.wall(p.x, p.y + sy))
        return "diagonal step from " + show(p) + " squeezes between two walls";
      p.x += sx;
      p.y += sy;
      if (c.wall(p.x, p.y)) return "path enters the wall " + show(p);
    }
  }
  return "";
}

inline double octile_length(const std::vector<corvath_point>& points) {
  double length = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const int32_t dx = std::abs(points[i].x - points[i - 1].x), dy = std::abs(points[i].y - points[i - 1].y);
    const int32_t d = std::min(dx, dy);
    length += (dx + dy - 2 * d) + d * std::sqrt(2.0);
  }
  return length;
}

inline std::vector<corvath_point> path_points(const corvath_search* s) {
  const corvath_point* p = nullptr;
  size_t n = 0;
  EXPECT_EQ(corvath_path_points(s, &p, &n), CORVATH_OK);
  return n ? std::vector<corvath_point>(p, p + n) : std::vector<corvath_point>{};
}

inline std::vector<corvath_point> path_cells(const corvath_search* s) {
  const corvath_point* p = nullptr;
  size_t n = 0;
  EXPECT_EQ(corvath_path_cells(s, &p, &n), CORVATH_OK);
  return n ? std::vector<corvath_point>(p, p + n) : std::vector<corvath_point>{};
}

inline corvath_query query(corvath_method method, corvath_point start, corvath_point goal,
                           uint32_t flags = 0) {
  corvath_query q = corvath_query_init();
  q.method = method;
  q.start_x = start.x;
  q.start_y = start.y;
  q.goal_x = goal.x;
  q.goal_y = goal.y;
  q.flags = flags;
  return q;
}

struct Found {
  corvath_status status = CORVATH_OK;
  std::vector<corvath_point> points;
  bool operator==(const Found&) const = default;
};

inline Found find(corvath_search* s, const corvath_grid* g, corvath_method method, corvath_point start,
                  corvath_point goal, uint32_t flags = 0) {
  const corvath_query q = query(method, start, goal, flags);
  Found f;
  f.status = corvath_find_path(s, g, &q);
  f.points = path_points(s);
  return f;
}

inline corvath_point random_free(const Cells& c, std::mt19937& rng) {
  for (;;) {
    const corvath_point p{testsupport::pick(rng, 0, c.width - 1), testsupport::pick(rng, 0, c.height - 1)};
    if (!c.wall(p.x, p.y)) return p;
  }
}

}  // namespace gridtest
