#include "pathfinding/engine/any_angle/visible_corners.h"

#include <algorithm>
#include <cstring>

#include "pathfinding/engine/grid/grid.h"

namespace {

bool less(Slope a, Slope b) { return a.n * b.d < b.n * a.d; }

// The four cones: a cone point (u, w) has lateral u and depth w.
enum Cone { kDown, kUp, kRight, kLeft };

AnyAnglePoint to_cone(Cone cone, AnyAnglePoint p) {
  switch (cone) {
    case kDown: return p;
    case kUp: return {p.x, -p.y};
    case kRight: return {p.y, p.x};
    case kLeft: break;
  }
  return {p.y, -p.x};
}

AnyAnglePoint to_world(Cone cone, int64_t u, int64_t w) {
  const auto a = static_cast<int32_t>(u), b = static_cast<int32_t>(w);
  switch (cone) {
    case kDown: return {a, b};
    case kUp: return {a, -b};
    case kRight: return {b, a};
    case kLeft: break;
  }
  return {-b, a};
}

// A cone's row of cells as a line of one of the grid's wall maps: the
// cone's lateral axis runs along the line (rows of the row-major map for
// the down and up cones, of the transposed one for right and left), so
// that runs of free cells are skipped a word at a time. Cells off the map
// are walls.
struct Line {
  const uint8_t* bits = nullptr;  // null: the line lies outside the area
  int64_t length = 0;
};

Line cone_line(const Grid& grid, Cone cone, int64_t j) {
  const bool rows = cone == kDown || cone == kUp;
  const int64_t line = cone == kDown || cone == kRight ? j : -j - 1;
  const int64_t lines = rows ? grid.height : grid.width;
  if (line < 0 || line >= lines) return {};
  if (rows) return {grid.wall_rows + line * grid.row_stride, grid.width};
  return {grid.wall_columns + line * grid.column_stride, grid.height};
}

// 64 cells of the line from cell i (0 <= i < length) at bit 63 down; the
// low (i & 7) bits are not the line's. The maps' guard bytes cover the
// read past the last line.
uint64_t line_word(const Line& l, int64_t i) {
  uint64_t word;
  std::memcpy(&word, l.bits + (i >> 3), sizeof word);
  return __builtin_bswap64(word) << (i & 7);
}

// The first wall cell in [i, last], or last + 1.
int64_t next_wall(const Line& l, int64_t i, int64_t last) {
  if (!l.bits || i < 0) return i;
  while (i <= last) {
    if (i >= l.length) return i;
    const uint64_t word = line_word(l, i);
    const int64_t valid = 64 - (i & 7);
    if (word != 0) {
      const int64_t k = __builtin_clzll(word);
      if (k < valid) return std::min(i + k, l.length);
    }
    i += valid;
  }
  return last + 1;
}

// The first free cell in [i, last], or last + 1.
int64_t next_free(const Line& l, int64_t i, int64_t last) {
  if (!l.bits) return last + 1;
  if (i < 0) i = 0;
  while (i <= last) {
    if (i >= l.length) return last + 1;
    const uint64_t word = ~line_word(l, i);
    const int64_t valid = 64 - (i & 7);
    if (word != 0) {
      const int64_t k = __builtin_clzll(word);
      if (k < valid) return i + k < l.length ? std::min(i + k, last + 1) : last + 1;
    }
    i += valid;
  }
  return last + 1;
}

// +1 where the cone's frame keeps the orientation of the world, -1 where
// it mirrors it.
int32_t cone_orientation(Cone cone) { return cone == kDown || cone == kLeft ? 1 : -1; }

bool convex_corner(const Grid& grid, AnyAnglePoint p) {
  const int32_t x = p.x / 2, y = p.y / 2;
  return wall_at(grid, x - 1, y - 1) + wall_at(grid, x, y - 1) + wall_at(grid, x - 1, y) +
             wall_at(grid, x, y) ==
         1;
}

// Narrows [lo, hi] to the directions (s, 1) of the cone inside the bound;
// false when none is left.
bool narrow(Cone cone, const DirectionBound& bound, Slope& lo, Slope& hi) {
  const AnyAnglePoint p = to_cone(cone, bound.p);
  const int64_t sign = bound.sign * cone_orientation(cone);
  // sign * cross(p, (s, 1)) = sign * (p.x - p.y * s) >= 0
  const int64_t a = sign * p.x, b = sign * p.y;
  if (b == 0) return a >= 0;
  if (b > 0) {
    const Slope bound_hi{a, b};
    if (less(bound_hi, hi)) hi = bound_hi;
  } else {
    const Slope bound_lo{-a, -b};
    if (less(lo, bound_lo)) lo = bound_lo;
  }
  return !less(hi, lo);
}

// The open interval of directions through the interior of cells
// [i0, i1] of a row, seen from the origin at depths d0 .. d1.
void run_sector(int64_t ou, int64_t i0, int64_t i1, int64_t d0, int64_t d1, Slope& a, Slope& b) {
  const int64_t left = 2 * i0 - ou, right = 2 * i1 + 2 - ou;
  // Corners at depth 0 lie on the origin's line: their directions are
  // infinite (the origin itself gives none).
  a = left < 0 ? Slope{left, d0} : Slope{left, d1};
  b = right > 0 ? Slope{right, d0} : Slope{right, d1};
  if (a.d == 0 && a.n == 0) a = Slope{0, 1};
  if (b.d == 0 && b.n == 0) b = Slope{0, 1};
  if (a.d == 0) a.n = a.n < 0 ? -1 : 1;
  if (b.d == 0) b.n = b.n < 0 ? -1 : 1;
}

// pool_array_push with its common case inline: the sweep pushes an
// interval or two per row.
inline bool push_interval(PoolArray<SlopeInterval>& a, const SlopeInterval& in) {
  if (__builtin_expect(a.count < a.capacity, 1)) {
    a.items[a.count++] = in;
    return true;
  }
  return pool_array_push(a, in);
}

struct Sweep {
  const Grid& grid;
  SweepMemory& memory;
  void (*found)(void*, AnyAnglePoint);
  void* context;
  SweepExtent* extent;
};

// Cells first .. last of the cone's row j, added to the extent.
void note_cells(SweepExtent& e, Cone cone, int64_t first, int64_t last, int64_t j) {
  const int64_t line = cone == kDown || cone == kRight ? j : -j - 1;
  const bool rows = cone == kDown || cone == kUp;
  const int64_t x0 = rows ? first : line, x1 = rows ? last : line;
  const int64_t y0 = rows ? line : first, y1 = rows ? line : last;
  if (e.probe) {
    e.touched = e.touched || (e.px >= x0 - 1 && e.px <= x1 + 1 && e.py >= y0 - 1 && e.py <= y1 + 1);
    return;
  }
  if (e.cells) e.cells(e.cells_context, x0, y0, x1, y1);
  e.x0 = std::min(e.x0, x0);
  e.x1 = std::max(e.x1, x1);
  e.y0 = std::min(e.y0, y0);
  e.y1 = std::max(e.y1, y1);
}

// The convex corners on the line between rows j and j + 1 (depth `depth`)
// inside the interval: only points beside a wall cell of either row can be
// one, and the word scans find those.
void report_points(Sweep& s, Cone cone, int64_t ou, int64_t j, int64_t depth, const SlopeInterval& in) {
  int64_t u = ou + ceil_div(in.lo.n * depth, in.lo.d);
  const int64_t last = ou + floor_div(in.hi.n * depth, in.hi.d);
  if (u & 1) ++u;
  if (u > last) return;
  // Point x lies between cells x - 1 and x of both rows.
  int64_t x = floor_div(u, 2);
  const int64_t x_last = floor_div(last, 2);
  const Line above = cone_line(s.grid, cone, j), below = cone_line(s.grid, cone, j + 1);
  const int64_t w = 2 * j + 2;
  while (x <= x_last) {
    const int64_t c = std::min(next_wall(above, x - 1, x_last), next_wall(below, x - 1, x_last));
    if (c > x_last) break;
    for (int64_t p = std::max(x, c); p <= std::min(c + 1, x_last); ++p) {
      const AnyAnglePoint point = to_world(cone, 2 * p, w);
      if (convex_corner(s.grid, point)) s.found(s.context, point);
    }
    x = std::max(x, c + 2);
  }
}

// The lateral offsets (from the origin) that the ellipse may hold at
// depth d, widened by a cell against rounding: |w| >= d and
// |w goal| >= |d - goal depth| bound each distance by what the other leaves.
bool ellipse_row(double reach, int64_t gu, int64_t gw, int64_t d, int64_t& low, int64_t& high) {
  const double near = reach - std::fabs(static_cast<double>(d - gw)), far = reach - static_cast<double>(d);
  const double a2 = near * near - static_cast<double>(d) * static_cast<double>(d);
  const double b2 = far * far - static_cast<double>(d - gw) * static_cast<double>(d - gw);
  if (near < 0 || far < 0 || a2 < 0 || b2 < 0) return false;
  const double a = std::sqrt(a2), b = std::sqrt(b2);
  const double lo = std::max(-a, static_cast<double>(gu) - b), hi = std::min(a, static_cast<double>(gu) + b);
  if (lo > hi + 4) return false;
  low = static_cast<int64_t>(std::floor(lo)) - 2;
  high = static_cast<int64_t>(std::ceil(hi)) + 2;
  return true;
}

bool sweep_cone(Sweep& s, Cone cone, AnyAnglePoint origin, Slope lo, Slope hi, const SweepWedge& wedge) {
  const AnyAnglePoint o = to_cone(cone, origin);
  const int64_t ou = o.x, ow = o.y;
  const bool bounded = wedge.reach < HUGE_VAL;
  const AnyAnglePoint goal = to_cone(cone, wedge.goal);
  const int64_t gu = goal.x - ou, gw = goal.y - ow;
  PoolArray<SlopeInterval>* current = &s.memory.current;
  PoolArray<SlopeInterval>* next = &s.memory.next;
  current->clear();
  if (!pool_array_push(*current, SlopeInterval{lo, hi})) return false;
  // The border ring of walls closes every interval; the bound on rows is
  // a guard should it ever be open.
  const int64_t rows = 2 * (static_cast<int64_t>(s.grid.width) + s.grid.height) + 4;
  for (int64_t j = floor_div(ow, 2), row = 0; !current->empty() && row < rows; ++j, ++row) {
    const int64_t top = 2 * j > ow ? 2 * j : ow;
    const int64_t d0 = top - ow, d1 = 2 * j + 2 - ow;
    const Line line = cone_line(s.grid, cone, j);
    next->clear();
    Slope ellipse_lo{-1, 0}, ellipse_hi{1, 0};
    if (bounded) {
      int64_t low, high;
      if (!ellipse_row(wedge.reach, gu, gw, d1, low, high)) break;
      ellipse_lo = {low, d1};
      ellipse_hi = {high, d1};
    }
    for (SlopeInterval in : *current) {
      if (less(in.lo, ellipse_lo)) in.lo = ellipse_lo;
      if (less(ellipse_hi, in.hi)) in.hi = ellipse_hi;
      if (less(in.hi, in.lo)) continue;
      // The cells of the row the interval's directions touch, and a half
      // cell more each way against rounding (a cell no direction of the
      // interval passes through changes nothing).
      const double lo_slope = static_cast<double>(in.lo.n) / static_cast<double>(in.lo.d);
      const double hi_slope = static_cast<double>(in.hi.n) / static_cast<double>(in.hi.d);
      const int64_t umin =
          ou + static_cast<int64_t>(std::floor(lo_slope * static_cast<double>(in.lo.n < 0 ? d1 : d0))) - 1;
      const int64_t umax =
          ou + static_cast<int64_t>(std::ceil(hi_slope * static_cast<double>(in.hi.n > 0 ? d1 : d0))) + 1;
      const int64_t first = ceil_div(umin, 2) - 1, last = floor_div(umax, 2);
      // The row and the next, whose cells report_points() reads, a cell
      // wider each way.
      if (s.extent) {
        note_cells(*s.extent, cone, first - 1, last + 1, j);
        note_cells(*s.extent, cone, first - 1, last + 1, j + 1);
      }
      Slope open = in.lo;
      bool closed = false;  // the interval ends with the run under way
      for (int64_t i = first; i <= last && !closed;) {
        i = next_wall(line, i, last);
        if (i > last) break;
        const int64_t end = next_free(line, i + 1, last) - 1;
        Slope a, b;
        run_sector(ou, i, end, d0, d1, a, b);
        if (!less(a, open)) {
          const Slope piece_hi = less(a, in.hi) ? a : in.hi;
          if (!less(piece_hi, open) && !push_interval(*next, SlopeInterval{open, piece_hi})) return false;
        }
        if (less(open, b)) open = b;
        if (less(in.hi, open)) closed = true;
        i = end + 1;
      }
      if (!closed && !less(in.hi, open) && !push_interval(*next, SlopeInterval{open, in.hi})) return false;
    }
    for (const SlopeInterval& in : *next) report_points(s, cone, ou, j, d1, in);
    PoolArray<SlopeInterval>* swap = current;
    current = next;
    next = swap;
  }
  return true;
}

}  // namespace

bool sweep_visible_corners(const Grid& grid, AnyAnglePoint origin, const SweepWedge& wedge,
                           SweepMemory& memory, void (*found)(void*, AnyAnglePoint), void* context,
                           SweepExtent* extent) {
  Sweep s{grid, memory, found, context, extent};
  for (Cone cone : {kDown, kUp, kRight, kLeft}) {
    Slope lo{-1, 1}, hi{1, 1};
    bool open = true;
    for (int32_t k = 0; k < wedge.count && open; ++k) open = narrow(cone, wedge.bounds[k], lo, hi);
    if (open && !sweep_cone(s, cone, origin, lo, hi, wedge)) return false;
  }
  return true;
}

void sweep_memory_free(SweepMemory& memory) {
  pool_array_free(memory.current);
  pool_array_free(memory.next);
}
