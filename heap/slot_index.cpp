#include "heap/slot_index.h"

#include <bit>
#include <cstring>

namespace {

constexpr size_t kSmallestCapacity = 64;

void insert_rehashed(SlotIndex& index, const SlotIndexEntry& e) {
  size_t i = slot_index_home(index, e.key);
  while (index.entries[i].key != 0) i = (i + 1) & index.mask;
  index.entries[i] = e;
}

}  // namespace

bool slot_index_grow(MemoryPool& pool, SlotIndex& index, size_t count) {
  const size_t capacity = index.entries ? index.mask + 1 : 0;
  if (2 * count <= capacity) return true;
  if (count > (SIZE_MAX / sizeof(SlotIndexEntry)) / 4) return false;
  size_t grown = std::bit_ceil(2 * count);
  if (grown < kSmallestCapacity) grown = kSmallestCapacity;
  auto* entries = static_cast<SlotIndexEntry*>(pool_alloc(pool, grown * sizeof(SlotIndexEntry)));
  if (!entries) return false;
  SlotIndex bigger{entries, grown - 1, static_cast<unsigned>(64 - std::countr_zero(grown))};
  for (size_t i = 0; i < capacity; ++i)
    if (index.entries[i].key) insert_rehashed(bigger, index.entries[i]);
  pool_free(pool, index.entries);
  index = bigger;
  return true;
}

void slot_index_release(MemoryPool& pool, SlotIndex& index) {
  pool_free(pool, index.entries);
  index = SlotIndex{};
}

void slot_index_clear(SlotIndex& index, const uintptr_t* slots, uintptr_t count) {
  if (!index.entries) return;
  // Erasing key by key costs what the heap holds, not what it once held.
  if (count * 8 < index.mask + 1) {
    for (uintptr_t s = 1; s <= count; ++s) slot_index_erase(index, slots[s]);
  } else {
    std::memset(index.entries, 0, (index.mask + 1) * sizeof(SlotIndexEntry));
  }
}

bool slot_index_build(MemoryPool& pool, SlotIndex& index, const uintptr_t* slots, uintptr_t count) {
  if (!slot_index_reserve(pool, index, count)) return false;
  for (uintptr_t s = 1; s <= count; ++s) {
    if (!slot_index_insert(index, slots[s], s)) {
      slot_index_clear(index, slots, s - 1);
      return false;
    }
  }
  return true;
}

void slot_index_erase(SlotIndex& index, uintptr_t key) {
  if (!index.entries) return;
  size_t i = slot_index_home(index, key);
  while (index.entries[i].key != key) {
    if (index.entries[i].key == 0) return;
    i = (i + 1) & index.mask;
  }
  // Backward shift: pull later entries of the run into the hole when their
  // home does not lie cyclically in (hole, j].
  size_t hole = i;
  for (size_t j = (hole + 1) & index.mask; index.entries[j].key != 0; j = (j + 1) & index.mask) {
    const size_t home = slot_index_home(index, index.entries[j].key);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (!stays) {
      index.entries[hole] = index.entries[j];
      hole = j;
    }
  }
  index.entries[hole] = SlotIndexEntry{0, 0};
}
