#include "memory_pool/memory_pool.h"

#include <cstdlib>
#include <cstring>

struct alignas(16) PoolBlock {
  PoolBlock* prev;
  PoolBlock* next;
  size_t size;
  size_t capacity;
};

namespace {

// Sizes beyond this would overflow the header arithmetic; no caller needs them.
constexpr size_t kMaxBytes = SIZE_MAX / 2;

PoolBlock* header_of(const void* block) { return static_cast<PoolBlock*>(const_cast<void*>(block)) - 1; }

void* data_of(PoolBlock* header) { return header + 1; }

std::atomic<unsigned> g_next_shard{0};

PoolShard& my_shard(MemoryPool& pool) {
  thread_local const unsigned shard = g_next_shard.fetch_add(1, std::memory_order_relaxed) % kPoolShards;
  return pool.shards[shard];
}

uint64_t total_requests(MemoryPool& pool) {
  uint64_t n = 0;
  for (const PoolShard& s : pool.shards) n += s.requests.load(std::memory_order_relaxed);
  return n;
}

// True when this request must fail; counts the request either way. Only
// while the switch is armed (tests, one thread) are requests numbered
// across the shards.
bool request_fails(MemoryPool& pool) {
  PoolShard& shard = my_shard(pool);
  if (pool.fail_at.load(std::memory_order_relaxed) == 0) {
    shard.requests.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  std::lock_guard<std::mutex> guard(pool.lock);
  const uint64_t n = total_requests(pool) + 1;
  shard.requests.fetch_add(1, std::memory_order_relaxed);
  if (n != pool.fail_at.load(std::memory_order_relaxed)) return false;
  pool.fail_at.store(0, std::memory_order_relaxed);
  return true;
}

void count_block(MemoryPool& pool, int64_t blocks, int64_t bytes) {
  PoolShard& shard = my_shard(pool);
  if (blocks) shard.live_blocks.fetch_add(blocks, std::memory_order_relaxed);
  shard.live_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

// The list is changed with the lock held.
void link(MemoryPool& pool, PoolBlock* h) {
  h->prev = nullptr;
  h->next = pool.blocks;
  if (pool.blocks) pool.blocks->prev = h;
  pool.blocks = h;
}

void unlink(MemoryPool& pool, PoolBlock* h) {
  if (h->prev) {
    h->prev->next = h->next;
  } else {
    pool.blocks = h->next;
  }
  if (h->next) h->next->prev = h->prev;
}

void relink_moved(MemoryPool& pool, PoolBlock* moved) {
  if (moved->prev) {
    moved->prev->next = moved;
  } else {
    pool.blocks = moved;
  }
  if (moved->next) moved->next->prev = moved;
}

}  // namespace

void* pool_alloc(MemoryPool& pool, size_t bytes) {
  if (bytes > kMaxBytes || request_fails(pool)) return nullptr;
  auto* h = static_cast<PoolBlock*>(std::calloc(1, sizeof(PoolBlock) + bytes));
  if (!h) return nullptr;
  h->size = bytes;
  h->capacity = bytes;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    link(pool, h);
  }
  count_block(pool, 1, static_cast<int64_t>(bytes));
  return data_of(h);
}

void* pool_resize(MemoryPool& pool, void* block, size_t bytes) {
  if (!block) return pool_alloc(pool, bytes);
  if (bytes > kMaxBytes) return nullptr;
  // A block belongs to one caller at a time, so its size and capacity are
  // the caller's to change; only its links are shared.
  PoolBlock* h = header_of(block);
  const size_t old_size = h->size;
  if (bytes <= old_size) {  // shrinking keeps the room for later growth
    h->size = bytes;
    count_block(pool, 0, -static_cast<int64_t>(old_size - bytes));
    return block;
  }
  if (request_fails(pool)) return nullptr;
  if (bytes > h->capacity) {
    size_t capacity = h->capacity + h->capacity / 2;
    if (capacity < bytes) capacity = bytes;
    if (capacity < 64) capacity = 64;
    std::lock_guard<std::mutex> guard(pool.lock);
    auto* moved = static_cast<PoolBlock*>(std::realloc(h, sizeof(PoolBlock) + capacity));
    if (!moved) return nullptr;
    if (moved != h) relink_moved(pool, moved);
    h = moved;
    h->capacity = capacity;
  }
  std::memset(static_cast<char*>(data_of(h)) + old_size, 0, bytes - old_size);
  h->size = bytes;
  count_block(pool, 0, static_cast<int64_t>(bytes - old_size));
  return data_of(h);
}

void pool_free(MemoryPool& pool, void* block) {
  if (!block) return;
  PoolBlock* h = header_of(block);
  const size_t size = h->size;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    unlink(pool, h);
  }
  count_block(pool, -1, -static_cast<int64_t>(size));
  std::free(h);
}

size_t pool_block_size(const void* block) { return block ? header_of(block)->size : 0; }

void pool_release_all(MemoryPool& pool) {
  std::lock_guard<std::mutex> guard(pool.lock);
  PoolBlock* h = pool.blocks;
  while (h) {
    PoolBlock* next = h->next;
    std::free(h);
    h = next;
  }
  pool.blocks = nullptr;
  for (PoolShard& s : pool.shards) {
    s.live_blocks.store(0, std::memory_order_relaxed);
    s.live_bytes.store(0, std::memory_order_relaxed);
  }
}

PoolStats pool_stats(MemoryPool& pool) {
  int64_t blocks = 0, bytes = 0;
  for (const PoolShard& s : pool.shards) {
    blocks += s.live_blocks.load(std::memory_order_relaxed);
    bytes += s.live_bytes.load(std::memory_order_relaxed);
  }
  return PoolStats{static_cast<size_t>(blocks), static_cast<size_t>(bytes), total_requests(pool)};
}

void pool_fail_nth(MemoryPool& pool, uint64_t n) {
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.fail_at.store(n == 0 ? 0 : total_requests(pool) + n, std::memory_order_relaxed);
}
