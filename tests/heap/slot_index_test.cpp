// The slot index on its own, where the heap's random runs rarely go: long
// probe runs that wrap around the end of the table, erased in every order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "heap/heap_internal.h"
#include "heap/slot_index.h"
#include "test_support/grid_reference.h"

namespace {

TEST(SlotIndex, RunsThatWrapAroundMatchAMap) {
  const uint32_t seed = testsupport::test_seed(7);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  SlotIndex index;
  ASSERT_TRUE(slot_index_reserve(heap_index_pool(), index, 32));
  ASSERT_EQ(index.mask, 63u);
  // Keys whose home is one of the last or first few entries crowd into one
  // run across the end of the table.
  std::vector<uintptr_t> crowded;
  for (uintptr_t key = 8; crowded.size() < 32; key += 8) {
    const size_t home = slot_index_home(index, key);
    if (home >= 58 || home <= 2) crowded.push_back(key);
  }
  for (int round = 0; round < 2000; ++round) {
    std::map<uintptr_t, uintptr_t> want;  // key -> slot
    std::vector<uintptr_t> keys = crowded;
    std::shuffle(keys.begin(), keys.end(), rng);
    keys.resize(1 + rng() % keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(slot_index_insert(index, keys[i], i + 1));
      want[keys[i]] = i + 1;
    }
    ASSERT_FALSE(slot_index_insert(index, keys[0], keys.size() + 1)) << "a key goes in once";
    std::shuffle(keys.begin(), keys.end(), rng);
    uintptr_t spare = keys.size() + 1;  // a slot nobody stands in
    for (uintptr_t k : keys) {
      if (rng() % 2) {
        const uintptr_t from = want[k];
        slot_index_move(index, from, spare);
        want[k] = spare;
        spare = from;
      }
      slot_index_erase_slot(index, want[k]);
      want.erase(k);
      for (uintptr_t other : crowded) {
        auto it = want.find(other);
        ASSERT_EQ(slot_index_find(index, other), it == want.end() ? 0 : it->second)
            << "round " << round << ", key " << other;
        if (it != want.end()) {
          ASSERT_EQ(index.entries[slot_index_entry_of(index, it->second)].key, other);
        }
      }
    }
  }
  slot_index_release(heap_index_pool(), index);
  EXPECT_EQ(index.entries, nullptr);
}

TEST(SlotIndex, GrowingKeepsEveryKey) {
  SlotIndex index;
  std::vector<uintptr_t> slots{0};
  for (uintptr_t k = 1; k <= 5000; ++k) {
    ASSERT_TRUE(slot_index_reserve(heap_index_pool(), index, k));
    ASSERT_TRUE(slot_index_insert(index, k * 40, k));
    slots.push_back(k * 40);
  }
  EXPECT_LE(2 * 5000u, index.mask + 1);
  for (uintptr_t k = 1; k <= 5000; ++k) ASSERT_EQ(slot_index_find(index, k * 40), k);
  slot_index_clear(index, 5000);
  for (uintptr_t k = 1; k <= 5000; ++k) ASSERT_EQ(slot_index_find(index, k * 40), 0u);
  // A build refuses a second copy and leaves the index empty.
  slots[3000] = slots[17];
  EXPECT_FALSE(slot_index_build(heap_index_pool(), index, slots.data(), 5000));
  for (uintptr_t k = 1; k <= 5000; ++k) ASSERT_EQ(slot_index_find(index, k * 40), 0u);
  slot_index_release(heap_index_pool(), index);
}

}  // namespace
