#include "pathfinding/engine/any_angle/segment_clear.h"

#include <cstdlib>
#include <numeric>

#include "pathfinding/engine/grid/grid.h"

namespace {

// Cell (u, v) of a frame that is the area itself or its transpose.
template <bool kTransposed>
bool frame_wall(const Grid& grid, int64_t u, int64_t v) {
  const auto a = static_cast<int32_t>(u), b = static_cast<int32_t>(v);
  return kTransposed ? wall_at(grid, b, a) != 0 : wall_at(grid, a, b) != 0;
}

// The cells the segment's interior crosses, column by column, for
// ax < bx in the frame's coordinates.
template <bool kTransposed>
bool cells_clear(const Grid& grid, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  const int64_t dx = bx - ax, dy = by - ay;
  if (dy == 0) {
    // Along a line of cells' centres, or along their edges.
    for (int64_t c = floor_div(ax, 2); 2 * c < bx; ++c) {
      if (ay & 1) {
        if (frame_wall<kTransposed>(grid, c, (ay - 1) / 2)) return false;
      } else if (frame_wall<kTransposed>(grid, c, ay / 2 - 1) && frame_wall<kTransposed>(grid, c, ay / 2)) {
        return false;
      }
    }
    return true;
  }
  for (int64_t c = floor_div(ax, 2); 2 * c < bx; ++c) {
    const int64_t x0 = 2 * c > ax ? 2 * c : ax;
    const int64_t x1 = 2 * c + 2 < bx ? 2 * c + 2 : bx;
    // y at x0 and x1, times dx.
    const int64_t n0 = ay * dx + dy * (x0 - ax), n1 = ay * dx + dy * (x1 - ax);
    const int64_t lo = n0 < n1 ? n0 : n1, hi = n0 < n1 ? n1 : n0;
    // Rows whose open span meets the open span (lo, hi) / dx.
    const int64_t last = ceil_div(hi, 2 * dx) - 1;
    for (int64_t r = floor_div(lo, 2 * dx); r <= last; ++r)
      if (frame_wall<kTransposed>(grid, c, r)) return false;
  }
  return true;
}

// Grid points inside the segment: double corners block it. (A point with
// three or four walls around it meets a wall's interior.)
bool no_double_corner_inside(const Grid& grid, AnyAnglePoint a, AnyAnglePoint b) {
  const int32_t dx = b.x - a.x, dy = b.y - a.y;
  const int32_t steps = std::gcd(std::abs(dx), std::abs(dy));
  const int32_t sx = dx / steps, sy = dy / steps;
  for (int32_t k = 1; k < steps; ++k) {
    const int32_t px = a.x + k * sx, py = a.y + k * sy;
    if (((px | py) & 1) == 0 && is_double_corner(grid, px / 2, py / 2)) return false;
  }
  return true;
}

}  // namespace

bool is_double_corner(const Grid& grid, int32_t gx, int32_t gy) {
  const bool nw = wall_at(grid, gx - 1, gy - 1), ne = wall_at(grid, gx, gy - 1);
  const bool sw = wall_at(grid, gx - 1, gy), se = wall_at(grid, gx, gy);
  return (nw && se && !ne && !sw) || (ne && sw && !nw && !se);
}

bool segment_clear(const Grid& grid, AnyAnglePoint a, AnyAnglePoint b) {
  if (a == b) return true;
  bool clear;
  if (a.x != b.x) {
    clear = a.x < b.x ? cells_clear<false>(grid, a.x, a.y, b.x, b.y)
                      : cells_clear<false>(grid, b.x, b.y, a.x, a.y);
  } else {
    clear =
        a.y < b.y ? cells_clear<true>(grid, a.y, a.x, b.y, b.x) : cells_clear<true>(grid, b.y, b.x, a.y, a.x);
  }
  return clear && no_double_corner_inside(grid, a, b);
}

bool swept_segment_clear(const Grid& grid, AnyAnglePoint a, AnyAnglePoint b) {
  if (a == b) return true;
  // Along a line of the grid the sweep lets an edge two walls share pass.
  if (a.x == b.x || a.y == b.y) return segment_clear(grid, a, b);
  return no_double_corner_inside(grid, a, b);
}
