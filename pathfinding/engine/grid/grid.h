// The grid record: one rectangular area of free and wall cells, `width` x
// `height` (each a multiple of 8, the outermost ring of cells walled), and
// everything the library derives from its walls. Every part of the engine
// works on the grid it is given; nothing reads a global area.
//
// Two wall maps, one bit per cell, most significant bit first:
//   wall_rows     `height` lines of row_stride = width / 8 bytes; line y
//                 holds the cells (0..width-1, y);
//   wall_columns  `width` lines of column_stride = height / 8 bytes; line x
//                 holds the cells (x, 0..height-1).
// Each map has its stride + kGuardExtra zero bytes before its first line
// and after its last, so that the word-wise scans can read the lines on
// either side of a border line and a word beyond either end of a line
// without leaving the allocation. The walls take width x height / 4 bytes.
// A map of 2 MiB or more starts on a huge page (grid.cpp).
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
#include "pathfinding/engine/grid/cell_costs_record.h"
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
  int32_t width = 0;          // cells per row; 0 while there is no usable area
  int32_t height = 0;         // rows
  int32_t row_stride = 0;     // bytes per line of wall_rows: width / 8
  int32_t column_stride = 0;  // bytes per line of wall_columns: height / 8
  uint8_t* wall_rows = nullptr;
  uint8_t* wall_columns = nullptr;
  WallChanges changes;
  CellCosts costs;  // what each cell costs to cross (cell_costs.h); none: all 1
  // Derived from the walls (derived_maps.h): made and brought up to date by
  // the queries that read them.
  mutable DerivedMaps derived;
  PathContext* contexts_head = nullptr;  // A* contexts made for this grid
  PathContext* contexts_tail = nullptr;
};

inline constexpr int32_t kMaxAreaSize = 16384;
// Grids of the grid API add a walled ring around the caller's cells and
// round each side up to a multiple of 8.
inline constexpr int32_t kMaxPaddedAreaSize = 16392;

// RowStride + kGuardExtra bytes guard each side of a map. The scans load up
// to 8 bytes at a time, so the guard is wider than a 32-bit word needs.
inline constexpr int32_t kGuardExtra = 8;

// Pools of the library: one for the wall maps and the derived maps, one for
// its lists (search contexts, grid records) and for the fill's work memory.
MemoryPool& bitmap_pool();
MemoryPool& list_pool();

// Gives `grid` a fresh area of width x height cells with a walled border,
// after releasing what it held. False, with the grid left empty (width and
// height 0), when a side is not a positive multiple of 8 up to
// kMaxPaddedAreaSize or memory ran out.
bool grid_build(Grid& grid, int32_t width, int32_t height);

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

// Copies the walls of `from` into `to`, which must have the same sides.
void grid_copy_walls(const Grid& from, Grid& to);

inline bool inside_area(const Grid& grid, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(grid.width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(grid.height);
}

// Cells of the area, as the derived maps and search memories count them.
inline int64_t grid_cells(const Grid& grid) { return static_cast<int64_t>(grid.width) * grid.height; }

// The longer side, for the node tables of A* and the jump point search,
// which key their records on a square of that side.
inline int32_t grid_longer_side(const Grid& grid) {
  return grid.width > grid.height ? grid.width : grid.height;
}

// Bit `pos` of line `line` of a map with `stride` bytes per line.
inline int32_t map_bit(const uint8_t* map, int64_t stride, int32_t pos, int32_t line) {
  return (map[static_cast<int64_t>(line) * stride + (pos >> 3)] >> (7 - (pos & 7))) & 1;
}

// Wall test without the bounds test, for callers that know the cell is inside.
inline int32_t wall_bit(const Grid& grid, int32_t x, int32_t y) {
  return map_bit(grid.wall_rows, grid.row_stride, x, y);
}

// Whether every border cell is a wall. grid_delete_wall keeps it so, but
// the maps derived from the walls check it at each full build rather than
// rely on it: their answers hold only while the scans stop on the border.
inline bool area_border_walled(const Grid& grid) {
  const int32_t right = grid.width - 1;
  const int32_t bottom = grid.height - 1;
  for (int32_t x = 0; x <= right; ++x)
    if (!wall_bit(grid, x, 0) || !wall_bit(grid, x, bottom)) return false;
  for (int32_t y = 0; y <= bottom; ++y)
    if (!wall_bit(grid, 0, y) || !wall_bit(grid, right, y)) return false;
  return true;
}

// Wall test with the bounds test: outside the area counts as wall.
inline int32_t wall_at(const Grid& grid, int32_t x, int32_t y) {
  return inside_area(grid, x, y) ? wall_bit(grid, x, y) : 1;
}
