// The node table: a map from a cell (x, y) of an area of side 1..65536 to a
// PathNode that keeps its address until the table is freed.
//
// Layout: a two-level direct index, no hashing.
//   directory  one entry {stamp, page index} per page of 16 x 16 cells,
//              right behind the table header: 8 bytes per 256 cells of the
//              area (2 MiB for 8192 x 8192, 128 MiB of mostly untouched
//              address space for 65536 x 65536).
//   pages      one block of pages, handed out in order as cells of new
//              pages get records; a page holds one slot {stamp, record
//              index} per cell, 2 KiB per page touched. The block may move
//              when it grows; the directory holds indices, not addresses.
//   records    chunks of 1024 PathNode (40 KiB) that never move, plus a list
//              of chunk addresses: index i lives at chunks[i >> 10] + (i &
//              1023). 40 bytes per record plus 8 per 1024.
// An entry or slot counts only when its stamp equals the table's
// generation. Emptying a table therefore costs nothing: bump the generation
// and start handing out pages and records from the front again.
//
// Cost: Hash_Search is two bounds tests and three dependent loads
// (directory, slot, chunk address); Hash_Add the same plus the record
// stores, and now and then a new chunk, a bigger page block or a bigger
// chunk list. Nothing is ever rehashed or chained.
//
// Memory reuse: Hash_Free gives the whole memory to a cache (at most
// kNodeTableCacheMemories memories and kNodeTableCacheBytes bytes, each
// memory trimmed to kNodeTableKeepBytes of pages and records); Hash_New
// takes the most recently given back memory of the same area size and bumps
// its generation. So a search that touches few cells pays neither for an
// area-sized allocation nor for zeroing one. Only when the 32-bit
// generation wraps is a memory's directory and pages zeroed. Reused records
// are zeroed one by one as Hash_Add hands them out.
//
// Limits: 2^32 records per table (the whole of a 65536 area), as far as
// memory goes. Hash_New's first two arguments (the callers' sizing hints)
// are ignored: every table takes a record for every cell of its area.
//
// Threads: a table is used by one thread at a time; different tables may be
// used on different threads at once. The cache is shared and locked, only
// inside Hash_New and Hash_Free.
#include <cstring>

#include "node_table/node_table_internal.h"
#include "node_table/node_table_layout.h"

using node_table::Page;
using node_table::Stamped;

namespace {

constexpr uint32_t kPageMaskX = node_table::kPageWidth - 1;
constexpr uint32_t kPageMaskY = node_table::kPageHeight - 1;
constexpr size_t kChunkMask = node_table::kChunkRecords - 1;

bool inside(const NodeTableData* t, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(t->area_size) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(t->area_size);
}

Stamped& directory_entry(NodeTableData* t, int32_t x, int32_t y) {
  const uint32_t row = static_cast<uint32_t>(y) >> node_table::kPageShiftY;
  const uint32_t column = static_cast<uint32_t>(x) >> node_table::kPageShiftX;
  return t->directory[size_t{row} * t->directory_width + column];
}

Stamped& page_slot(NodeTableData* t, uint32_t page, int32_t x, int32_t y) {
  const uint32_t cell = ((static_cast<uint32_t>(y) & kPageMaskY) << node_table::kPageShiftX) |
                        (static_cast<uint32_t>(x) & kPageMaskX);
  return t->pages[page].slots[cell];
}

PathNode* record_at(const NodeTableData* t, uint32_t index) {
  return t->chunks[index >> node_table::kChunkShift] + (index & kChunkMask);
}

// Room for one more page in this generation. Grows the page block
// geometrically; a table never needs more pages than directory entries.
[[gnu::noinline]] bool grow_pages(NodeTableData* t) {
  size_t wanted = t->pages_held < 16 ? 16 : size_t{t->pages_held} * 2;
  if (wanted > t->directory_entries) wanted = t->directory_entries;
  if (wanted <= t->pages_held) return false;  // every page is in use already
  void* block = pool_resize(node_table_pool(), t->pages, wanted * sizeof(Page));
  if (!block) return false;
  t->pages = static_cast<Page*>(block);
  t->pages_held = static_cast<uint32_t>(wanted);
  return true;
}

// Room for one more record: a new chunk, and a longer chunk list when full.
[[gnu::noinline]] bool grow_records(NodeTableData* t) {
  if ((uint64_t{t->chunks_held} << node_table::kChunkShift) >= (uint64_t{1} << 32)) return false;
  if (t->chunks_held == t->chunk_slots) {
    const size_t wanted = t->chunk_slots < 16 ? 16 : t->chunk_slots * 2;
    void* list = pool_resize(node_table_pool(), t->chunks, wanted * sizeof(PathNode*));
    if (!list) return false;
    t->chunks = static_cast<PathNode**>(list);
    t->chunk_slots = wanted;
  }
  void* chunk = pool_alloc(node_table_pool(), node_table::kChunkBytes);
  if (!chunk) return false;
  t->chunks[t->chunks_held++] = static_cast<PathNode*>(chunk);
  return true;
}

}  // namespace

extern "C" NodeTable Hash_New(int32_t hint, int32_t hint2, int32_t area_size) {
  (void)hint;
  (void)hint2;
  if (area_size < 1 || area_size > node_table::kMaxAreaSize) return nullptr;
  return node_table::memory_take(area_size);
}

extern "C" PathNode* Hash_Add(NodeTable t, int32_t x, int32_t y, int32_t F, int32_t G, int32_t X, int32_t Y,
                              int32_t State, int32_t Direction, PathNode* Parent, int32_t Reserved) {
  if (!t || !inside(t, x, y)) return nullptr;
  Stamped& entry = directory_entry(t, x, y);
  const bool has_page = entry.stamp == t->generation;
  if (has_page && page_slot(t, entry.index, x, y).stamp == t->generation) return nullptr;

  // Make room first, so that a failure leaves the table as it was.
  if (!has_page && t->pages_used == t->pages_held && !grow_pages(t)) return nullptr;
  if (t->records_used == (t->chunks_held << node_table::kChunkShift) && !grow_records(t)) return nullptr;

  if (!has_page) entry = Stamped{t->generation, t->pages_used++};
  const uint32_t index = static_cast<uint32_t>(t->records_used++);
  page_slot(t, entry.index, x, y) = Stamped{t->generation, index};

  PathNode* node = record_at(t, index);
  std::memset(static_cast<void*>(node), 0, sizeof(PathNode));  // a reused chunk is stale
  node->F = F;
  node->G = G;
  node->X = X;
  node->Y = Y;
  node->State = State;
  node->Direction = Direction;
  node->Parent = Parent;
  node->Reserved = Reserved;
  return node;
}

extern "C" PathNode* Hash_Search(NodeTable t, int32_t x, int32_t y) {
  if (!t || !inside(t, x, y)) return nullptr;
  const Stamped entry = directory_entry(t, x, y);
  if (entry.stamp != t->generation) return nullptr;
  const Stamped slot = page_slot(t, entry.index, x, y);
  if (slot.stamp != t->generation) return nullptr;
  return record_at(t, slot.index);
}

extern "C" int32_t Hash_Free(NodeTable t) {
  if (t) node_table::memory_give(t);
  return 0;
}
