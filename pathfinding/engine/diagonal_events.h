// Event maps of the diagonal walks: where a walk must stop and look.
//
// Most cells a diagonal walk passes are quiet: free, both scans from them
// find nothing, and the corner test lets the walk go on; such a step relaxes
// nothing. A walk direction's map marks every cell that may not be quiet
// for that direction (and the whole border), so a walk finds its next cell
// worth a look with one bit scan and does there exactly what it did before.
// A cell (x, y) is an event of the walk (sx, sy) when
//   - it is a wall, or on the border;
//   - its row scan toward sx would give a jump point (no goal on the row);
//   - its column scan toward sy would give a jump point (no goal on it);
//   - the corner test from it ends the walk: (x + sx, y) and (x, y + sy)
//     are both walls.
// The goal's row and column are events too, but by arithmetic in the walk.
//
// Layout: one map per direction, each AreaSize lines of 64-bit words (least
// significant bit first), cell (x, y) at bit x of line (x - y) mod AreaSize
// for (+1, +1) and (-1, -1), of line (x + y) mod AreaSize for (+1, -1) and
// (-1, +1). A walk stays on one line; the border, always an event, ends it
// before the line wraps onto another diagonal.
//
// Memory: 4 bits per cell (rounded up to whole words per line), from the
// library's bitmap pool, released with the grid's area.
//
// Kept up to date lazily: the first search after wall edits brings the maps
// to the current walls, once, whichever thread asks first. A single edit at
// (x, y) recomputes the cells of rows y - 1 .. y + 1 and columns x - 1 ..
// x + 1 whose scans can reach it (up to the walls around it); many edits, a
// new area or an edit the ring has lost rebuild all maps in one pass.
// Without memory, or while a border cell reads free (the walls' scans would
// then not stop on it), the maps are not used and the walks step cell by
// cell; so they do where most free cells are events and a leap would pass
// too few cells to pay for itself.
#pragma once

#include <cstdint>

struct Grid;

// Index of a walk direction's map.
constexpr int event_map_index(int sx, int sy) { return sx == sy ? (sx > 0 ? 0 : 1) : (sx > 0 ? 2 : 3); }

struct DiagonalEvents {
  const uint64_t* maps = nullptr;  // 4 maps of `size` lines, `words` each
  int32_t size = 0;
  int32_t words = 0;  // per line
  // False when most free cells are events (dense random walls, a maze of
  // one-cell corridors): a leap then passes too few cells to pay for its
  // lookup. Judged at each full build; the answers are the same either way.
  bool worth_leaping = false;
};

// The maps matching the current walls, brought up to date if need be.
// False when they cannot be used: the walks then step cell by cell.
bool diagonal_events_current(const Grid& grid, DiagonalEvents* out);

// Releases the maps, with the grid's area. No search may run meanwhile.
void diagonal_events_release(const Grid& grid);

// Testing: the events of one cell computed from its scans, one bit per
// map (bit event_map_index(sx, sy)).
uint32_t diagonal_events_of_cell(const Grid& grid, int32_t x, int32_t y);
