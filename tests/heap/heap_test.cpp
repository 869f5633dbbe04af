// The heap: ordering and tie rules, Heapify's one-way sift, the block's
// shape, failure to grow, and the fast slot index against the plain
// algorithm.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "heap/heap_exports.h"
#include "heap/heap_internal.h"
#include "reference_heap.h"
#include "support/grid_reference.h"

namespace {

struct Record {
  uint32_t key;
  int32_t id;
};

std::vector<Record*> slots(NodeHeap heap) {
  std::vector<Record*> out;
  for (uintptr_t i = 1; i <= heap[0]; ++i) out.push_back(reinterpret_cast<Record*>(heap[i]));
  return out;
}

std::vector<int32_t> drain(NodeHeap heap) {
  std::vector<int32_t> ids;
  while (void* e = Heap_GetMin(heap)) ids.push_back(static_cast<Record*>(e)->id);
  return ids;
}

struct OrderCase {
  const char* name;
  std::vector<uint32_t> keys;     // added in this order; record i has id i
  int32_t changed = -1;           // record whose key changes before Heapify
  uint32_t new_key = 0;
  std::vector<int32_t> expected;  // ids in GetMin order
};

TEST(Heap, OrderAndTieRules) {
  const std::vector<OrderCase> cases = {
      {"two equal keys: the second comes first", {4, 4}, -1, 0, {1, 0}},
      {"four equal keys", {9, 9, 9, 9}, -1, 0, {3, 0, 1, 2}},
      {"distinct keys come out sorted", {3, 1, 2}, -1, 0, {1, 2, 0}},
      {"left child wins a tie after the root leaves", {1, 5, 5, 7}, -1, 0, {0, 1, 2, 3}},
      {"keys compare unsigned", {0xFFFFFFFFu, 1}, -1, 0, {1, 0}},
      {"raised key sinks", {1, 2, 3}, 0, 10, {1, 2, 0}},
      {"lowered key does not rise", {1, 5, 6, 7}, 3, 0, {0, 3, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> records;
    for (size_t i = 0; i < c.keys.size(); ++i) records.push_back({c.keys[i], static_cast<int32_t>(i)});
    NodeHeap heap = Heap_New();
    for (auto& r : records) heap = Heap_AddElement(heap, &r);
    EXPECT_EQ(Heap_Size(heap), static_cast<int32_t>(records.size()));
    if (c.changed >= 0) {
      records[static_cast<size_t>(c.changed)].key = c.new_key;
      EXPECT_EQ(Heap_Heapify(heap, &records[static_cast<size_t>(c.changed)]), 0);
    }
    EXPECT_EQ(drain(heap), c.expected);
    EXPECT_EQ(Heap_GetMin(heap), nullptr);
    Heap_Free(heap);
  }
}

TEST(Heap, HeapifyMovesOnlyTowardTheLeaves) {
  Record a{1, 0}, b{2, 1}, c{3, 2};
  NodeHeap heap = Heap_New();
  for (Record* r : {&a, &b, &c}) heap = Heap_AddElement(heap, r);
  a.key = 10;
  Heap_Heapify(heap, &a);
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&b, &a, &c}));
  c.key = 0;  // now smaller than its parent, but Heapify never lifts
  Heap_Heapify(heap, &c);
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&b, &a, &c}));
  Record absent{0, 9};
  const auto before = slots(heap);
  Heap_Heapify(heap, &absent);
  EXPECT_EQ(slots(heap), before);
  Heap_Free(heap);
}

TEST(Heap, DuplicateAddressesTakeTwoSlotsAndHeapifyUsesTheFirst) {
  Record a{5, 0}, b{6, 1}, c{7, 2};
  NodeHeap heap = Heap_New();
  for (Record* r : {&a, &b, &c, &a}) heap = Heap_AddElement(heap, r);
  EXPECT_EQ(Heap_Size(heap), 4);
  // a stands in slots 1 and 2 now (the second copy rose over b).
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&a, &a, &c, &b}));
  a.key = 100;
  Heap_Heapify(heap, &a);  // the copy in slot 1 sinks below c; the one in slot 2 stays
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&c, &a, &a, &b}));
  Heap_Free(heap);
}

TEST(Heap, BlockShapeAndClear) {
  NodeHeap heap = Heap_New();
  EXPECT_EQ(Heap_Size(heap), 0);
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  std::vector<Record> records(100);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {static_cast<uint32_t>(i * 7 % 13), static_cast<int32_t>(i)};
    heap = Heap_AddElement(heap, &records[i]);
  }
  EXPECT_EQ(Heap_Size(heap), 100);
  for (int i = 0; i < 40; ++i) Heap_GetMin(heap);
  EXPECT_EQ(Heap_Size(heap), 60);
  heap = Heap_Clear(heap);
  EXPECT_EQ(Heap_Size(heap), 0);
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  heap = Heap_AddElement(heap, &records[3]);  // usable after clearing
  EXPECT_EQ(Heap_GetMin(heap), &records[3]);
  Heap_Free(heap);

  NodeHeap fresh = Heap_Clear(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Heap_Size(fresh), 0);
  Heap_Free(fresh);
  EXPECT_EQ(Heap_Free(nullptr), 0);
}

TEST(Heap, BlockCannotGrowLeavesTheHeapIntact) {
  std::vector<Record> records(50);
  NodeHeap heap = Heap_New();
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {static_cast<uint32_t>(50 - i), static_cast<int32_t>(i)};
    if (i < 49) heap = Heap_AddElement(heap, &records[i]);
  }
  const auto before = slots(heap);
  for (uint64_t nth = 1; nth <= 2; ++nth) {  // the slot index, then the block
    pool_fail_nth(heap_pool(), nth);
    NodeHeap same = heap;
    NodeHeap result = Heap_AddElement(heap, &records[49]);
    pool_fail_nth(heap_pool(), 0);
    if (result == nullptr) {
      EXPECT_EQ(heap, same);
      EXPECT_EQ(slots(heap), before);
    } else {
      heap = result;  // the index was optional; the element went in
      EXPECT_EQ(Heap_Size(heap), 50);
      EXPECT_EQ(Heap_GetMin(heap), &records[49]);
    }
  }
  // Whatever happened, the heap still drains in order.
  std::vector<int32_t> ids = drain(heap);
  EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
  Heap_Free(heap);
}

TEST(Heap, FailedGrowthOfTheBlockReturnsZero) {
  Record a{1, 0}, b{2, 1};
  NodeHeap heap = Heap_New();
  heap = Heap_AddElement(heap, &a);
  // Fail every request of the next insertion in turn until one reaches the block.
  bool saw_zero = false;
  for (uint64_t nth = 1; nth <= 3 && !saw_zero; ++nth) {
    pool_fail_nth(heap_pool(), nth);
    NodeHeap result = Heap_AddElement(heap, &b);
    pool_fail_nth(heap_pool(), 0);
    if (!result) {
      saw_zero = true;
      EXPECT_EQ(Heap_Size(heap), 1);
      EXPECT_EQ(slots(heap), (std::vector<Record*>{&a}));
    } else {
      heap = result;
      Heap_GetMin(heap);  // b out again; try the next request
    }
  }
  EXPECT_TRUE(saw_zero);
  Heap_Free(heap);
}

// Random insertions, removals and key changes with Heapify, compared slot
// for slot with the plain algorithm.
TEST(Heap, MatchesThePlainAlgorithm) {
  const uint32_t seed = testsupport::test_seed(20261222);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (int round = 0; round < 30; ++round) {
    std::vector<Record> records(1 + rng() % 3000);
    const bool small_keys = round % 3 == 0;  // many ties
    for (size_t i = 0; i < records.size(); ++i)
      records[i] = {small_keys ? static_cast<uint32_t>(rng() % 8) : static_cast<uint32_t>(rng()),
                    static_cast<int32_t>(i)};
    NodeHeap heap = Heap_New();
    reference::Heap ref;
    std::vector<uintptr_t> inside;
    for (int step = 0; step < 20000; ++step) {
      unsigned op = rng() % 10;
      if (op < 4) {
        auto e = reinterpret_cast<uintptr_t>(&records[rng() % records.size()]);
        if (round % 5 != 4 && std::find(inside.begin(), inside.end(), e) != inside.end()) continue;
        heap = Heap_AddElement(heap, reinterpret_cast<void*>(e));
        reference::add(ref, e);
        inside.push_back(e);
      } else if (op < 7) {
        auto got = reinterpret_cast<uintptr_t>(Heap_GetMin(heap));
        ASSERT_EQ(got, reference::get_min(ref)) << "step " << step;
        if (got) inside.erase(std::find(inside.begin(), inside.end(), got));
      } else if (op < 9 && !inside.empty()) {
        auto* r = reinterpret_cast<Record*>(inside[rng() % inside.size()]);
        r->key = (rng() & 1) ? r->key + rng() % 50 : r->key - rng() % 50;  // raise or lower, wraps too
        Heap_Heapify(heap, r);
        reference::heapify(ref, reinterpret_cast<uintptr_t>(r));
      } else if (rng() % 100 == 0) {
        heap = Heap_Clear(heap);
        ref = reference::Heap{};
        inside.clear();
      }
      ASSERT_EQ(heap[0], ref.count) << "step " << step;
      for (uintptr_t s = 1; s <= ref.count; ++s) ASSERT_EQ(heap[s], ref.slot[s]) << "slot " << s << " step " << step;
    }
    Heap_Free(heap);
  }
}

TEST(Heap, DrainsSortedAgainstASortedReference) {
  const uint32_t seed = testsupport::test_seed(99);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<Record> records(200000);
  std::vector<uint32_t> keys;
  NodeHeap heap = Heap_New();
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {static_cast<uint32_t>(rng()), static_cast<int32_t>(i)};
    keys.push_back(records[i].key);
    heap = Heap_AddElement(heap, &records[i]);
  }
  std::sort(keys.begin(), keys.end());
  for (uint32_t k : keys) ASSERT_EQ(static_cast<Record*>(Heap_GetMin(heap))->key, k);
  EXPECT_EQ(Heap_Size(heap), 0);
  Heap_Free(heap);
}

TEST(Heap, FreeingReturnsEveryBlockToThePool) {
  const PoolStats before = pool_stats(heap_pool());
  std::vector<Record> records(5000);
  for (int round = 0; round < 3; ++round) {
    NodeHeap heap = Heap_New();
    for (auto& r : records) heap = Heap_AddElement(heap, &r);
    heap = Heap_Clear(heap);
    Heap_Free(heap);
  }
  const PoolStats after = pool_stats(heap_pool());
  EXPECT_EQ(after.live_blocks, before.live_blocks);
  EXPECT_EQ(after.live_bytes, before.live_bytes);
}

}  // namespace
