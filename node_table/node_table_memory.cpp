// Table memories: allocation from the library's pool, and the small cache
// that lets a search reuse the memory of the table before it instead of
// allocating (and zero-filling) an area-sized directory every time.
#include <atomic>
#include <cstring>
#include <mutex>

#include "node_table/node_table_internal.h"
#include "node_table/node_table_layout.h"
#include "node_table/spin_lock.h"

namespace node_table {
namespace {

// Hands out table memories and takes them back, all drawn from one private pool. memory_take looks
// for a cached memory of the same area size and renews it by raising its generation, or else
// allocates one. memory_give trims what comes back, links it at the head of the cached list and
// evicts from the tail. Both touch the list and its counts under cache_lock, but trim, renew and
// free outside it, on memories the list doesn't reach.
struct NodeTableState {
  MemoryPool pool;
  SpinLock cache_lock;                  // guards the fields below; held briefly
  NodeTableData* cache_head = nullptr;  // most recently given back first
  size_t cached_tables = 0;
  size_t cached_bytes = 0;
  size_t live_tables = 0;
  std::atomic<bool> caching{true};
};

NodeTableState g_state;

__attribute__((destructor)) void release_pool_at_unload() {
  pool_release_all(g_state.pool);
  g_state.cache_head = nullptr;
  g_state.cached_tables = 0;
  g_state.cached_bytes = 0;
  g_state.live_tables = 0;
}

// Rounds the header up to a multiple of 16, where the directory starts: 100 bytes would become 115
// & ~15 = 112.
size_t header_bytes() { return (sizeof(NodeTableData) + 15) & ~size_t{15}; }

size_t memory_bytes(const NodeTableData* t) {
  return pool_block_size(t) + pool_block_size(t->pages) + pool_block_size(t->chunks) +
         t->chunks_held * kChunkBytes;
}

void free_records(NodeTableData* t, size_t keep_chunks) {
  while (t->chunks_held > keep_chunks) pool_free(g_state.pool, t->chunks[--t->chunks_held]);
}

// The block `t` goes last, because the chunk addresses and both pointers are read from it.
void free_memory(NodeTableData* t) {
  free_records(t, 0);
  pool_free(g_state.pool, t->chunks);
  pool_free(g_state.pool, t->pages);
  pool_free(g_state.pool, t);
}

// Keeps what a memory holds within kNodeTableKeepBytes, so that one huge
// search does not pin its records in the cache.
void trim(NodeTableData* t) {
  const size_t page_bytes = pool_block_size(t->pages);
  if (page_bytes + t->chunks_held * kChunkBytes <= kNodeTableKeepBytes) return;
  // Pages above half the limit (32 MiB) are dropped whole. Smaller ones stay, so at least half the
  // limit is left for records: 20 MiB of pages leave room for 44 MiB of chunks.
  if (page_bytes > kNodeTableKeepBytes / 2) {
    pool_free(g_state.pool, t->pages);
    t->pages = nullptr;
    t->pages_held = 0;
  }
  const size_t room = kNodeTableKeepBytes - pool_block_size(t->pages);
  free_records(t, room / kChunkBytes);
}

// Relies on the block arriving zero-filled: stamp 0 never matches generation 1, and the page and
// chunk fields are not set here. Partial pages count as whole ones, so area size 100 gives 115 >>
// 4 = 7 pages a side and 49 entries.
NodeTableData* allocate(int32_t area_size) {
  const uint32_t width = static_cast<uint32_t>((area_size + kPageWidth - 1) >> kPageShiftX);
  const uint32_t height = static_cast<uint32_t>((area_size + kPageHeight - 1) >> kPageShiftY);
  const size_t entries = size_t{width} * height;
  void* block = pool_alloc(g_state.pool, header_bytes() + entries * sizeof(Stamped));
  if (!block) return nullptr;
  auto* t = static_cast<NodeTableData*>(block);
  t->generation = 1;
  t->area_size = area_size;
  t->directory_width = width;
  t->directory_entries = entries;
  t->directory = reinterpret_cast<Stamped*>(static_cast<char*>(block) + header_bytes());
  return t;
}

// Makes a reused memory empty: everything stamped with an older generation
// is dead. Only when the stamp wraps is the stale memory zeroed.
void renew(NodeTableData* t) {
  if (t->generation == UINT32_MAX) {
    std::memset(t->directory, 0, t->directory_entries * sizeof(Stamped));
    if (t->pages) std::memset(t->pages, 0, size_t{t->pages_held} * sizeof(Page));
    // The increment below turns this into 1, so 0 is never a live generation.
    t->generation = 0;
  }
  ++t->generation;
  t->pages_used = 0;
  t->records_used = 0;
  t->next_cached = nullptr;
  t->cached_bytes = 0;
}

}  // namespace

NodeTableData* memory_take(int32_t area_size) {
  NodeTableData* t = nullptr;
  {
    std::lock_guard<SpinLock> guard(g_state.cache_lock);
    for (NodeTableData** link = &g_state.cache_head; *link; link = &(*link)->next_cached) {
      // The size must match exactly, since the directory's width and length were fixed for it.
      if ((*link)->area_size == area_size) {
        t = *link;
        *link = t->next_cached;
        --g_state.cached_tables;
        g_state.cached_bytes -= t->cached_bytes;
        break;
      }
    }
    // Counted before the allocation is tried; a failure takes it back below.
    ++g_state.live_tables;
  }
  if (t) {
    renew(t);
    return t;
  }
  t = allocate(area_size);
  if (!t) {
    std::lock_guard<SpinLock> guard(g_state.cache_lock);
    --g_state.live_tables;
  }
  return t;
}

void memory_give(NodeTableData* t) {
  trim(t);
  t->cached_bytes = memory_bytes(t);
  NodeTableData* evicted = nullptr;
  {
    std::lock_guard<SpinLock> guard(g_state.cache_lock);
    --g_state.live_tables;
    if (g_state.caching.load(std::memory_order_relaxed) && t->cached_bytes <= kNodeTableCacheBytes) {
      t->next_cached = g_state.cache_head;
      g_state.cache_head = t;
      ++g_state.cached_tables;
      g_state.cached_bytes += t->cached_bytes;
      // The cache owns the memory now; a `t` still set after the lock is freed for real.
      t = nullptr;
      // Evict the least recently given back until the bounds hold again.
      while (g_state.cached_tables > kNodeTableCacheMemories || g_state.cached_bytes > kNodeTableCacheBytes) {
        NodeTableData** link = &g_state.cache_head;
        while ((*link)->next_cached) link = &(*link)->next_cached;
        NodeTableData* last = *link;
        *link = nullptr;
        --g_state.cached_tables;
        g_state.cached_bytes -= last->cached_bytes;
        last->next_cached = evicted;
        evicted = last;
      }
    }
  }
  if (t) free_memory(t);
  while (evicted) {
    NodeTableData* next = evicted->next_cached;
    free_memory(evicted);
    evicted = next;
  }
}

}  // namespace node_table

using namespace node_table;

MemoryPool& node_table_pool() { return g_state.pool; }

void node_table_drop_cache() {
  NodeTableData* list;
  {
    std::lock_guard<SpinLock> guard(g_state.cache_lock);
    list = g_state.cache_head;
    g_state.cache_head = nullptr;
    g_state.cached_tables = 0;
    g_state.cached_bytes = 0;
  }
  while (list) {
    NodeTableData* next = list->next_cached;
    free_memory(list);
    list = next;
  }
}

void node_table_set_caching(bool on) {
  g_state.caching.store(on, std::memory_order_relaxed);
  // The flag has to change first: a memory_give that takes the lock after the drop sees caching
  // off, and one that took it before has its memory dropped here.
  if (!on) node_table_drop_cache();
}

NodeTableMemory node_table_memory() {
  std::lock_guard<SpinLock> guard(g_state.cache_lock);
  const PoolStats stats = pool_stats(g_state.pool);
  return NodeTableMemory{g_state.live_tables, stats.live_bytes - g_state.cached_bytes, g_state.cached_tables,
                         g_state.cached_bytes};
}

void node_table_set_generation(NodeTable table, uint32_t generation) {
  // Generation 0 is refused because it would make zero-filled entries look valid. UINT32_MAX makes
  // the next renew take the wrap path.
  if (table && generation != 0) table->generation = generation;
}
