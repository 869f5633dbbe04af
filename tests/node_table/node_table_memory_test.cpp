// Where a table's memory comes from and goes: the pool's failure switch,
// the cache of freed memories, the generation wrap, and many threads with
// tables of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/node_table_imports.h"
#include "node_table/node_table_internal.h"

namespace {

uint64_t test_seed() {
  if (const char* text = std::getenv("NODE_TABLE_SEED")) return std::strtoull(text, nullptr, 10);
  return std::random_device{}();
}

PathNode* add(NodeTable t, int32_t x, int32_t y, PathNode* parent = nullptr) {
  return Hash_Add(t, x, y, x + y, x, x, y, 1, 3, parent, 0);
}

// Each test starts from an empty cache, so that Hash_New really allocates,
// and ends with no table of its own alive.
class NodeTableMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node_table_drop_cache();
    start_ = node_table_memory();
  }
  void TearDown() override {
    pool_fail_nth(node_table_pool(), 0);
    const NodeTableMemory end = node_table_memory();
    EXPECT_EQ(end.live_tables, start_.live_tables);
    EXPECT_EQ(end.live_bytes, start_.live_bytes);
    node_table_drop_cache();
  }
  NodeTableMemory start_{};
};

// --- allocation failures -----------------------------------------------------

TEST_F(NodeTableMemoryTest, NewReturnsZeroWhenItsMemoryCannotBeHad) {
  pool_fail_nth(node_table_pool(), 1);
  EXPECT_EQ(Hash_New(102, 15, 1024), nullptr);
  EXPECT_EQ(node_table_memory().live_tables, start_.live_tables);
  EXPECT_EQ(node_table_memory().live_bytes, start_.live_bytes);
  NodeTable t = Hash_New(102, 15, 1024);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(add(t, 3, 4), nullptr);
  Hash_Free(t);
}

// The first record of a fresh table needs a page block, a chunk list and a
// chunk: whichever of them fails, the add answers 0, the cell stays free and
// the next add succeeds.
TEST_F(NodeTableMemoryTest, FirstAddFailsCleanlyAtEachAllocation) {
  for (uint64_t nth = 1; nth <= 3; ++nth) {
    node_table_drop_cache();
    NodeTable t = Hash_New(0, 15, 256);
    ASSERT_NE(t, nullptr);
    pool_fail_nth(node_table_pool(), nth);
    EXPECT_EQ(add(t, 10, 20), nullptr) << "request " << nth;
    EXPECT_EQ(Hash_Search(t, 10, 20), nullptr) << "request " << nth;
    pool_fail_nth(node_table_pool(), 0);
    PathNode* n = add(t, 10, 20);
    ASSERT_NE(n, nullptr) << "request " << nth;
    EXPECT_EQ(Hash_Search(t, 10, 20), n);
    EXPECT_NE(add(t, 11, 20, n), nullptr);
    Hash_Free(t);
  }
}

// A full chunk: the next record needs a new chunk; when it cannot be had the
// records so far keep their addresses and values.
TEST_F(NodeTableMemoryTest, AddFailsAtAChunkBoundaryAndTheTableStaysUsable) {
  NodeTable t = Hash_New(0, 15, 64);
  ASSERT_NE(t, nullptr);
  std::vector<PathNode*> records;
  for (int32_t i = 0; i < 1024; ++i) {
    records.push_back(add(t, i % 64, i / 64));
    ASSERT_NE(records.back(), nullptr);
  }
  pool_fail_nth(node_table_pool(), 1);
  EXPECT_EQ(add(t, 0, 16), nullptr);
  EXPECT_EQ(Hash_Search(t, 0, 16), nullptr);
  for (int32_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(Hash_Search(t, i % 64, i / 64), records[i]);
    ASSERT_EQ(records[i]->G, i % 64);
  }
  PathNode* next = add(t, 0, 16);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Hash_Search(t, 0, 16), next);
  Hash_Free(t);
}

// The page block is full: a cell on a new page cannot be added, but a cell
// on a page that the table already has still can.
TEST_F(NodeTableMemoryTest, AddFailsWhenThePageBlockCannotGrow) {
  NodeTable t = Hash_New(0, 15, 1024);
  ASSERT_NE(t, nullptr);
  // One cell on each of the first 16 pages (the first page block).
  for (int32_t i = 0; i < 16; ++i) ASSERT_NE(add(t, i * 16, 0), nullptr);
  pool_fail_nth(node_table_pool(), 1);
  EXPECT_EQ(add(t, 16 * 16, 0), nullptr);
  pool_fail_nth(node_table_pool(), 1);
  EXPECT_NE(add(t, 1, 1), nullptr);  // page 0, no allocation needed
  pool_fail_nth(node_table_pool(), 0);
  EXPECT_NE(add(t, 16 * 16, 0), nullptr);
  for (int32_t i = 0; i < 17; ++i) EXPECT_NE(Hash_Search(t, i * 16, 0), nullptr) << i;
  Hash_Free(t);
}

// --- the cache ---------------------------------------------------------------

TEST_F(NodeTableMemoryTest, FreedMemoryComesBackEmptyForTheSameSizeOnly) {
  NodeTable t = Hash_New(102, 15, 1024);
  ASSERT_NE(t, nullptr);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_NE(add(t, (i * 37) % 1024, (i * 11) % 1024), nullptr);
  Hash_Free(t);
  EXPECT_EQ(node_table_memory().cached_tables, 1u);
  EXPECT_EQ(node_table_memory().live_bytes, start_.live_bytes);

  NodeTable other = Hash_New(51, 15, 512);  // no cached memory of this size
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(node_table_memory().cached_tables, 1u);

  NodeTable again = Hash_New(102, 15, 1024);
  EXPECT_EQ(again, t) << "the cached memory should be reused";
  EXPECT_EQ(node_table_memory().cached_tables, 0u);
  for (int32_t i = 0; i < 1000; ++i)
    ASSERT_EQ(Hash_Search(again, (i * 37) % 1024, (i * 11) % 1024), nullptr) << i;
  // Reused records come zero-filled, padding included, and hold the new values.
  PathNode* n = add(again, 0, 0);
  ASSERT_NE(n, nullptr);
  const auto* bytes = reinterpret_cast<const unsigned char*>(n);
  for (size_t b = offsetof(PathNode, Reserved) + sizeof(int32_t); b < sizeof(PathNode); ++b)
    EXPECT_EQ(bytes[b], 0) << b;
  EXPECT_EQ(n->X, 0);
  EXPECT_EQ(n->Parent, nullptr);
  Hash_Free(again);
  Hash_Free(other);
}

// The trivial search, over and over: memory stays where it is.
TEST_F(NodeTableMemoryTest, RepeatedTinySearchesHoldNoMoreMemory) {
  for (int32_t size : {1024, 8192}) {
    for (int round = 0; round < 1000; ++round) {
      NodeTable t = Hash_New(size / 10, 15, size);
      ASSERT_NE(t, nullptr);
      PathNode* n = add(t, 5, 5);
      ASSERT_EQ(Hash_Search(t, 5, 5), n);
      Hash_Free(t);
      ASSERT_EQ(node_table_memory().live_bytes, start_.live_bytes);
    }
  }
  EXPECT_EQ(node_table_memory().cached_tables, 2u);
}

TEST_F(NodeTableMemoryTest, CacheStaysWithinItsBounds) {
  std::vector<NodeTable> tables;
  for (int i = 0; i < 20; ++i) {
    tables.push_back(Hash_New(0, 15, 64 + 8 * (i % 3)));
    ASSERT_NE(tables.back(), nullptr);
    ASSERT_NE(add(tables.back(), 1, 1), nullptr);
  }
  for (NodeTable t : tables) Hash_Free(t);
  const NodeTableMemory m = node_table_memory();
  EXPECT_EQ(m.cached_tables, kNodeTableCacheMemories);
  EXPECT_LE(m.cached_bytes, kNodeTableCacheBytes);
  EXPECT_EQ(m.live_tables, start_.live_tables);
}

// A search that filled a big table does not leave all of it in the cache.
TEST_F(NodeTableMemoryTest, BigTableIsTrimmedOnItsWayIntoTheCache) {
  const int32_t size = 1400;  // about 78 MB of records when full
  NodeTable t = Hash_New(size / 10, 15, size);
  ASSERT_NE(t, nullptr);
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) ASSERT_NE(add(t, x, y), nullptr);
  EXPECT_GT(node_table_memory().live_bytes, kNodeTableKeepBytes);
  Hash_Free(t);
  const NodeTableMemory m = node_table_memory();
  EXPECT_EQ(m.cached_tables, 1u);
  EXPECT_LE(m.cached_bytes, kNodeTableKeepBytes + (size_t{1} << 20));
  // And the trimmed memory still serves a full table.
  NodeTable again = Hash_New(size / 10, 15, size);
  ASSERT_EQ(again, t);
  for (int32_t y = 0; y < size; y += 3)
    for (int32_t x = 0; x < size; ++x) ASSERT_NE(add(again, x, y), nullptr);
  for (int32_t y = 0; y < size; ++y) ASSERT_EQ(Hash_Search(again, 7, y) != nullptr, y % 3 == 0) << y;
  Hash_Free(again);
}

// With caching off every table is allocated and freed for real, so that a
// failure sweep reaches the pool on every search.
TEST_F(NodeTableMemoryTest, CachingOffFreesForReal) {
  node_table_set_caching(false);
  for (int round = 0; round < 3; ++round) {
    NodeTable t = Hash_New(102, 15, 1024);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(add(t, 9, 9), nullptr);
    Hash_Free(t);
    EXPECT_EQ(node_table_memory().cached_tables, 0u);
    EXPECT_EQ(pool_stats(node_table_pool()).live_bytes, start_.live_bytes + start_.cached_bytes);
    pool_fail_nth(node_table_pool(), 1);
    EXPECT_EQ(Hash_New(102, 15, 1024), nullptr);
    pool_fail_nth(node_table_pool(), 0);
  }
  node_table_set_caching(true);
  Hash_Free(Hash_New(102, 15, 1024));
  EXPECT_EQ(node_table_memory().cached_tables, 1u);
}

// When the generation wraps, the stamps of the old generations must not come
// back to life.
TEST_F(NodeTableMemoryTest, GenerationWrapForgetsEveryOldRecord) {
  NodeTable t = Hash_New(0, 15, 64);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(add(t, 1, 1), nullptr);  // stamped with the first generation
  ASSERT_NE(add(t, 40, 40), nullptr);
  node_table_set_generation(t, UINT32_MAX);
  ASSERT_NE(add(t, 2, 2), nullptr);  // stamped with the last
  Hash_Free(t);
  NodeTable again = Hash_New(0, 15, 64);
  ASSERT_EQ(again, t);
  for (auto [x, y] : {std::pair{1, 1}, std::pair{40, 40}, std::pair{2, 2}})
    EXPECT_EQ(Hash_Search(again, x, y), nullptr) << x << "," << y;
  EXPECT_NE(add(again, 1, 1), nullptr);
  EXPECT_NE(add(again, 2, 2), nullptr);
  Hash_Free(again);
}

// --- threads -----------------------------------------------------------------

TEST_F(NodeTableMemoryTest, ThreadsWithTablesOfTheirOwn) {
  const uint64_t seed = test_seed();
  SCOPED_TRACE("NODE_TABLE_SEED=" + std::to_string(seed));
  constexpr int kThreads = 6;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id) {
    threads.emplace_back([id, seed, &failures] {
      std::mt19937_64 rng(seed + static_cast<uint64_t>(id));
      for (int round = 0; round < 60; ++round) {
        const int32_t size = (rng() % 2) ? 1024 : 96;
        NodeTable t = Hash_New(size / 10, 15, size);
        if (!t) {
          ++failures[id];
          continue;
        }
        std::unordered_map<uint64_t, PathNode*> mine;
        PathNode* parent = nullptr;
        for (int i = 0; i < 2000; ++i) {
          const int32_t x = static_cast<int32_t>(rng() % size);
          const int32_t y = static_cast<int32_t>(rng() % size);
          const uint64_t k = static_cast<uint64_t>(x) << 32 | static_cast<uint32_t>(y);
          PathNode* found = Hash_Search(t, x, y);
          auto it = mine.find(k);
          if (found != (it == mine.end() ? nullptr : it->second)) ++failures[id];
          if (!found) {
            parent = add(t, x, y, parent);
            if (!parent || parent->X != x || parent->Y != y) ++failures[id];
            mine.emplace(k, parent);
          }
        }
        for (auto& [k, n] : mine)
          if (Hash_Search(t, n->X, n->Y) != n) ++failures[id];
        Hash_Free(t);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int id = 0; id < kThreads; ++id) EXPECT_EQ(failures[id], 0) << "thread " << id;
  EXPECT_LE(node_table_memory().cached_tables, kNodeTableCacheMemories);
}

}  // namespace
