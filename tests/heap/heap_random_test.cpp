// Seeded random runs: the library against the plain algorithm word for word
// (which pins down every tie and every stale slot), and the keys it hands
// out against std::priority_queue. CORVATH_TEST_SEED replays a run.
#include <gtest/gtest.h>

#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "heap/heap_exports.h"
#include "heap/heap_internal.h"
#include "tests/heap/heap_test_support.h"
#include "test_support/reference_heap.h"
#include "test_support/grid_reference.h"

namespace {

using heaptest::Record;

enum class Keys { kTies, kFull, kAroundSignBit };

struct RunConfig {
  const char* name;
  Keys keys;
  size_t records;        // distinct addresses to draw from
  unsigned add_percent;  // share of insertions among the operations
  bool duplicates;       // may an address be added while it is inside
  bool uses_index;       // must the heap reach its slot index at some step
  bool near_threshold;   // must Heapify both scan and use the index at sizes
                         // around kHeapIndexThreshold
};

uint32_t draw_key(Keys keys, std::mt19937& rng) {
  switch (keys) {
    case Keys::kTies: return rng() % 8;
    case Keys::kFull: return rng();  // half of them negative as signed keys
    case Keys::kAroundSignBit: return 0x7FFFFFF0u + rng() % 32;
  }
  return 0;
}

// Compares the whole block: count, size, live and stale slots.
::testing::AssertionResult same_block(NodeHeap heap, const reference::Heap& ref) {
  if (heap_block_words(heap) != ref.slot.size())
    return ::testing::AssertionFailure()
           << "block of " << heap_block_words(heap) << " words, expected " << ref.slot.size();
  for (size_t w = 0; w < ref.slot.size(); ++w)
    if (heap[w] != ref.slot[w]) return ::testing::AssertionFailure() << "word " << w << " differs";
  return ::testing::AssertionSuccess();
}

void run_against_the_plain_algorithm(const RunConfig& config, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Record> records(config.records);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = {draw_key(config.keys, rng), static_cast<int32_t>(i)};
  std::vector<int> inside(records.size(), 0);
  auto index_of = [&](uintptr_t e) {
    return static_cast<size_t>(reinterpret_cast<Record*>(e) - records.data());
  };

  NodeHeap heap = Heap_New();
  reference::Heap ref;
  size_t indexed_steps = 0;
  size_t refused = 0;
  size_t near_scans = 0, near_lookups = 0;  // Heapify around the threshold
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const unsigned op = rng() % 100;
    if (op < config.add_percent) {
      const size_t r = rng() % records.size();
      if (!config.duplicates && inside[r]) continue;
      const auto e = reinterpret_cast<uintptr_t>(&records[r]);
      // Only an insertion beyond the block's capacity asks the pool, and
      // those are few (the capacity doubles): most of them are made to fail.
      const bool asks = heap_capacity_words(heap) < ref.count + 2;
      const bool fail = asks ? rng() % 4 != 0 : rng() % 50 == 0;
      if (fail) pool_fail_nth(heap_pool(), 1);
      NodeHeap result = Heap_AddElement(heap, &records[r]);
      pool_fail_nth(heap_pool(), 0);
      if (fail && asks) {
        ASSERT_EQ(result, nullptr);
        ++refused;  // the block stays as it was
      } else {
        ASSERT_NE(result, nullptr);
        heap = result;
        reference::add(ref, e);
        ++inside[r];
      }
    } else if (op < config.add_percent + 30) {
      const auto got = reinterpret_cast<uintptr_t>(Heap_GetMin(heap));
      ASSERT_EQ(got, reference::get_min(ref));
      if (got) --inside[index_of(got)];
    } else if (op < 98) {
      // A key changes, up or down, and Heapify follows; now and then for
      // an address that is not inside.
      const bool present = ref.count > 0 && rng() % 8 != 0;
      Record* r = present ? reinterpret_cast<Record*>(ref.slot[1 + rng() % ref.count])
                          : &records[rng() % records.size()];
      switch (rng() % 3) {
        case 0: r->key += rng() % 50; break;
        case 1: r->key -= rng() % 50; break;  // wraps below 0 as well
        default: r->key = draw_key(config.keys, rng); break;
      }
      ASSERT_EQ(Heap_Heapify(heap, r), 0);
      reference::heapify(ref, reinterpret_cast<uintptr_t>(r));
      if (2 * ref.count >= kHeapIndexThreshold && ref.count <= 2 * kHeapIndexThreshold)
        ++(heap_lookup(heap) == HeapLookup::kIndexed ? near_lookups : near_scans);
    } else if (op == 98 && rng() % 10 == 0) {
      heap = Heap_Clear(heap);
      reference::clear(ref);
      std::fill(inside.begin(), inside.end(), 0);
    } else if (op == 99 && rng() % 4 == 0) {
      // Short of memory for the index some time soon: only the way Heapify
      // finds its element may change.
      pool_fail_nth(heap_index_pool(), 1 + rng() % 4);
    }
    if (heap_lookup(heap) == HeapLookup::kIndexed) ++indexed_steps;
    ASSERT_EQ(heap[0], ref.count);
    ASSERT_EQ(heap_block_words(heap), ref.slot.size());
    if (ref.slot.size() <= 128 || step % 61 == 0) {
      ASSERT_TRUE(same_block(heap, ref));
    }
  }
  pool_fail_nth(heap_index_pool(), 0);
  ASSERT_TRUE(same_block(heap, ref));
  while (ref.count > 0) {
    ASSERT_EQ(reinterpret_cast<uintptr_t>(Heap_GetMin(heap)), reference::get_min(ref));
  }
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  Heap_Free(heap);
  EXPECT_GT(refused, 0u) << "no insertion was refused";
  if (config.uses_index) {
    EXPECT_GT(indexed_steps, 0u) << "the slot index never came into use";
  }
  if (config.near_threshold) {
    EXPECT_GT(near_scans, 0u) << "no Heapify scanned around the threshold";
    EXPECT_GT(near_lookups, 0u) << "no Heapify used the index around the threshold";
  }
}

TEST(HeapRandom, MatchesThePlainAlgorithmWordForWord) {
  const RunConfig configs[] = {
      {"many ties, small heap", Keys::kTies, 40, 40, false, false, false},
      {"many ties, growing heap", Keys::kTies, 3000, 60, false, true, false},
      {"full 32-bit keys", Keys::kFull, 3000, 55, false, true, false},
      {"keys either side of 2^31", Keys::kAroundSignBit, 2000, 55, false, true, false},
      // About 40% of the records inside: the size wanders about the
      // threshold, and clearing starts the heap over without its index.
      {"around the index threshold", Keys::kFull, 3 * kHeapIndexThreshold, 50, false, true, true},
      {"duplicate addresses", Keys::kTies, 200, 50, true, false, false},
      {"duplicate addresses, full keys", Keys::kFull, 1500, 60, true, false, false},
  };
  const uint32_t seed = testsupport::test_seed(20261222);
  for (uint32_t round = 0; round < 3; ++round) {
    for (const RunConfig& config : configs) {
      const uint32_t run_seed = seed + round;
      SCOPED_TRACE(std::string(config.name) + ", seed " + std::to_string(run_seed) +
                   " (CORVATH_TEST_SEED=" + std::to_string(seed) + " replays)");
      run_against_the_plain_algorithm(config, run_seed);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Interleaved insertions and removals: every key handed out is the one a
// priority queue of the keys hands out.
TEST(HeapRandom, KeysComeOutAsFromAPriorityQueue) {
  const uint32_t seed = testsupport::test_seed(99);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  std::vector<Record> records(200000);
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> queue;
  NodeHeap heap = Heap_New();
  size_t next = 0;
  while (next < records.size() || !queue.empty()) {
    const bool add = next < records.size() && (queue.empty() || rng() % 3 != 0);
    if (add) {
      records[next] = {static_cast<uint32_t>(rng() >> (rng() % 32)), static_cast<int32_t>(next)};
      heap = Heap_AddElement(heap, &records[next]);
      ASSERT_NE(heap, nullptr);
      queue.push(records[next].key);
      ++next;
    } else {
      auto* r = static_cast<Record*>(Heap_GetMin(heap));
      ASSERT_NE(r, nullptr);
      ASSERT_EQ(r->key, queue.top()) << "after " << next << " insertions";
      queue.pop();
    }
    ASSERT_EQ(Heap_Size(heap), static_cast<int32_t>(queue.size()));
  }
  EXPECT_EQ(Heap_GetMin(heap), nullptr);
  Heap_Free(heap);
}

}  // namespace
