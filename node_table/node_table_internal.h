// Internals of the node table library reachable from the tests and from
// code built into the same process: its pool, its memory cache, and a view
// of how much memory tables hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/node_table_imports.h"
#include "memory_pool/memory_pool.h"

// The library's private pool; everything a table holds comes from it.
MemoryPool& node_table_pool();

// Frees every cached table memory for real (the next Hash_New allocates).
void node_table_drop_cache();

// Testing: with caching off, Hash_Free frees a table's memory for real and
// Hash_New always allocates, so that every search asks the pool again (for
// failure sweeps). On by default; turning it off also drops the cache.
void node_table_set_caching(bool on);

// Memory held by dostrel, in pool bytes.
//   live:   tables between Hash_New and Hash_Free (header and directory,
//           pages, chunk list, record chunks), i.e. everything in the pool
//           that is not in the cache;
//   cached: memories handed back by Hash_Free and kept for the next
//           Hash_New.
// Exact only while no other thread is inside Hash_New, Hash_Add or
// Hash_Free.
struct NodeTableMemory {
  size_t live_tables;
  size_t live_bytes;
  size_t cached_tables;
  size_t cached_bytes;
};

NodeTableMemory node_table_memory();

// Bounds of the cache: at most this many memories and bytes are kept, and a
// memory keeps at most kNodeTableKeepBytes of pages and records (its
// directory comes on top).
inline constexpr size_t kNodeTableCacheMemories = 8;
inline constexpr size_t kNodeTableCacheBytes = size_t{256} << 20;
inline constexpr size_t kNodeTableKeepBytes = size_t{64} << 20;

// Testing: sets a live table's generation, to reach the wrap-around.
void node_table_set_generation(NodeTable table, uint32_t generation);
