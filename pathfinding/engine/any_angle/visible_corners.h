// Which grid points an origin may see: a sweep of the area outwards from
// the origin in four cones (down, up, right, left, each the directions
// within 45 degrees of its axis), row by row of cells, keeping the
// directions still open as closed intervals of slopes (exact integer
// fractions). A wall cell closes the open interval of directions through
// its interior, a run of wall cells in a row that of the run's interior
// (which holds their shared edges), so the points reported are those whose
// segment from the origin meets no wall's interior; grazing segments (along
// a wall's edge, through a double corner) are reported too and left to
// segment_clear(). Work grows with the area the origin sees inside the
// wedge asked for, not with the grid.
//
// Coordinates are doubled, as in segment_clear.h.
#pragma once

#include <cmath>
#include <cstdint>

#include "pathfinding/engine/any_angle/segment_clear.h"
#include "pathfinding/engine/grid/pool_array.h"

struct Grid;

// A direction n / d (lateral over depth) in a cone; d >= 0.
struct Slope {
  int64_t n;
  int64_t d;
};

struct SlopeInterval {
  Slope lo;
  Slope hi;
};

// The sweep's two rows of open intervals, reused from sweep to sweep.
struct SweepMemory {
  PoolArray<SlopeInterval> current;
  PoolArray<SlopeInterval> next;
};

// A half-plane of directions: those d with sign * cross(p, d) >= 0 (world
// vectors, doubled; cross(p, d) = p.x * d.y - p.y * d.x).
struct DirectionBound {
  AnyAnglePoint p;
  int32_t sign;
};

struct SweepWedge {
  DirectionBound bounds[2];
  int32_t count = 0;  // 0: every direction
  // Only points w with |origin w| + |w goal| <= reach can be of use (an
  // ellipse, doubled units; infinite: no limit). The ellipse is convex and
  // holds the origin, so a direction that leaves it never comes back: the
  // sweep drops it for good.
  AnyAnglePoint goal{};
  double reach = HUGE_VAL;
};

// The cells a sweep read, as a box of cells (inclusive; it may reach past
// the area): it holds every point the origin sees inside the wedge, and
// every wall cell that stopped its sight there.
// With `probe`, only whether the cells read came within a cell of cell
// (px, py), in `touched`.
struct SweepExtent {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX;
  int64_t x1 = INT64_MIN, y1 = INT64_MIN;
  bool probe = false;
  int64_t px = 0, py = 0;
  bool touched = false;
  // Without `probe`: each box of cells read also goes to `cells` (the
  // corner graph's blocks, corner_graph.h).
  void (*cells)(void* context, int64_t x0, int64_t y0, int64_t x1, int64_t y1) = nullptr;
  void* cells_context = nullptr;
};

// Calls found(context, point) for every convex wall corner (a grid point
// with exactly one wall among its four cells) in the wedge whose segment
// from `origin` meets no wall's interior; a point on a cone's edge may be
// reported twice. False when memory ran out (the report is then partial).
// With `extent`, the cells read are added to it.
bool sweep_visible_corners(const Grid& grid, AnyAnglePoint origin, const SweepWedge& wedge,
                           SweepMemory& memory, void (*found)(void* context, AnyAnglePoint point),
                           void* context, SweepExtent* extent = nullptr);

void sweep_memory_free(SweepMemory& memory);
