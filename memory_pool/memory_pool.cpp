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

// True when this request must fail; counts the request either way.
bool request_fails(MemoryPool& pool) {
  const uint64_t n = pool.requests.fetch_add(1, std::memory_order_relaxed) + 1;
  uint64_t fail_at = pool.fail_at.load(std::memory_order_relaxed);
  return fail_at != 0 && n == fail_at && pool.fail_at.compare_exchange_strong(fail_at, 0);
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
  pool.live_blocks.fetch_add(1, std::memory_order_relaxed);
  pool.live_bytes.fetch_add(bytes, std::memory_order_relaxed);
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
    pool.live_bytes.fetch_sub(old_size - bytes, std::memory_order_relaxed);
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
  pool.live_bytes.fetch_add(bytes - old_size, std::memory_order_relaxed);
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
  pool.live_blocks.fetch_sub(1, std::memory_order_relaxed);
  pool.live_bytes.fetch_sub(size, std::memory_order_relaxed);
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
  pool.live_blocks.store(0, std::memory_order_relaxed);
  pool.live_bytes.store(0, std::memory_order_relaxed);
}

PoolStats pool_stats(MemoryPool& pool) {
  return PoolStats{pool.live_blocks.load(std::memory_order_relaxed),
                   pool.live_bytes.load(std::memory_order_relaxed),
                   pool.requests.load(std::memory_order_relaxed)};
}

void pool_fail_nth(MemoryPool& pool, uint64_t n) {
  pool.fail_at.store(n == 0 ? 0 : pool.requests.load(std::memory_order_relaxed) + n,
                     std::memory_order_relaxed);
}
