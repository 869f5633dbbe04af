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
// Layout: one map per direction, each `height` lines of ceil(width / 64)
// 64-bit words (least significant bit first), cell (x, y) at bit x of line
// (x - y) mod height for (+1, +1) and (-1, -1), of line (x + y) mod height
// for (+1, -1) and (-1, +1). The cells of a line have distinct x (their y
// differ mod height), so a line holds one row's worth of cells. A walk
// stays on one line; the border, always an event, ends it before the line
// wraps onto another diagonal.
//
// Memory: 4 x width x height bits (each line rounded up to whole words:
// 4 x height x ceil(width / 64) words) and 32 bits per tile of 64 x 64
// cells (ceil(width / 64) x ceil(height / 64) tiles), in one block from
// the library's bitmap pool, released with the grid's area.
//
// Built where the searches need them: a walk that reaches a tile not built
// for the current walls builds it (about 25 µs for the 4096 cells of a
// tile of rooms; see diagonal_event_tiles.h), once, whichever thread comes
// first. So the first search after CreateArea or a bulk edit pays for the
// tiles its walks cross, not for the whole area; each search that leaps
// over incomplete maps then builds more tiles for a quarter of its own
// time, until they are complete and the walks leap without looking at
// tiles; diagonal_events_current() builds the rest at once. The first search after wall edits brings the
// built tiles to the current walls, once: a single edit at (x, y) recomputes the cells of built tiles in rows
// y - 1 .. y + 1 and columns x - 1 .. x + 1 whose scans can reach it (up to the walls around it: 3 to 10 µs
// on the benchmark maps); many edits, a new area or an edit the ring has lost void every tile at once, in
// O(1), and the tiles are built anew as the walks reach them. Without memory, or while a border cell reads
// free (the walls' scans would then not stop on it), the maps are not used and the walks step cell by cell;
// so they do where most free cells are events and a leap would pass too few cells to pay for itself.
#pragma once

#include <cstdint>

#include "pathfinding/engine/jump/event_line.h"

struct Grid;

// Index of a walk direction's map.
constexpr int event_map_index(int sx, int sy) { return sx == sy ? (sx > 0 ? 0 : 1) : (sx > 0 ? 2 : 3); }

// The line of map `map` that holds cell (x, y) in a map of `lines` lines
// (the area's height): event_line.h.
inline int32_t event_map_line(int map, int32_t x, int32_t y, int32_t lines) {
  return event_line_any(map < 2, x, y, lines);
}

struct DiagonalEvents {
  const uint64_t* maps = nullptr;  // 4 maps of `height` lines, `words` each
  int32_t width = 0;               // the area's sides
  int32_t height = 0;
  int32_t words = 0;  // per line: ceil(width / 64)
  // False when most free cells are events (dense random walls, a maze of
  // one-cell corridors): a leap then passes too few cells to pay for its
  // lookup. Judged from the tiles built since the last new area or bulk
  // edit (leaping before any is); the answers are the same either way.
  bool worth_leaping = false;
  // Not null while some tiles are not built: a cell's bits hold only when
  // the stamp of its tile (row y >> 6, column x >> 6, `tiles_per_row` a
  // row) is `epoch` (an acquire load), and diagonal_events_build_tile()
  // makes it so. Map words are then read atomically (relaxed), as a tile
  // being built writes the words it shares with its neighbours.
  const uint32_t* tiles = nullptr;
  uint32_t epoch = 0;
  int32_t tiles_per_row = 0;  // ceil(width / 64)
};

// The maps matching the current walls in full, every tile built. False
// when they cannot be used: the walks then step cell by cell.
bool diagonal_events_current(const Grid& grid, DiagonalEvents* out);

// For a search: the maps brought to the current walls where they are
// built, the others left for the walks to build. False as above.
bool diagonal_events_for_search(const Grid& grid, DiagonalEvents* out);

// Builds tile (tx, ty) for the walls of the maps handed out by
// diagonal_events_for_search() unless it is built already. Any thread, while
// no edit runs.
void diagonal_events_build_tile(const Grid& grid, int32_t tx, int32_t ty);

// Builds tiles not built yet, in row order, for about `nanoseconds` (one
// tile at least), so that the maps become complete over the searches that
// follow a load and the walks leap without looking at tiles again. Any
// thread, while no edit runs.
void diagonal_events_build_more(const Grid& grid, uint64_t nanoseconds);

// Releases the maps, as a rebuild of the area does. No search may run
// meanwhile.
void diagonal_events_release(const Grid& grid);

// Testing: the grid's state, or nullptr before the first query made it.
struct DiagonalEventsState;
const DiagonalEventsState* diagonal_events_state(const Grid& grid);

// Testing: the events of one cell computed from its scans, one bit per
// map (bit event_map_index(sx, sy)).
uint32_t diagonal_events_of_cell(const Grid& grid, int32_t x, int32_t y);
