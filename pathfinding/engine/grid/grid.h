// The grid record: one square area of free and wall cells and everything
// the library derives from its walls. Every part of the engine works on the
// grid it is given; nothing reads a global area.
//
// Both wall maps have AreaSize rows of RowStride = AreaSize / 8 bytes, one
// bit per cell, most significant bit first; wall_rows row Y holds the cells
// (0..AreaSize-1, Y), wall_columns row X holds (X, 0..AreaSize-1). Each map
// has kGuardBytes zero bytes before row 0 and after its last row, so that
// the word-wise scans can read the lines on either side of a border line
// and a word beyond either end of a line without leaving the allocation.
//
// A grid is edited by one thread while nothing else uses it; searches on
// many threads may read it at once. The maps derived from the walls (the
// walks' event maps, the region labels) are brought up to date by the
// first query that needs them, once, under their own locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/node_table_imports.h"
#include "heap/heap_exports.h"
#include "memory_pool/memory_pool.h"
#include "pathfinding/engine/grid/derived_maps.h"
#include "pathfinding/engine/grid/wall_changes.h"

struct PathContext {
  ::NodeTable NodeTable;  // empty between searches
  ::NodeHeap NodeHeap;    // empty between searches
  PathContext* next;      // the grid's list of contexts
  // Made for a grid that has since been rebuilt: its table and heap are
  // gone and searches with it find nothing. The record itself is kept until
  // unload, so that a caller who holds on to it reads a flag, not freed
  // memory.
  bool dropped;
};

struct Grid {
  int32_t area_size = 0;   // AreaSize; 0 while there is no usable area
  int32_t row_stride = 0;  // RowStride
  uint8_t* wall_rows = nullptr;
  uint8_t* wall_columns = nullptr;
  WallChanges changes;
  // Derived from the walls (derived_maps.h): made and brought up to date by
  // the queries that read them.
  mutable DerivedMaps derived;
  PathContext* contexts_head = nullptr;  // A* contexts made for this grid
  PathContext* contexts_tail = nullptr;
};

inline constexpr int32_t kMaxAreaSize = 16384;
// Grids of the grid API add a walled ring around the caller's cells and
// round up to a multiple of 8.
inline constexpr int32_t kMaxPaddedAreaSize = 16392;

// RowStride + kGuardExtra bytes guard each side of a map. The scans load up
// to 8 bytes at a time, so the guard is wider than a 32-bit word needs.
inline constexpr int32_t kGuardExtra = 8;

// Pools of the library: one for the wall maps and the derived maps, one for
// its lists (search contexts, grid records) and for the fill's work memory.
MemoryPool& bitmap_pool();
MemoryPool& list_pool();

// Gives `grid` a fresh area of size x size cells with a walled border, after
// releasing what it held. False, with the grid left empty (area_size 0),
// when the size is not a positive multiple of 8 up to kMaxPaddedAreaSize or
// memory ran out.
bool grid_build(Grid& grid, int32_t size);

// Releases the grid's maps, derived maps and contexts; it is left empty.
// `dropped` receives the records of its contexts (see PathContext). The
// derived maps' state records stay, with their settings, for the next area.
void grid_release(Grid& grid, PathContext** dropped, size_t* dropped_count);

// Releases the grid as grid_release does and frees its derived maps' state
// records, before the record itself goes.
void grid_destroy(Grid& grid, PathContext** dropped, size_t* dropped_count);

// Single-cell edits; a cell outside the area is ignored, and so is a
// deletion on the border, which every scan and fill relies on.
void grid_add_wall(Grid& grid, int32_t x, int32_t y);
void grid_delete_wall(Grid& grid, int32_t x, int32_t y);

// Bulk edits: any number of grid_put_cell calls (the border excepted), then
// one grid_note_bulk_edit, after which the derived maps rebuild once.
void grid_put_cell(Grid& grid, int32_t x, int32_t y, bool wall);
void grid_note_bulk_edit(Grid& grid);

// Copies the walls of `from` into `to`, which must have the same size.
void grid_copy_walls(const Grid& from, Grid& to);

inline bool inside_area(const Grid& grid, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(grid.area_size) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(grid.area_size);
}

// Wall test without the bounds test, for callers that know the cell is inside.
inline int32_t wall_bit(const Grid& grid, const uint8_t* map, int32_t x, int32_t y) {
  return (map[static_cast<int64_t>(y) * grid.row_stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Whether every border cell is a wall. grid_delete_wall keeps it so, but
// the maps derived from the walls check it at each full build rather than
// rely on it: their answers hold only while the scans stop on the border.
inline bool area_border_walled(const Grid& grid) {
  const int32_t last = grid.area_size - 1;
  const uint8_t* rows = grid.wall_rows;
  for (int32_t i = 0; i <= last; ++i)
    if (!wall_bit(grid, rows, i, 0) || !wall_bit(grid, rows, i, last) || !wall_bit(grid, rows, 0, i) ||
        !wall_bit(grid, rows, last, i))
      return false;
  return true;
}

// Wall test with the bounds test: outside the area counts as wall.
inline int32_t wall_at(const Grid& grid, int32_t x, int32_t y) {
  return inside_area(grid, x, y) ? wall_bit(grid, grid.wall_rows, x, y) : 1;
}
