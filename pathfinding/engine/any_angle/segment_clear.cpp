#include "pathfinding/engine/any_angle/segment_clear.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "pathfinding/engine/grid/grid.h"

namespace {

// A line of one of the wall maps: cells 0 .. length - 1, most significant
// bit first (grid.h).
struct MapLine {
  const uint8_t* bits;  // null: the line lies outside the area
  int64_t length;
};

// 64 cells from cell i at bit 63 down; the low (i & 7) bits are not the
// line's. The maps' guard bytes cover a read past the last line.
uint64_t map_word(const MapLine& l, int64_t i) {
  uint64_t word;
  std::memcpy(&word, l.bits + (i >> 3), sizeof word);
  return __builtin_bswap64(word) << (i & 7);
}

// Whether cells from .. to of the line hold a wall; with `also`, a wall in
// both lines at the same cell (an edge two walls share). Cells off the area
// are walls.
bool walls_in_run(const MapLine& l, const MapLine* also, int64_t from, int64_t to) {
  if (from > to) return false;
  if (!l.bits) return also ? walls_in_run(*also, nullptr, from, to) : true;
  if (also && !also->bits) return walls_in_run(l, nullptr, from, to);
  if (from < 0 || to >= l.length) return true;
  while (from <= to) {
    uint64_t word = map_word(l, from);
    if (also) word &= map_word(*also, from);
    const int64_t n = std::min<int64_t>(64 - (from & 7), to - from + 1);
    if (word >> (64 - n)) return true;
    from += n;
  }
  return false;
}

// The frame is the area itself (cell (u, v) is cell (u, v)) or its
// transpose. Line u of the frame: the cells (u, v) for every v.
template <bool kTransposed>
MapLine frame_line(const Grid& grid, int64_t u) {
  // Untransposed, (u, v) is cell (u, v): column u of the area.
  const int64_t lines = kTransposed ? grid.height : grid.width;
  const int64_t length = kTransposed ? grid.width : grid.height;
  if (u < 0 || u >= lines) return {nullptr, length};
  return kTransposed ? MapLine{grid.wall_rows + u * grid.row_stride, length}
                     : MapLine{grid.wall_columns + u * grid.column_stride, length};
}

// Across the frame: the cells (u, v) for every u.
template <bool kTransposed>
MapLine frame_across(const Grid& grid, int64_t v) {
  return frame_line<!kTransposed>(grid, v);
}

// The cells the segment's interior crosses, column by column of the frame,
// for au < bu; each column's cells are a run of one of the wall maps' lines,
// read a word at a time. The caller puts the segment's shorter extent
// along u, so that the runs are long and the columns few.
template <bool kTransposed>
bool cells_clear(const Grid& grid, int64_t au, int64_t av, int64_t bu, int64_t bv) {
  const int64_t du = bu - au, dv = bv - av;
  if (dv == 0) {
    // Along a line of cells' centres, or along their edges.
    const int64_t first = floor_div(au, 2), last = ceil_div(bu, 2) - 1;
    if (av & 1) return !walls_in_run(frame_across<kTransposed>(grid, (av - 1) / 2), nullptr, first, last);
    const MapLine below = frame_across<kTransposed>(grid, av / 2);
    return !walls_in_run(frame_across<kTransposed>(grid, av / 2 - 1), &below, first, last);
  }
  for (int64_t c = floor_div(au, 2); 2 * c < bu; ++c) {
    const int64_t u0 = 2 * c > au ? 2 * c : au;
    const int64_t u1 = 2 * c + 2 < bu ? 2 * c + 2 : bu;
    // v at u0 and u1, times du.
    const int64_t n0 = av * du + dv * (u0 - au), n1 = av * du + dv * (u1 - au);
    const int64_t lo = n0 < n1 ? n0 : n1, hi = n0 < n1 ? n1 : n0;
    // Cells whose open span meets the open span (lo, hi) / du.
    if (walls_in_run(frame_line<kTransposed>(grid, c), nullptr, floor_div(lo, 2 * du),
                     ceil_div(hi, 2 * du) - 1))
      return false;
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
  // Columns along the shorter extent (x for a steep segment), the runs
  // along the longer; a segment along a line of the grid goes along it.
  const int64_t dx = std::abs(static_cast<int64_t>(b.x) - a.x),
                dy = std::abs(static_cast<int64_t>(b.y) - a.y);
  const bool along_x = dy == 0 || (dx != 0 && dx < dy);
  bool clear;
  if (along_x) {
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
