// The pool's counters under threads: every thread counts into a shard of its
// own without locked updates, shards pass from ended threads to new ones,
// and threads beyond the shards share one. None of that may lose a count,
// and the failure switch must still aim at the exact request.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "memory_pool/memory_pool.h"

namespace {

// What one worker does to the pool: `blocks` blocks, each allocated, grown
// twice within and beyond its room, shrunk once; half of them freed, the
// rest handed back to be freed by another thread.
constexpr int kBlocksPerWorker = 200;
constexpr uint64_t kRequestsPerBlock = 3;  // allocation and two growths

std::vector<void*> work(MemoryPool& pool, int blocks) {
  std::vector<void*> kept;
  for (int i = 0; i < blocks; ++i) {
    void* b = pool_alloc(pool, 24);
    if (!b) return kept;
    std::memset(b, 0x5a, 24);
    b = pool_resize(pool, b, 40);
    b = b ? pool_resize(pool, b, 4000) : nullptr;
    if (!b) return kept;
    b = pool_resize(pool, b, 100);
    if (i % 2) {
      pool_free(pool, b);
    } else {
      kept.push_back(b);
    }
  }
  return kept;
}

// Waves of threads, more at once than there are shards, ending and starting
// again; each frees the blocks that the thread before it kept.
TEST(MemoryPoolThreads, CountsStayExactAcrossShardsAndThreadGenerations) {
  static MemoryPool pool;
  constexpr int kWaves = 3;
  constexpr int kThreads = static_cast<int>(kPoolShards) + 5;
  std::vector<std::vector<void*>> handed(kThreads);
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> threads;
    std::vector<std::vector<void*>> next(kThreads);
    for (int id = 0; id < kThreads; ++id) {
      threads.emplace_back([&, id] {
        for (void* b : handed[(id + 1) % kThreads]) pool_free(pool, b);
        next[id] = work(pool, kBlocksPerWorker);
      });
    }
    for (auto& t : threads) t.join();
    handed.swap(next);
  }
  size_t kept = 0;
  for (auto& list : handed) kept += list.size();
  const PoolStats stats = pool_stats(pool);
  EXPECT_EQ(stats.requests, uint64_t{kWaves} * kThreads * kBlocksPerWorker * kRequestsPerBlock);
  EXPECT_EQ(stats.live_blocks, kept);
  EXPECT_EQ(stats.live_bytes, kept * 100);
  EXPECT_EQ(kept, size_t{kThreads} * kBlocksPerWorker / 2);

  // Counts spread over the shards of ended threads: the switch still hits
  // exactly the n-th request from now, on this thread.
  pool_fail_nth(pool, 3);
  void* a = pool_alloc(pool, 8);
  void* b = pool_resize(pool, a, 16);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool_resize(pool, b, 32), nullptr);
  EXPECT_EQ(pool_block_size(b), 16u);
  EXPECT_NE(pool_alloc(pool, 8), nullptr) << "the switch fires once";

  for (auto& list : handed)
    for (void* block : list) pool_free(pool, block);
  pool_release_all(pool);
  EXPECT_EQ(pool_stats(pool).live_blocks, 0u);
  EXPECT_EQ(pool_stats(pool).live_bytes, 0u);
}

// The request that the switch aims at may come from a thread that starts
// after it was armed.
TEST(MemoryPoolThreads, SwitchArmedOnOneThreadFiresOnAnother) {
  static MemoryPool pool;
  std::thread([] { pool_free(pool, pool_alloc(pool, 8)); }).join();
  pool_fail_nth(pool, 2);
  void* first = nullptr;
  void* second = reinterpret_cast<void*>(1);
  std::thread([&] {
    first = pool_alloc(pool, 8);
    second = pool_alloc(pool, 8);
  }).join();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(pool_stats(pool).requests, 3u);
  EXPECT_EQ(pool_stats(pool).live_blocks, 1u);
  pool_free(pool, first);
  pool_release_all(pool);
}

}  // namespace
