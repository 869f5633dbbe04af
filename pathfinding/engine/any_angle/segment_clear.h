// The exact line-of-sight test of the any-angle search, on a grid record's
// walls, in integer arithmetic.
//
// Points are in half-cell units ("doubled" coordinates): the grid point
// (x, y) is (2x, 2y) and the centre of cell (x, y) is (2x + 1, 2y + 1), so
// that both the corner and the centre convention are exact integers. Cell
// (x, y) is the closed square from (2x, 2y) to (2x + 2, 2y + 2); cells
// outside the area are walls.
//
// A segment is clear when its relative interior
//   - meets no wall cell's open interior,
//   - runs along no edge that two wall cells share, and
//   - passes through no grid point where two wall cells touch only at
//     their corners (its ends may be such a point).
// Cost: one step per cell column the segment crosses plus one per grid
// point on it; no allocation.
#pragma once

#include <cstdint>

struct Grid;

struct AnyAnglePoint {
  int32_t x;
  int32_t y;
  bool operator==(const AnyAnglePoint&) const = default;
};

bool segment_clear(const Grid& grid, AnyAnglePoint a, AnyAnglePoint b);

// segment_clear() for a segment known to meet no wall cell's open interior
// (a sweep reported it, visible_corners.h): only the grid points on it are
// left to check, and an edge two walls share where it runs along a line of
// the grid.
bool swept_segment_clear(const Grid& grid, AnyAnglePoint a, AnyAnglePoint b);

// Whether walls touch only diagonally at the grid point (gx, gy) (in cells).
bool is_double_corner(const Grid& grid, int32_t gx, int32_t gy);

// Floor and ceiling of n / d for d > 0.
inline int64_t floor_div(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
inline int64_t ceil_div(int64_t n, int64_t d) { return -floor_div(-n, d); }
