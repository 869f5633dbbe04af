// What a table's memory looks like, shared by the four operations
// (node_table.cpp) and the memory cache (node_table_memory.cpp). The design
// is described at the top of node_table.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/node_table_imports.h"

namespace node_table {

inline constexpr int32_t kMaxAreaSize = 65536;

// A page covers kPageWidth x kPageHeight cells.
inline constexpr int kPageShiftX = 4;
inline constexpr int kPageShiftY = 4;
inline constexpr int32_t kPageWidth = 1 << kPageShiftX;
inline constexpr int32_t kPageHeight = 1 << kPageShiftY;
inline constexpr int kPageCells = kPageWidth * kPageHeight;

// Records are handed out from chunks of kChunkRecords; a chunk never moves.
inline constexpr int kChunkShift = 10;
inline constexpr size_t kChunkRecords = size_t{1} << kChunkShift;
inline constexpr size_t kChunkBytes = kChunkRecords * sizeof(PathNode);

// A directory entry (index = page) or a page slot (index = record). Either
// is valid only while its stamp equals the table's generation, which is
// never 0, so zero-filled memory holds no valid entry.
struct Stamped {
  uint32_t stamp;
  uint32_t index;
};

struct Page {
  Stamped slots[kPageCells];
};

}  // namespace node_table

// One block from the pool holds this header followed by the directory.
struct NodeTableData {
  uint32_t generation;
  int32_t area_size;
  uint32_t directory_width;  // pages per row of pages
  size_t directory_entries;
  node_table::Stamped* directory;  // right behind the header

  node_table::Page* pages;  // one block; may move (found by index)
  uint32_t pages_used;      // in this generation
  uint32_t pages_held;      // capacity of the block

  PathNode** chunks;    // one block of chunk addresses
  size_t chunks_held;   // chunks allocated (kept across generations)
  size_t chunk_slots;   // capacity of `chunks`
  size_t records_used;  // in this generation

  NodeTableData* next_cached;  // link while in the cache
  size_t cached_bytes;         // pool bytes held, counted while cached
};

namespace node_table {

// A table memory for `area_size` (already checked), empty and with a fresh
// generation: taken from the cache when one fits, else newly allocated.
// nullptr when no memory can be had.
NodeTableData* memory_take(int32_t area_size);

// Hands a table's memory back: to the cache, or to the pool for real.
void memory_give(NodeTableData* table);

}  // namespace node_table
