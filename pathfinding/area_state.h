// Module state of the pathfinding library: the one area of the process and
// its two wall maps, shared by every export.
//
// Both maps have AreaSize rows of RowStride = AreaSize / 8 bytes, one bit
// per cell, most significant bit first; WallRows row Y holds the cells
// (0..AreaSize-1, Y), WallColumns row X holds (X, 0..AreaSize-1). Each map
// has kGuardBytes zero bytes before row 0 and after its last row, so that
// the word-wise scans can read the lines on either side of a border line
// and a word beyond either end of a line without leaving the allocation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "heap/heap_exports.h"
#include "common/node_table_imports.h"
#include "memory_pool/memory_pool.h"

struct PathContext {
  ::NodeTable NodeTable;  // empty between searches
  ::NodeHeap NodeHeap;    // empty between searches
  PathContext* next;      // the PathContexts list
  // Made before the latest CreateArea: its table and heap are gone and
  // searches with it find nothing. The record itself is kept until unload,
  // so that a caller who holds on to it reads a flag, not freed memory.
  bool dropped;
};

struct AreaState {
  int32_t area_size = 0;   // AreaSize; 0 while there is no usable area
  int32_t row_stride = 0;  // RowStride
  uint8_t* wall_rows = nullptr;
  uint8_t* wall_columns = nullptr;
  PathContext* contexts_head = nullptr;
  PathContext* contexts_tail = nullptr;
};

inline constexpr int32_t kMaxAreaSize = 16384;

// RowStride + kGuardExtra bytes guard each side of a map. The scans load up
// to 8 bytes at a time, so the guard is wider than a 32-bit word needs.
inline constexpr int32_t kGuardExtra = 8;

extern AreaState g_area;

// Pools of the library: one for the wall maps, one for its lists (search
// contexts) and for the fill's work memory.
MemoryPool& bitmap_pool();
MemoryPool& list_pool();

// Records of dropped contexts that the list pool keeps until unload.
size_t dropped_context_count();

inline bool inside_area(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(g_area.area_size) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(g_area.area_size);
}

// Wall test without the bounds test, for callers that know the cell is inside.
inline int32_t wall_bit(const uint8_t* map, int32_t x, int32_t y) {
  return (map[static_cast<int64_t>(y) * g_area.row_stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Whether every border cell is a wall. DeleteWall keeps it so, but the maps
// derived from the walls check it at each full build rather than rely on it:
// their answers hold only while the scans stop on the border.
inline bool area_border_walled() {
  const int32_t last = g_area.area_size - 1;
  const uint8_t* rows = g_area.wall_rows;
  for (int32_t i = 0; i <= last; ++i)
    if (!wall_bit(rows, i, 0) || !wall_bit(rows, i, last) || !wall_bit(rows, 0, i) ||
        !wall_bit(rows, last, i))
      return false;
  return true;
}

// Wall test with the bounds test: outside the area counts as wall.
inline int32_t wall_at(int32_t x, int32_t y) {
  return inside_area(x, y) ? wall_bit(g_area.wall_rows, x, y) : 1;
}
