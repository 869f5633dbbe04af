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

constexpr unsigned kSharedShard = kPoolShards;

// Which shards a live thread owns, for every pool of this library.
std::atomic<bool> g_shard_taken[kPoolShards];

// This thread's shard + 1, 0 before its first request. The libraries are
// loaded with the program (never dlopen'ed), so the initial-exec model
// holds and the variable is read without a call into the dynamic linker.
thread_local unsigned t_shard_plus_one __attribute__((tls_model("initial-exec"))) = 0;

// Hands the thread's shard back when the thread ends. Whatever the thread
// does with the pools after that (other thread-local destructors) goes to
// the shared shard.
struct ShardClaim {
  unsigned shard = kSharedShard;
  ~ShardClaim() {
    t_shard_plus_one = kSharedShard + 1;
    if (shard != kSharedShard) g_shard_taken[shard].store(false, std::memory_order_release);
  }
};

[[gnu::noinline]] unsigned claim_shard() {
  static thread_local ShardClaim claim;
  for (unsigned i = 0; i < kPoolShards; ++i) {
    bool expected = false;
    // Acquire: the shard's last owner has finished writing it.
    if (!g_shard_taken[i].load(std::memory_order_relaxed) &&
        g_shard_taken[i].compare_exchange_strong(expected, true, std::memory_order_acquire)) {
      claim.shard = i;
      break;
    }
  }
  t_shard_plus_one = claim.shard + 1;
  return claim.shard;
}

// The calling thread's counters, and whether it is their only writer.
struct ShardRef {
  PoolShard& shard;
  bool owned;
};

ShardRef my_shard(MemoryPool& pool) {
  unsigned plus_one = t_shard_plus_one;
  if (plus_one == 0) [[unlikely]]
    plus_one = claim_shard() + 1;
  return ShardRef{pool.shards[plus_one - 1], plus_one - 1 != kSharedShard};
}

template <typename T>
void bump(const ShardRef& me, std::atomic<T>& counter, T delta) {
  if (me.owned) {
    counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
  } else {
    counter.fetch_add(delta, std::memory_order_relaxed);
  }
}

uint64_t total_requests(MemoryPool& pool) {
  uint64_t n = 0;
  for (const PoolShard& s : pool.shards) n += s.requests.load(std::memory_order_relaxed);
  return n;
}

// While the switch is armed (tests, one thread) requests are numbered
// across the shards, under the lock.
[[gnu::noinline]] bool armed_request_fails(MemoryPool& pool, const ShardRef& me) {
  std::lock_guard<std::mutex> guard(pool.lock);
  const uint64_t n = total_requests(pool) + 1;
  bump<uint64_t>(me, me.shard.requests, 1);
  if (n != pool.fail_at.load(std::memory_order_relaxed)) return false;
  pool.fail_at.store(0, std::memory_order_relaxed);
  return true;
}

// True when this request must fail; counts the request either way.
bool request_fails(MemoryPool& pool, const ShardRef& me) {
  if (pool.fail_at.load(std::memory_order_relaxed) != 0) [[unlikely]]
    return armed_request_fails(pool, me);
  bump<uint64_t>(me, me.shard.requests, 1);
  return false;
}

void count_block(const ShardRef& me, int64_t blocks, int64_t bytes) {
  if (blocks) bump(me, me.shard.live_blocks, blocks);
  bump(me, me.shard.live_bytes, bytes);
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
  const ShardRef me = my_shard(pool);
  if (bytes > kMaxBytes || request_fails(pool, me)) return nullptr;
  auto* h = static_cast<PoolBlock*>(std::calloc(1, sizeof(PoolBlock) + bytes));
  if (!h) return nullptr;
  h->size = bytes;
  h->capacity = bytes;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    link(pool, h);
  }
  count_block(me, 1, static_cast<int64_t>(bytes));
  return data_of(h);
}

void* pool_resize(MemoryPool& pool, void* block, size_t bytes) {
  if (!block) return pool_alloc(pool, bytes);
  if (bytes > kMaxBytes) return nullptr;
  // A block belongs to one caller at a time, so its size and capacity are
  // the caller's to change; only its links are shared.
  PoolBlock* h = header_of(block);
  const size_t old_size = h->size;
  const ShardRef me = my_shard(pool);
  if (bytes <= old_size) {  // shrinking keeps the room for later growth
    h->size = bytes;
    count_block(me, 0, -static_cast<int64_t>(old_size - bytes));
    return block;
  }
  if (request_fails(pool, me)) return nullptr;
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
  count_block(me, 0, static_cast<int64_t>(bytes - old_size));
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
  count_block(my_shard(pool), -1, -static_cast<int64_t>(size));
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
