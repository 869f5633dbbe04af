// Event maps of the shortest-path search's diagonal walks, one set per move
// rule: where a walk must stop and look.
//
// A walk (sx, sy) passes most cells without doing anything: the cell is
// free, the walk may leave it diagonally, it is no forced node, and the
// straight scans from it toward sx and sy find nothing. A map marks every
// cell of its direction that may not be so quiet, and the whole border, so
// that a walk finds the next cell worth a look with one bit scan and does
// there exactly what a walk stepping cell by cell does. Cell (x, y) is an
// event of the walk (sx, sy) under a rule when
//   - it is a wall, or on the border;
//   - the rule refuses the diagonal step from it: (x + sx, y) and
//     (x, y + sy) both walls (toolkit rule), either of them (no corner cut);
//   - toolkit rule: a walk arriving at it becomes a node, as passing a
//     wall's corner opens another diagonal there;
//   - its row scan toward sx (from x + sx) or its column scan toward sy
//     (from y + sy) finds a jump point with no goal on the line
//     (shortest_scan.h, the very scans the search runs).
// The goal's row and column are events too, but by arithmetic in the walk.
//
// Layout (as the JPS walks' maps, diagonal_events.h): per rule four maps, one
// per direction (event_map_index), each `height` lines of (width + 63) / 64
// 64-bit words, least significant bit first; cell (x, y) at bit x of line
// (x - y) mod height for (+1, +1) and (-1, -1), of line (x + y) mod height
// for (+1, -1) and (-1, +1) (event_line_any). Two cells of a line
// never share an x, a walk stays on one line, and the border ends it
// before the line wraps.
//
// Memory: 4 bits per cell and rule (each line rounded up to whole words of
// 64 cells across), from the library's bitmap pool: 4 x height x
// ceil(width / 64) words per rule; 512 KiB per rule for a 1024 x 1024 grid,
// 128 KiB for 4096 x 64.
// Build: one word-wise pass over every row and column, then one bit set per
// event: about 10 ns a cell and rule (2.5 ms for a 512 grid, 10 ms for a
// 1024 grid of rooms; shortest_bench ShortestEvents/build). On an area more
// than twice as wide as high each bit set takes a modulo for its line.
// One edit: the cells of rows y - 1 .. y + 1 and columns x - 1 .. x + 1
// whose scans or step tests can read (x, y), up to the walls around them,
// are recomputed from their scans: 2-5 us on 1024 grids of scattered walls,
// rooms or mazes, 0.4 ms at worst on an open 1024 grid, whose six lines are
// all free (ShortestEvents/one_edit).
//
// Kept up to date lazily, once per wall version, by the first query under
// the rule that needs them (derived_sync.h); up to kMostEditsPatched single
// edits are patched, more, a bulk edit, a new area or an edit the ring has
// lost rebuild. Without memory, or while a border cell reads free, the maps
// are not used and the walks step cell by cell with the same answers; so
// they do where most free cells are events and a leap would pass too few
// cells to pay for its lookup.
#pragma once

#include <cstdint>

#include "pathfinding/engine/shortest/shortest_path.h"

struct Grid;

// The maps of one rule matching the current walls, brought up to date if
// need be. False when they cannot be used or would not pay: the walks then
// step cell by cell.
bool shortest_events_current(const Grid& grid, MoveRule rule, ShortestEvents* out);

// Releases both rules' maps, with the grid's area. No search may run meanwhile.
void shortest_events_release(const Grid& grid);

// Testing: the events of one cell under `rule` from the definition above,
// one bit per direction (bit event_map_index(sx, sy)).
uint32_t shortest_events_of_cell(const Grid& grid, MoveRule rule, int32_t x, int32_t y);

// Testing: the bits the maps of `rule` hold for one cell (0 when there are
// no maps), and whether the latest full build judged leaping worth it.
uint32_t shortest_events_stored(const Grid& grid, MoveRule rule, int32_t x, int32_t y);
bool shortest_events_worth_leaping(const Grid& grid, MoveRule rule);
