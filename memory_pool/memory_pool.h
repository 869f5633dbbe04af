// Private memory pool: one instance per library, created when the library
// is loaded and destroyed (with everything still allocated from it) when it
// is unloaded.
//
// Blocks come zero-filled, and growing a block zero-fills what it gains.
// A block keeps spare room behind it, so a block resized to one more word on
// every insertion is still grown in amortised O(1).
//
// Every pool is safe to use from several threads at once. The list of
// blocks has a mutex, taken only when a block is created, moved or
// released: growing within a block's spare room and shrinking take no lock
// and touch only the calling thread's counters, so heaps on different
// threads do not wait for each other on every insertion.
//
// Testing: pool_fail_nth() makes a chosen future request fail, so that the
// callers' failure paths run for real. A request is an allocation or a
// resize that grows a block (served from spare room or not), so the count of
// requests a call makes does not depend on what earlier calls left behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct PoolBlock;

// Counters are kept in cache-line sized shards. A thread claims a shard of
// its own on its first request (the claim covers every pool of the
// library) and hands it back when it ends; the shard then has one writer,
// which updates it with plain loads and stores instead of locked
// read-modify-writes, and threads do not fight over one line. Threads
// beyond kPoolShards at a time share the last shard and update it
// atomically. The totals are the sums.
inline constexpr unsigned kPoolShards = 16;

struct alignas(64) PoolShard {
  std::atomic<int64_t> live_blocks{0};
  std::atomic<int64_t> live_bytes{0};  // bytes requested by callers, not capacity
  std::atomic<uint64_t> requests{0};   // allocation requests seen here
};

struct MemoryPool {
  std::mutex lock;                    // guards `blocks`, the blocks' links, armed requests
  PoolBlock* blocks = nullptr;        // intrusive list of live blocks
  std::atomic<uint64_t> fail_at{0};   // request number that fails; 0 = none
  PoolShard shards[kPoolShards + 1];  // the last one is shared
};

// A zero-filled block of `bytes` bytes (0 gives a valid empty block), or
// nullptr when no memory can be had.
void* pool_alloc(MemoryPool& pool, size_t bytes);

// Resizes `block` to `bytes` bytes, zero-filling any bytes it gains. Returns
// the block's possibly new address, or nullptr on failure, in which case the
// old block is untouched and still owned by the caller. A null `block`
// allocates.
void* pool_resize(MemoryPool& pool, void* block, size_t bytes);

// Releases one block; null is ignored.
void pool_free(MemoryPool& pool, void* block);

// Size in bytes that the block was last given.
size_t pool_block_size(const void* block);

// Releases every block still allocated (the unload of a library).
void pool_release_all(MemoryPool& pool);

// --- testing ---------------------------------------------------------------

struct PoolStats {
  size_t live_blocks;
  size_t live_bytes;
  uint64_t requests;
};

PoolStats pool_stats(MemoryPool& pool);

// Makes the n-th request from now fail (1 = the next one); 0 switches the
// failure off. The switch fires once.
void pool_fail_nth(MemoryPool& pool, uint64_t n);
