// The geometry of convex wall corners that the search and its graph share.
//
// A convex corner is a grid point with exactly one wall among its four
// cells. A taut path bends there round that wall: it comes in with the
// wall on the inside of its turn and leaves with it there too. Coordinates
// are doubled (segment_clear.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "pathfinding/engine/any_angle/segment_clear.h"
#include "pathfinding/engine/grid/grid.h"

inline int64_t cross(AnyAnglePoint a, AnyAnglePoint b) {
  return static_cast<int64_t>(a.x) * b.y - static_cast<int64_t>(a.y) * b.x;
}

inline int32_t sign_of(int64_t v) { return (v > 0) - (v < 0); }

// Exact squares (coordinates below 2^16) and a correctly rounded root: the
// same lengths on every platform.
inline double distance(AnyAnglePoint a, AnyAnglePoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

inline bool convex_corner(const Grid& grid, int32_t x, int32_t y) {
  return wall_at(grid, x - 1, y - 1) + wall_at(grid, x, y - 1) + wall_at(grid, x - 1, y) +
             wall_at(grid, x, y) ==
         1;
}

// The direction from a convex corner (doubled) into its one wall cell, (+-1, +-1).
inline AnyAnglePoint wall_side(const Grid& grid, AnyAnglePoint p) {
  const int32_t x = p.x / 2, y = p.y / 2;
  if (wall_at(grid, x - 1, y - 1)) return {-1, -1};
  if (wall_at(grid, x, y - 1)) return {1, -1};
  if (wall_at(grid, x - 1, y)) return {-1, 1};
  return {1, 1};
}

// Whether a taut path may leave a corner whose wall lies towards `wall` in
// direction `step`: for some way in from outside the wall, `step` turns
// the same way as the way in does towards the wall, and stays short of the
// wall. With the wall in the (+, +) quadrant these are the directions of
// (+, -] and (-, +] quadrants: x > 0 and y <= 0, or x <= 0 and y > 0.
inline bool taut_direction(AnyAnglePoint wall, AnyAnglePoint step) {
  const int64_t a = static_cast<int64_t>(step.x) * wall.x, b = static_cast<int64_t>(step.y) * wall.y;
  return (a > 0 && b <= 0) || (a <= 0 && b > 0);
}
