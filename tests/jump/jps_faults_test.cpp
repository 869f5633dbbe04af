// JPS_Fast on bad input and under memory failure: starts that would put the
// scans outside the wall maps, no area, no list, every allocation of the
// heap and of the node table failing in turn, and memory reused between
// searches.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "heap/heap_internal.h"
#include "tests/jump/jps_test_support.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace {

using jpstest::path_text;
using jpstest::run_jps;

const char kTableMessage[] = "debug: l'élement n'a pas pu être ajouté à la Hash_table \n";
const char kHeapMessage[] = "debug: Un element n'a pas pu etre ajouté au tas\n";

struct Start {
  int32_t x, y;
};

TEST(JpsBadInput, StartsOutsideTheInteriorGiveNoPath) {
  constexpr int32_t kSide = 32;
  CreateArea(kSide);
  const std::vector<Start> starts = {
      {0, 5},       {5, 0},       {kSide - 1, 5}, {5, kSide - 1}, {0, 0},       {kSide - 1, kSide - 1},
      {-1, 5},      {5, -1},      {kSide, 5},     {5, kSide},     {INT_MIN, 5}, {5, INT_MIN},
      {INT_MAX, 5}, {5, INT_MAX}, {-100000, -1},  {1 << 30, 3},
  };
  for (const Start& s : starts) {
    const auto out = run_jps(s.x, s.y, 5, 5);
    EXPECT_EQ(out.result, 0) << s.x << ", " << s.y;
    EXPECT_TRUE(out.path.empty()) << s.x << ", " << s.y << ": " << path_text(out.path);
  }
  // The corners of the interior are fine.
  for (const Start& s : std::vector<Start>{{1, 1}, {kSide - 2, 1}, {1, kSide - 2}, {kSide - 2, kSide - 2}})
    EXPECT_EQ(run_jps(s.x, s.y, 5, 5).result, 1) << s.x << ", " << s.y;
}

TEST(JpsBadInput, NoAreaAndNoList) {
  CreateArea(16);
  EXPECT_EQ(JPS_Fast(3, 3, 5, 5, nullptr), 0);
  testing::internal::CaptureStderr();
  CreateArea(12);  // not a multiple of 8: no usable area afterwards
  testing::internal::GetCapturedStderr();
  const auto out = run_jps(3, 3, 5, 5);
  EXPECT_EQ(out.result, 0);
  EXPECT_TRUE(out.path.empty());
  EXPECT_EQ(JPS_Fast(3, 3, 5, 5, nullptr), 0);
  CreateArea(16);
  EXPECT_EQ(run_jps(3, 3, 5, 5).result, 1);
}

// Requests the pool sees for a fresh table or heap and its first record,
// i.e. those whose failure loses the start record.
uint64_t start_record_requests(bool heap) {
  MemoryPool& pool = heap ? heap_pool() : node_table_pool();
  const uint64_t before = pool_stats(pool).requests;
  if (heap) {
    PathNode dummy{};
    NodeHeap h = Heap_New();
    h = Heap_AddElement(h, &dummy);
    Heap_Free(h);
  } else {
    const int32_t side = grid_longer_side(g_grid);
    NodeTable t = Hash_New(side / 10, 15, side);
    Hash_Add(t, 3, 3, 0, 0, 3, 3, 1, 0, nullptr, 0);
    Hash_Free(t);
  }
  return pool_stats(pool).requests - before;
}

struct Query {
  int32_t sx, sy, gx, gy;
};

// Fails the n-th request of one pool for n = 1, 2, ... until a search no
// longer reaches it. Each failed search must answer 0 with an empty list,
// leave nothing allocated, show a message only when the start record was
// lost, and leave the next search unharmed.
void sweep(bool heap, const Query& q) {
  MemoryPool& pool = heap ? heap_pool() : node_table_pool();
  const auto baseline = run_jps(q.sx, q.sy, q.gx, q.gy);
  ASSERT_EQ(baseline.result, 1);
  const uint64_t start_requests = start_record_requests(heap);
  ASSERT_GE(start_requests, 1u);
  for (uint64_t n = 1;; ++n) {
    SCOPED_TRACE(std::string(heap ? "heap" : "node table") + " request " + std::to_string(n));
    const PoolStats before = pool_stats(pool);
    pool_fail_nth(pool, n);
    testing::internal::CaptureStderr();
    const auto out = run_jps(q.sx, q.sy, q.gx, q.gy);
    const std::string message = testing::internal::GetCapturedStderr();
    pool_fail_nth(pool, 0);
    const PoolStats after = pool_stats(pool);
    if (after.requests - before.requests < n) {  // the failure was never reached
      EXPECT_EQ(out.result, 1);
      EXPECT_TRUE(jpstest::same_path(out.path, baseline.path));
      EXPECT_EQ(message, "");
      EXPECT_GT(n, start_requests);
      return;
    }
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(out.path.empty()) << path_text(out.path);
    EXPECT_EQ(after.live_blocks, before.live_blocks) << "memory left behind";
    EXPECT_EQ(node_table_memory().live_tables, 0u);
    if (n <= start_requests)
      EXPECT_EQ(message, heap ? kHeapMessage : kTableMessage);
    else
      EXPECT_EQ(message, "");
    const auto again = run_jps(q.sx, q.sy, q.gx, q.gy);
    ASSERT_EQ(again.result, 1);
    ASSERT_TRUE(jpstest::same_path(again.path, baseline.path));
  }
}

TEST(JpsAllocationFailure, EveryHeapAndTableRequest) {
  node_table_set_caching(false);
  std::mt19937 rng(testsupport::test_seed(31));
  testsupport::build_scatter(64, 0.25, rng);
  const auto g = testsupport::snapshot_area(64);
  int swept = 0;
  while (swept < 3) {
    auto [sx, sy] = testsupport::random_free_cell(g, rng);
    auto [gx, gy] = testsupport::random_free_cell(g, rng);
    if (std::abs(sx - gx) + std::abs(sy - gy) < 40 || !testsupport::reachable(g, {sx, sy}, {gx, gy}))
      continue;
    sweep(true, {sx, sy, gx, gy});
    sweep(false, {sx, sy, gx, gy});
    ++swept;
  }
  node_table_set_caching(true);
}

// The heap's slot index only speeds up Heap_Heapify: when it cannot get
// memory the search must still return the same path.
TEST(JpsAllocationFailure, HeapIndexFailuresChangeNoResult) {
  std::mt19937 rng(testsupport::test_seed(32));
  testsupport::build_scatter(128, 0.2, rng);
  const auto g = testsupport::snapshot_area(128);
  int fired = 0;
  for (int k = 0; k < 3; ++k) {
    auto [sx, sy] = testsupport::random_free_cell(g, rng);
    auto [gx, gy] = testsupport::random_free_cell(g, rng);
    const auto baseline = run_jps(sx, sy, gx, gy);
    MemoryPool& pool = heap_index_pool();
    for (uint64_t n = 1; n <= 40; ++n) {
      const PoolStats before = pool_stats(pool);
      pool_fail_nth(pool, n);
      const auto out = run_jps(sx, sy, gx, gy);
      pool_fail_nth(pool, 0);
      fired += pool_stats(pool).requests - before.requests >= n;
      ASSERT_EQ(out.result, baseline.result) << "index request " << n;
      ASSERT_TRUE(jpstest::same_path(out.path, baseline.path)) << "index request " << n;
      EXPECT_EQ(pool_stats(pool).live_blocks, before.live_blocks) << "index request " << n;
    }
  }
  EXPECT_GT(fired, 0) << "no search reached the heap's index";
}

// Memory handed back by one search and taken by the next (the node table's
// cache, the heap's blocks, the caller's list) must not change results.
TEST(JpsReusedMemory, ResultsDoNotDependOnEarlierSearches) {
  std::mt19937 rng(testsupport::test_seed(5));
  testsupport::build_rooms(128, 16, 0.8, 0.05, rng);
  const auto g = testsupport::snapshot_area(128);
  std::vector<Query> queries;
  for (int i = 0; i < 60; ++i) {
    auto [sx, sy] = testsupport::random_free_cell(g, rng);
    auto [gx, gy] = testsupport::random_free_cell(g, rng);
    queries.push_back({sx, sy, gx, gy});
  }
  node_table_set_caching(false);
  std::vector<jpstest::Outcome> fresh;
  for (const Query& q : queries) fresh.push_back(run_jps(q.sx, q.sy, q.gx, q.gy));
  node_table_set_caching(true);
  // One list kept across all searches, in reverse order and twice over, so
  // that every table and heap comes from memory an earlier search used.
  PathList list;
  PathList_Init(&list);
  for (int round = 0; round < 2; ++round)
    for (size_t k = queries.size(); k-- > 0;) {
      const Query& q = queries[k];
      const int32_t r = JPS_Fast(q.sx, q.sy, q.gx, q.gy, &list);
      EXPECT_EQ(r, fresh[k].result) << "query " << k;
      EXPECT_TRUE(jpstest::same_path(testsupport::points_of(&list), fresh[k].path)) << "query " << k;
    }
  PathList_Free(&list);
}

}  // namespace
