// The heap: ordering and tie rules, Heapify's one-way sift, the block's
// shape, bad arguments, failure to grow, and the slot index's life cycle.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <vector>

#include "heap/heap_exports.h"
#include "heap/heap_internal.h"
#include "tests/heap/heap_test_support.h"
#include "test_support/reference_heap.h"

namespace {

using heaptest::Record;
using heaptest::slots;

std::vector<int32_t> drain(NodeHeap heap) {
  std::vector<int32_t> ids;
  while (void* e = Heap_GetMin(heap)) ids.push_back(static_cast<Record*>(e)->id);
  return ids;
}

NodeHeap filled(std::vector<Record>& records) {
  NodeHeap heap = Heap_New();
  for (auto& r : records) heap = Heap_AddElement(heap, &r);
  return heap;
}

struct OrderCase {
  const char* name;
  std::vector<uint32_t> keys;  // added in this order; record i has id i
  int32_t changed;             // record whose key changes before Heapify, or -1
  uint32_t new_key;
  std::vector<int32_t> slots_after;  // ids slot by slot after the Heapify (if any)
  std::vector<int32_t> expected;     // ids in GetMin order
};

TEST(HeapOrder, Examples) {
  const std::vector<OrderCase> cases = {
      {"two equal keys: the second comes first", {4, 4}, -1, 0, {}, {1, 0}},
      {"four equal keys", {9, 9, 9, 9}, -1, 0, {}, {3, 0, 1, 2}},
      {"distinct keys come out sorted", {3, 1, 2}, -1, 0, {}, {1, 2, 0}},
      {"left child wins a tie after the root leaves", {1, 5, 5, 7}, -1, 0, {}, {0, 1, 2, 3}},
      {"keys compare unsigned in AddElement/GetMin", {0xFFFFFFFFu, 1}, -1, 0, {}, {1, 0}},
      {"raised key sinks", {1, 2, 3}, 0, 10, {1, 0, 2}, {1, 2, 0}},
      {"lowered key does not rise", {1, 5, 6, 7}, 3, 0, {0, 1, 2, 3}, {0, 3, 1, 2}},
      {"raised key sinks past the smaller child only",
       {1, 4, 2, 5, 6, 3},
       0,
       5,
       {2, 1, 5, 3, 4, 0},
       {2, 5, 1, 3, 0, 4}},
      // 0x80000000 is the smallest key for Heapify, a large one for the rest:
      // it stays above its child, then GetMin treats it as large.
      {"Heapify compares signed", {1, 2, 3, 4}, 1, 0x80000000u, {0, 1, 2, 3}, {0, 2, 3, 1}},
      {"a key equal to the smaller child stays", {1, 4, 6}, 0, 4, {0, 1, 2}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Record> records;
    for (size_t i = 0; i < c.keys.size(); ++i) records.push_back({c.keys[i], static_cast<int32_t>(i)});
    NodeHeap heap = filled(records);
    EXPECT_EQ(Heap_Size(heap), static_cast<int32_t>(records.size()));
    if (c.changed >= 0) {
      Record& r = records[static_cast<size_t>(c.changed)];
      r.key = c.new_key;
      EXPECT_EQ(Heap_Heapify(heap, &r), 0);
      std::vector<int32_t> ids;
      for (Record* s : slots(heap)) ids.push_back(s->id);
      EXPECT_EQ(ids, c.slots_after);
    }
    EXPECT_EQ(drain(heap), c.expected);
    EXPECT_EQ(Heap_GetMin(heap), nullptr);
    EXPECT_EQ(Heap_Size(heap), 0);
    Heap_Free(heap);
  }
}

TEST(HeapOrder, HeapifyOfAnAbsentElementChangesNothing) {
  std::vector<Record> records{{3, 0}, {1, 1}, {2, 2}, {0, 3}};
  NodeHeap heap = filled(records);
  const auto before = slots(heap);
  Record absent{0, 9};
  EXPECT_EQ(Heap_Heapify(heap, &absent), 0);
  EXPECT_EQ(slots(heap), before);
  Heap_Free(heap);
}

TEST(HeapOrder, DuplicateAddressesTakeTwoSlotsAndHeapifyUsesTheFirst) {
  Record a{5, 0}, b{6, 1}, c{7, 2};
  NodeHeap heap = Heap_New();
  for (Record* r : {&a, &b, &c, &a}) heap = Heap_AddElement(heap, r);
  EXPECT_EQ(Heap_Size(heap), 4);
  // The second copy of a rose over b: a stands in slots 1 and 2.
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&a, &a, &c, &b}));
  a.key = 100;
  Heap_Heapify(heap, &a);  // the copy in slot 1 sinks below c; the one in slot 2 stays
  EXPECT_EQ(slots(heap), (std::vector<Record*>{&c, &a, &a, &b}));
  Heap_Free(heap);
}

// The scan that finds Heapify's element compares the low halves of the
// addresses first: two records 4 GiB apart must still be told apart, in a
// heap scanned and in one that keeps a slot index.
TEST(HeapOrder, HeapifyTellsApartAddressesThatShareTheirLowHalf) {
  constexpr size_t kPage = 4096;
  constexpr size_t kApart = size_t{1} << 32;
  void* space = mmap(nullptr, kApart + kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (space == MAP_FAILED) GTEST_SKIP() << "no room for two pages 4 GiB apart";
  char* low = static_cast<char*>(space);
  ASSERT_EQ(mprotect(low, kPage, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(low + kApart, kPage, PROT_READ | PROT_WRITE), 0);
  auto* near = reinterpret_cast<Record*>(low);
  auto* far = reinterpret_cast<Record*>(low + kApart);
  for (size_t size : {20u, 100u}) {
    SCOPED_TRACE(size);
    std::vector<Record> records(size);
    for (size_t i = 0; i < size; ++i) records[i] = {static_cast<uint32_t>(10 + i), static_cast<int32_t>(i)};
    *near = {1, -1};
    *far = {5, -2};
    NodeHeap heap = Heap_New();
    reference::Heap ref;
    auto add = [&](Record* r) {
      heap = Heap_AddElement(heap, r);
      reference::add(ref, reinterpret_cast<uintptr_t>(r));
    };
    auto heapify = [&](Record* r) {
      Heap_Heapify(heap, r);
      reference::heapify(ref, reinterpret_cast<uintptr_t>(r));
    };
    add(near);
    for (auto& r : records) add(&r);
    heapify(far);  // absent: the near record, first in the heap, stays
    add(far);
    far->key = 1000;
    heapify(far);
    near->key = 1000;
    heapify(near);
    EXPECT_EQ(heap[0], ref.count);
    for (uintptr_t w = 1; w <= ref.count; ++w) EXPECT_EQ(heap[w], ref.slot[w]) << "slot " << w;
    Heap_Free(heap);
  }
  munmap(space, kApart + kPage);
}

TEST(HeapBlock, ShapeFollowsTheCountAndKeepsStaleSlots) {
  NodeHeap heap = Heap_New();
  EXPECT_EQ(heap_block_words(heap), 1u);
  EXPECT_EQ(Heap_Size(heap), 0);
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  EXPECT_EQ(heap_block_words(heap), 1u);

  std::vector<Record> records{{1, 0}, {2, 1}, {3, 2}, {4, 3}};
  for (size_t i = 0; i < records.size(); ++i) {
    heap = Heap_AddElement(heap, &records[i]);
    EXPECT_EQ(heap_block_words(heap), i + 2);
  }
  // GetMin never shrinks: slot 4 keeps the address that moved to the root.
  EXPECT_EQ(Heap_GetMin(heap), &records[0]);
  EXPECT_EQ(Heap_GetMin(heap), &records[1]);
  EXPECT_EQ(heap_block_words(heap), 5u);
  EXPECT_EQ(heap[0], 2u);
  EXPECT_EQ(heap[3], reinterpret_cast<uintptr_t>(&records[2]));
  EXPECT_EQ(heap[4], reinterpret_cast<uintptr_t>(&records[3]));
  // The next insertion sets the block to count + 1 words again.
  heap = Heap_AddElement(heap, &records[0]);
  EXPECT_EQ(heap_block_words(heap), 4u);

  const PoolStats before = pool_stats(heap_pool());
  heap = Heap_Clear(heap);
  EXPECT_EQ(pool_stats(heap_pool()).requests, before.requests);  // shrinking asks nothing
  EXPECT_EQ(heap_block_words(heap), 1u);
  EXPECT_EQ(Heap_Size(heap), 0);
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  heap = Heap_AddElement(heap, &records[3]);  // usable after clearing
  EXPECT_EQ(Heap_GetMin(heap), &records[3]);
  Heap_Free(heap);

  NodeHeap fresh = Heap_Clear(nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Heap_Size(fresh), 0);
  EXPECT_EQ(heap_block_words(fresh), 1u);
  Heap_Free(fresh);
}

// One pool request per Heap_New and per insertion that outgrows the
// block's capacity, none otherwise, so that the pool's failure switch can
// aim at a given call. The capacity grows geometrically and Heap_Clear sets
// it back, so every fill asks again.
TEST(HeapBlock, PoolRequestsAreOnePerGrowth) {
  auto requests = [] { return pool_stats(heap_pool()).requests; };
  std::vector<Record> records(1000);
  const uint64_t start = requests();
  NodeHeap heap = Heap_New();
  EXPECT_EQ(requests(), start + 1);
  const size_t first_capacity = heap_capacity_words(heap);
  EXPECT_GE(first_capacity, 1u);
  for (int fill = 0; fill < 2; ++fill) {
    SCOPED_TRACE(fill == 0 ? "new heap" : "cleared heap");
    uint64_t expected = requests();
    size_t growths = 0;
    for (auto& r : records) {
      const size_t capacity = heap_capacity_words(heap);
      const bool grows = capacity < static_cast<size_t>(Heap_Size(heap)) + 2;
      heap = Heap_AddElement(heap, &r);
      ASSERT_NE(heap, nullptr);
      if (grows) {
        ++expected;
        ++growths;
        EXPECT_GE(heap_capacity_words(heap), 2 * capacity);
      } else {
        EXPECT_EQ(heap_capacity_words(heap), capacity);
      }
      ASSERT_EQ(requests(), expected);
      ASSERT_GE(heap_capacity_words(heap), heap_block_words(heap));
    }
    EXPECT_GE(growths, 2u);
    EXPECT_LE(growths, 10u) << "grown by doubling";
    Heap_GetMin(heap);
    heap = Heap_AddElement(heap, &records[0]);  // within the capacity
    EXPECT_EQ(requests(), expected);
    heap = Heap_Clear(heap);
    EXPECT_EQ(requests(), expected) << "shrinking asks nothing";
    EXPECT_EQ(heap_capacity_words(heap), first_capacity);
  }
  Heap_Free(heap);
}

TEST(HeapBadInput, NullHandlesAndElementsGiveSafeResults) {
  Record a{1, 0};
  EXPECT_EQ(Heap_AddElement(nullptr, &a), nullptr);
  EXPECT_EQ(Heap_GetMin(nullptr), nullptr);
  EXPECT_EQ(Heap_Heapify(nullptr, &a), 0);
  EXPECT_EQ(Heap_Size(nullptr), 0);
  EXPECT_EQ(Heap_Free(nullptr), 0);

  // A null element could not be told from an empty heap's answer.
  std::vector<Record> records(40);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = {static_cast<uint32_t>(i), static_cast<int32_t>(i)};
  NodeHeap heap = filled(records);
  Heap_Heapify(heap, &records[0]);  // big enough for the index
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kIndexed);
  const auto before = slots(heap);
  EXPECT_EQ(Heap_AddElement(heap, nullptr), nullptr);
  EXPECT_EQ(Heap_Heapify(heap, nullptr), 0);
  EXPECT_EQ(slots(heap), before);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kIndexed);
  EXPECT_EQ(drain(heap).size(), records.size());
  Heap_Free(heap);
}

// The block cannot grow: 0, and the heap goes on as if the call was never
// made, on a small heap and on one that keeps a slot index. The heap is
// first filled to its capacity, so that the insertion must ask the pool.
TEST(HeapFailure, FailedGrowthLeavesTheHeapIntactAndUsable) {
  for (size_t size : {0u, 1u, 5u, 200u}) {
    SCOPED_TRACE(size);
    std::vector<Record> records(size + 2000);
    for (size_t i = 0; i < records.size(); ++i)
      records[i] = {static_cast<uint32_t>((i * 37) % 11), static_cast<int32_t>(i)};
    NodeHeap heap = Heap_New();
    size_t added = 0;
    for (; added < size; ++added) heap = Heap_AddElement(heap, &records[added]);
    if (size > 0) Heap_Heapify(heap, &records[0]);
    // Fill the room but for its last word.
    while (added + 2 <= heap_capacity_words(heap)) heap = Heap_AddElement(heap, &records[added++]);
    ASSERT_LT(added, records.size());
    ASSERT_EQ(heap_capacity_words(heap), added + 1);
    const HeapLookup lookup = heap_lookup(heap);
    const auto before = slots(heap);
    const size_t words = heap_block_words(heap);
    const size_t capacity = heap_capacity_words(heap);

    pool_fail_nth(heap_pool(), 1);
    EXPECT_EQ(Heap_AddElement(heap, &records[added]), nullptr);
    EXPECT_EQ(heap_pool().fail_at, 0u) << "the switch fired";
    pool_fail_nth(heap_pool(), 0);
    EXPECT_EQ(Heap_Size(heap), static_cast<int32_t>(added));
    EXPECT_EQ(slots(heap), before);
    EXPECT_EQ(heap_block_words(heap), words);
    EXPECT_EQ(heap_capacity_words(heap), capacity);
    EXPECT_EQ(heap_lookup(heap), lookup);

    // Still a working heap: more goes in and everything comes out in order.
    heap = Heap_AddElement(heap, &records[added]);
    heap = Heap_AddElement(heap, &records[added + 1]);
    records[1].key += 5;
    Heap_Heapify(heap, &records[1]);
    uint32_t last = 0;
    size_t taken = 0;
    while (auto* r = static_cast<Record*>(Heap_GetMin(heap))) {
      EXPECT_LE(last, r->key);
      last = r->key;
      ++taken;
    }
    EXPECT_EQ(taken, added + 2);
    Heap_Free(heap);
  }
}

TEST(HeapFailure, NewAndClearOfNothingAnswerZeroWhenMemoryIsShort) {
  pool_fail_nth(heap_pool(), 1);
  EXPECT_EQ(Heap_New(), nullptr);
  pool_fail_nth(heap_pool(), 1);
  EXPECT_EQ(Heap_Clear(nullptr), nullptr);
  pool_fail_nth(heap_pool(), 0);
}

// Without memory for the index Heapify falls back on the scan, with the
// same result, both when the index is first built and when it must grow.
TEST(HeapFailure, IndexWithoutMemoryFallsBackOnTheScan) {
  std::vector<Record> records(300);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = {static_cast<uint32_t>(i), static_cast<int32_t>(i)};
  for (int stage : {0, 1}) {
    SCOPED_TRACE(stage == 0 ? "build" : "growth");
    NodeHeap heap = Heap_New();
    for (size_t i = 0; i < 100; ++i) heap = Heap_AddElement(heap, &records[i]);
    if (stage == 1) {
      Heap_Heapify(heap, &records[0]);
      ASSERT_EQ(heap_lookup(heap), HeapLookup::kIndexed);
    }
    pool_fail_nth(heap_index_pool(), 1);
    if (stage == 0) {
      Heap_Heapify(heap, &records[0]);
    } else {
      for (size_t i = 100; i < 300; ++i) heap = Heap_AddElement(heap, &records[i]);
    }
    EXPECT_EQ(heap_index_pool().fail_at, 0u) << "the switch fired";
    pool_fail_nth(heap_index_pool(), 0);
    EXPECT_EQ(heap_lookup(heap), HeapLookup::kScanUntilEmpty);
    records[0].key = 1000;
    Heap_Heapify(heap, &records[0]);
    EXPECT_EQ(Heap_GetMin(heap), &records[1]);
    heap = Heap_Clear(heap);
    EXPECT_EQ(heap_lookup(heap), HeapLookup::kScan);
    records[0].key = 0;
    Heap_Free(heap);
  }
}

TEST(HeapIndex, LifeCycle) {
  std::vector<Record> records(kHeapIndexThreshold + 1);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = {static_cast<uint32_t>(i), static_cast<int32_t>(i)};
  NodeHeap heap = Heap_New();
  for (size_t i = 0; i + 1 < kHeapIndexThreshold; ++i) heap = Heap_AddElement(heap, &records[i]);
  Heap_Heapify(heap, &records[0]);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kScan) << "a short heap is scanned";
  heap = Heap_AddElement(heap, &records[kHeapIndexThreshold - 1]);
  Heap_Heapify(heap, &records[0]);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kIndexed);

  heap = Heap_AddElement(heap, &records[5]);  // a second copy
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kScanUntilEmpty);
  EXPECT_EQ(pool_stats(heap_index_pool()).live_blocks, 0u) << "the index went";
  while (Heap_GetMin(heap)) {
  }
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kScan) << "empty, so no copies";

  for (auto& r : records) heap = Heap_AddElement(heap, &r);
  Heap_Heapify(heap, &records[3]);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kIndexed);
  heap = Heap_Clear(heap);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kScan);
  // The emptied index is kept for the next fill, and is empty indeed.
  for (auto& r : records) heap = Heap_AddElement(heap, &r);
  Heap_Heapify(heap, &records[3]);
  EXPECT_EQ(heap_lookup(heap), HeapLookup::kIndexed);
  EXPECT_EQ(drain(heap).size(), records.size());
  Heap_Free(heap);
}

TEST(HeapMemory, FreeReturnsBlocksAndIndexesToTheirPools) {
  const PoolStats blocks = pool_stats(heap_pool());
  const PoolStats indexes = pool_stats(heap_index_pool());
  std::vector<Record> records(5000);
  for (int round = 0; round < 3; ++round) {
    NodeHeap heap = Heap_New();
    for (auto& r : records) heap = Heap_AddElement(heap, &r);
    Heap_Heapify(heap, &records[17]);
    if (round == 1) heap = Heap_Clear(heap);
    if (round == 2) heap = Heap_AddElement(heap, &records[0]);  // duplicate: the index goes at once
    Heap_Free(heap);
  }
  EXPECT_EQ(pool_stats(heap_pool()).live_blocks, blocks.live_blocks);
  EXPECT_EQ(pool_stats(heap_pool()).live_bytes, blocks.live_bytes);
  EXPECT_EQ(pool_stats(heap_index_pool()).live_blocks, indexes.live_blocks);
  EXPECT_EQ(pool_stats(heap_index_pool()).live_bytes, indexes.live_bytes);
}

}  // namespace
