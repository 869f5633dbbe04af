/*
 * Judges a path on a lattice twice as fine as the cells: cell (x, y) covers 2x to 2x + 2 and 2y to
 * 2y + 2, so corners and cell centres are both integers. The path's points are converted first,
 * then its ends are compared with the wanted ones, and last each pair of neighbouring points is
 * tested against the wall cells near it. Every verdict comes from integer arithmetic; floating
 * point only narrows down which cells to look at. The first fault found ends the check and becomes
 * the returned text.
 */
#include "bench/pathbench/any_angle_check.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pathbench {
namespace {

// A point in half-cell units: the real point (3.5, 2) is held as (7, 4).
struct Half {
  int64_t x, y;
  bool operator==(const Half&) const = default;
};

// Doubling a double is exact, so comparing the rounded value with the doubled one tells whether
// the point was on a half cell. 3.5 gives 7 and passes; 3.25 gives 6.5, which no integer equals,
// and fails. `out` is written in both cases.
bool to_half(RealPoint p, Half& out) {
  const double x = p.x * 2, y = p.y * 2;
  out = {std::llround(x), std::llround(y)};
  return static_cast<double>(out.x) == x && static_cast<double>(out.y) == y;
}

// Cross product of b - a and c - a: zero when c is on the line through a and b, otherwise its sign
// names the side c is on.
int64_t orient(Half a, Half b, Half c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Whether a + t (b - a), 0 < t < 1, enters the open box (x0, x1) x (y0, y1).
bool enters_box(Half a, Half b, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  // The open range of t as fractions lo_n / lo_d < t < hi_n / hi_d.
  int64_t lo_n = 0, lo_d = 1, hi_n = 1, hi_d = 1;
  // Narrows the range of t to where p + t d is strictly between lo and hi; false when d is zero
  // and p is not between them. Fractions are compared by cross-multiplying, which needs positive
  // denominators.
  const auto axis = [&](int64_t p, int64_t d, int64_t lo, int64_t hi) {
    if (d == 0) return lo < p && p < hi;
    int64_t n1 = lo - p, n2 = hi - p, den = d;
    // A negative d swaps which wall of the box is met first. With p = 5, d = -4 and the box 2 to
    // 4, the bounds -3 and -1 become 1 and 3 over 4.
    if (den < 0) {
      std::swap(n1, n2);
      n1 = -n1, n2 = -n2, den = -den;
    }
    if (n1 * lo_d > lo_n * den) lo_n = n1, lo_d = den;
    if (n2 * hi_d < hi_n * den) hi_n = n2, hi_d = den;
    return true;
  };
  if (!axis(a.x, b.x - a.x, x0, x1) || !axis(a.y, b.y - a.y, y0, y1)) return false;
  // Strict, so a segment that only touches the box's border does not enter it. From (1, 1) to (5,
  // 1) the box (2, 4) x (0, 2) leaves 1/4 < t < 3/4, which is not empty.
  return lo_n * hi_d < hi_n * lo_d;
}

bool strictly_inside(Half a, Half b, Half p) {
  if (orient(a, b, p) != 0 || p == a || p == b) return false;
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
         p.y <= std::max(a.y, b.y);
}

// The segment's open part runs along the open unit edge c - d (collinear,
// overlapping over a positive length).
bool along(Half a, Half b, Half c, Half d) {
  // With both ends of the edge on the segment's line, the overlap can be measured on one axis, the
  // one the edge runs along. The strict comparison lets a segment that merely ends at the edge's
  // corner pass.
  if (orient(a, b, c) != 0 || orient(a, b, d) != 0) return false;
  const bool by_x = c.x != d.x;
  const auto key = [by_x](Half p) { return by_x ? p.x : p.y; };
  return std::max(std::min(key(a), key(b)), std::min(key(c), key(d))) <
         std::min(std::max(key(a), key(b)), std::max(key(c), key(d)));
}

std::string segment_problem(const Grid& area, Half a, Half b) {
  const auto wall = [&](int64_t x, int64_t y) {
    return grid_is_wall(area, static_cast<int32_t>(x), static_cast<int32_t>(y));
  };
  // One cell more on each side, so that walls which only touch the segment are visited too,
  // including the left or upper one of a pair sharing an edge.
  const int64_t x0 = std::min(a.x, b.x) / 2 - 1, x1 = std::max(a.x, b.x) / 2 + 1;
  const int64_t y0 = std::min(a.y, b.y) / 2 - 1, y1 = std::max(a.y, b.y) / 2 + 1;
  char text[160];
  // The cells near the segment, column by column where its line passes
  // (a cell of margin), so that long segments stay cheap.
  for (int64_t cx = x0; cx <= x1; ++cx) {
    int64_t from = y0, to = y1;
    if (a.x != b.x) {
      // The column can reach past the segment's ends, hence the clamp. For (1, 1) to (9, 5),
      // column 2 spans x = 4 to 6 and y = 2.5 to 3.5, so row 1, widened to rows 0 to 2.
      const auto y_at = [&](double x) {
        x = std::clamp(x, static_cast<double>(std::min(a.x, b.x)), static_cast<double>(std::max(a.x, b.x)));
        return static_cast<double>(a.y) +
               static_cast<double>(b.y - a.y) * (x - a.x) / static_cast<double>(b.x - a.x);
      };
      const double u = y_at(2.0 * cx), v = y_at(2.0 * cx + 2);
      from = std::max(y0, static_cast<int64_t>(std::floor(std::min(u, v) / 2)) - 1);
      to = std::min(y1, static_cast<int64_t>(std::floor(std::max(u, v) / 2)) + 1);
    }
    for (int64_t cy = from; cy <= to; ++cy) {
      if (!wall(cx, cy)) continue;
      const Half corners[4] = {
          {2 * cx, 2 * cy}, {2 * cx + 2, 2 * cy}, {2 * cx, 2 * cy + 2}, {2 * cx + 2, 2 * cy + 2}};
      int64_t sides[4];
      for (int k = 0; k < 4; ++k) sides[k] = orient(a, b, corners[k]);
      const bool all_one_side = std::all_of(sides, sides + 4, [](int64_t s) { return s >= 0; }) ||
                                std::all_of(sides, sides + 4, [](int64_t s) { return s <= 0; });
      // The line misses this cell altogether. A zero must go on to the tests below, since a line
      // through a corner or along a side can still break the two touching rules.
      if (all_one_side && !std::any_of(sides, sides + 4, [](int64_t s) { return s == 0; })) continue;
      if (enters_box(a, b, 2 * cx, 2 * cx + 2, 2 * cy, 2 * cy + 2)) {
        std::snprintf(text, sizeof text, "passes through wall cell (%lld, %lld)", static_cast<long long>(cx),
                      static_cast<long long>(cy));
        return text;
      }
      // Only the right and lower sides are tested; a cell's left and upper sides are tested from
      // the neighbour there.
      if ((wall(cx + 1, cy) && along(a, b, corners[1], corners[3])) ||
          (wall(cx, cy + 1) && along(a, b, corners[2], corners[3]))) {
        std::snprintf(text, sizeof text, "runs along an edge two walls share at cell (%lld, %lld)",
                      static_cast<long long>(cx), static_cast<long long>(cy));
        return text;
      }
      // A double corner at the cell's lower right or lower left.
      const Half lower_right = corners[3], lower_left = corners[2];
      if (wall(cx + 1, cy + 1) && !wall(cx + 1, cy) && !wall(cx, cy + 1) &&
          strictly_inside(a, b, lower_right))
        return "passes through a double corner";
      // The mirrored diagonal. Both diagonals are looked at from their upper cell, and only a
      // corner strictly between the segment's ends counts.
      if (wall(cx - 1, cy + 1) && !wall(cx - 1, cy) && !wall(cx, cy + 1) && strictly_inside(a, b, lower_left))
        return "passes through a double corner";
    }
  }
  return "";
}

}  // namespace

std::string any_angle_problem(const Grid& area, const std::vector<RealPoint>& path, RealPoint start,
                              RealPoint goal) {
  if (path.empty()) return "no points";
  std::vector<Half> halves(path.size());
  for (size_t i = 0; i < path.size(); ++i)
    if (!to_half(path[i], halves[i])) return "point " + std::to_string(i) + " is not on a half cell";
  Half s, g;
  to_half(start, s);
  to_half(goal, g);
  if (!(halves.front() == s)) return "does not start at the start";
  if (!(halves.back() == g)) return "does not end at the goal";
  // A path of one point has no segment, so it passes when start and goal are the same point.
  // Segments are numbered from 1, points from 0.
  for (size_t i = 1; i < halves.size(); ++i) {
    const std::string problem = segment_problem(area, halves[i - 1], halves[i]);
    if (!problem.empty()) return "segment " + std::to_string(i) + " " + problem;
  }
  return "";
}

double any_angle_length(const std::vector<RealPoint>& path) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i)
    length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  return length;
}

}  // namespace pathbench
