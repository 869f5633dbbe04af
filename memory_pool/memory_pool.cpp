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

// Called with the lock held: true when this request must fail.
bool request_fails(MemoryPool& pool) {
  ++pool.requests;
  if (pool.fail_at != 0 && pool.requests == pool.fail_at) {
    pool.fail_at = 0;
    return true;
  }
  return false;
}

void link(MemoryPool& pool, PoolBlock* h) {
  h->prev = nullptr;
  h->next = pool.blocks;
  if (pool.blocks) pool.blocks->prev = h;
  pool.blocks = h;
}

void unlink(MemoryPool& pool, PoolBlock* h) {
  if (h->prev)
    h->prev->next = h->next;
  else
    pool.blocks = h->next;
  if (h->next) h->next->prev = h->prev;
}

}  // namespace

void* pool_alloc(MemoryPool& pool, size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  std::lock_guard<std::mutex> guard(pool.lock);
  if (request_fails(pool)) return nullptr;
  auto* h = static_cast<PoolBlock*>(std::calloc(1, sizeof(PoolBlock) + bytes));
  if (!h) return nullptr;
  h->size = bytes;
  h->capacity = bytes;
  link(pool, h);
  ++pool.live_blocks;
  pool.live_bytes += bytes;
  return data_of(h);
}

void* pool_resize(MemoryPool& pool, void* block, size_t bytes) {
  if (!block) return pool_alloc(pool, bytes);
  if (bytes > kMaxBytes) return nullptr;
  std::lock_guard<std::mutex> guard(pool.lock);
  PoolBlock* h = header_of(block);
  const size_t old_size = h->size;
  if (bytes <= old_size) {  // shrinking keeps the room for later growth
    h->size = bytes;
    pool.live_bytes -= old_size - bytes;
    return block;
  }
  if (request_fails(pool)) return nullptr;
  if (bytes > h->capacity) {
    size_t capacity = h->capacity + h->capacity / 2;
    if (capacity < bytes) capacity = bytes;
    if (capacity < 64) capacity = 64;
    auto* moved = static_cast<PoolBlock*>(std::realloc(h, sizeof(PoolBlock) + capacity));
    if (!moved) return nullptr;
    if (moved != h) {
      if (moved->prev)
        moved->prev->next = moved;
      else
        pool.blocks = moved;
      if (moved->next) moved->next->prev = moved;
      h = moved;
    }
    h->capacity = capacity;
  }
  std::memset(static_cast<char*>(data_of(h)) + old_size, 0, bytes - old_size);
  h->size = bytes;
  pool.live_bytes += bytes - old_size;
  return data_of(h);
}

void pool_free(MemoryPool& pool, void* block) {
  if (!block) return;
  std::lock_guard<std::mutex> guard(pool.lock);
  PoolBlock* h = header_of(block);
  unlink(pool, h);
  --pool.live_blocks;
  pool.live_bytes -= h->size;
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
  pool.live_blocks = 0;
  pool.live_bytes = 0;
}

PoolStats pool_stats(MemoryPool& pool) {
  std::lock_guard<std::mutex> guard(pool.lock);
  return PoolStats{pool.live_blocks, pool.live_bytes, pool.requests};
}

void pool_fail_nth(MemoryPool& pool, uint64_t n) {
  std::lock_guard<std::mutex> guard(pool.lock);
  pool.fail_at = n == 0 ? 0 : pool.requests + n;
}
