// The any-angle reference, written from the rules alone and slow on
// purpose: a segment is legal when, in exact integer arithmetic, its open
// part meets no wall cell's open interior, no open edge shared by two wall
// cells and no point where two walls touch only at their corners; the
// shortest path is Dijkstra over the visibility graph of start, goal and
// every grid point that touches a wall (double corners left out: a path
// that bends there either crosses it or could be cut short).
//
// Points are doubled: grid point (x, y) is (2x, 2y), the centre of cell
// (x, y) is (2x + 1, 2y + 1). Cells outside the grid are walls.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <vector>

namespace anyref {

struct Point {
  int64_t x, y;
  bool operator==(const Point&) const = default;
};

struct Walls {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> cells;  // row-major, 1 = wall
  bool wall(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    return cells[static_cast<size_t>(y * width + x)] != 0;
  }
  bool double_corner(int64_t gx, int64_t gy) const {
    const bool nw = wall(gx - 1, gy - 1), ne = wall(gx, gy - 1), sw = wall(gx - 1, gy), se = wall(gx, gy);
    return (nw && se && !ne && !sw) || (ne && sw && !nw && !se);
  }
};

// An open interval of the parameter t, as fractions num / den with den > 0.
struct Range {
  int64_t lo_n = 0, lo_d = 1, hi_n = 1, hi_d = 1;  // (0, 1)
  bool empty = false;
  void above(int64_t n, int64_t d) {  // t > n / d
    if (d < 0) n = -n, d = -d;
    if (n * lo_d > lo_n * d) lo_n = n, lo_d = d;
  }
  void below(int64_t n, int64_t d) {  // t < n / d
    if (d < 0) n = -n, d = -d;
    if (n * hi_d < hi_n * d) hi_n = n, hi_d = d;
  }
  bool open() const { return !empty && lo_n * hi_d < hi_n * lo_d; }
};

// lo < a + t * d < hi for t in the range (all doubled integers).
inline void clip(Range& r, int64_t a, int64_t d, int64_t lo, int64_t hi) {
  if (d == 0) {
    if (!(lo < a && a < hi)) r.empty = true;
    return;
  }
  if (d > 0) {
    r.above(lo - a, d);
    r.below(hi - a, d);
  } else {
    r.above(hi - a, d);
    r.below(lo - a, d);
  }
}

inline int64_t orient(Point a, Point b, Point c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Whether point p lies strictly inside segment ab.
inline bool strictly_inside(Point a, Point b, Point p) {
  if (orient(a, b, p) != 0 || p == a || p == b) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// Whether the open segments ab and cd share a point.
inline bool open_segments_meet(Point a, Point b, Point c, Point d) {
  const int64_t o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (o1 == 0 && o2 == 0) {
    // Collinear: overlap of positive length, or one's interior holds an
    // end of the other that is not an end of it.
    const bool use_x = a.x != b.x;
    auto key = [&](Point p) { return use_x ? p.x : p.y; };
    const int64_t lo1 = std::min(key(a), key(b)), hi1 = std::max(key(a), key(b));
    const int64_t lo2 = std::min(key(c), key(d)), hi2 = std::max(key(c), key(d));
    return std::max(lo1, lo2) < std::min(hi1, hi2);
  }
  // A proper crossing, or an end of one strictly inside the other.
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  return false;  // touching at an end of one only: an end point is not in the open segment of both
}

inline bool legal(const Walls& w, Point a, Point b) {
  if (a == b) return true;
  const int64_t x0 = std::min(a.x, b.x) / 2 - 1, x1 = std::max(a.x, b.x) / 2 + 1;
  const int64_t y0 = std::min(a.y, b.y) / 2 - 1, y1 = std::max(a.y, b.y) / 2 + 1;
  for (int64_t cy = y0; cy <= y1; ++cy)
    for (int64_t cx = x0; cx <= x1; ++cx) {
      if (!w.wall(cx, cy)) continue;
      Range r;
      clip(r, a.x, b.x - a.x, 2 * cx, 2 * cx + 2);
      clip(r, a.y, b.y - a.y, 2 * cy, 2 * cy + 2);
      if (r.open()) return false;
      // Its right and lower edges, where shared with a wall.
      const Point corner{2 * cx + 2, 2 * cy + 2};
      if (w.wall(cx + 1, cy) && open_segments_meet(a, b, {2 * cx + 2, 2 * cy}, corner)) return false;
      if (w.wall(cx, cy + 1) && open_segments_meet(a, b, {2 * cx, 2 * cy + 2}, corner)) return false;
    }
  for (int64_t gy = y0; gy <= y1 + 1; ++gy)
    for (int64_t gx = x0; gx <= x1 + 1; ++gx)
      if (w.double_corner(gx, gy) && strictly_inside(a, b, {2 * gx, 2 * gy})) return false;
  return true;
}

inline double distance(Point a, Point b) {
  return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y)) / 2;
}

// The shortest any-angle length from a to b, or -1 when none.
inline double shortest(const Walls& w, Point a, Point b) {
  std::vector<Point> nodes{a, b};
  for (int64_t gy = 0; gy <= w.height; ++gy)
    for (int64_t gx = 0; gx <= w.width; ++gx) {
      const int32_t walls = w.wall(gx - 1, gy - 1) + w.wall(gx, gy - 1) + w.wall(gx - 1, gy) + w.wall(gx, gy);
      if (walls >= 1 && walls <= 3 && !w.double_corner(gx, gy)) nodes.push_back({2 * gx, 2 * gy});
    }
  std::vector<double> dist(nodes.size(), std::numeric_limits<double>::infinity());
  std::vector<bool> done(nodes.size(), false);
  using Item = std::pair<double, size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[0] = 0;
  open.push({0, 0});
  while (!open.empty()) {
    const auto [d, i] = open.top();
    open.pop();
    if (done[i]) continue;
    done[i] = true;
    if (i == 1) return d;
    for (size_t j = 0; j < nodes.size(); ++j) {
      if (done[j]) continue;
      const double nd = d + distance(nodes[i], nodes[j]);
      if (nd < dist[j] && legal(w, nodes[i], nodes[j])) {
        dist[j] = nd;
        open.push({nd, j});
      }
    }
  }
  return -1;
}

}  // namespace anyref
