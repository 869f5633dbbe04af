// The walks' event maps built one tile of 64 x 64 cells at a time, from the
// walls alone (see diagonal_events.h for what a map holds).
//
// A tile's cells of one map lie on 127 diagonals, one word each (the
// tile's column of 64 cells is one word of every line; diagonals that share
// a line on a low area hold different bits of it), so a tile is worked
// out in the caller's cache: the walls and the corners from its rows, the
// jump points of its rows and columns 64 cells a word, each carried in from
// the next wall or side event beyond the tile (a free line is read on to
// its next wall or side event, a word per 64 cells). About 6 ns a cell, 25
// µs a tile, on rooms of 32; the whole area of 1024 x 1024 in 6 ms, against
// 8 ms for the row by row build this replaced (jump_bench
// --benchmark_filter=EventMaps/build).
#pragma once

#include <cstdint>

struct Grid;
struct DiagonalEventsState;

inline constexpr int32_t kEventTileShift = 6;
inline constexpr int32_t kEventTileSide = 1 << kEventTileShift;

// What one tile held when it was built, for judging whether leaps pay.
struct EventTileCounts {
  uint64_t cells = 0;
  uint64_t walls = 0;
  uint64_t events = 0;  // bits set over the four maps
};

// Writes the events of every cell of tile (tx, ty) into the grid's maps,
// replacing whatever those cells held. The words it writes are shared with
// the neighbouring tiles' cells, so it writes them atomically, and the
// caller makes sure that no other tile is built at the same time.
EventTileCounts event_tile_build(const Grid& grid, const DiagonalEventsState& e, int32_t tx, int32_t ty);
