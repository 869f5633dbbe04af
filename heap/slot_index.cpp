#include "heap/slot_index.h"

#include <cstring>

bool slot_index_reserve(MemoryPool& pool, SlotIndex& index, size_t count) {
  const size_t capacity = index.entries ? index.mask + 1 : 0;
  if (2 * count <= capacity) return true;
  size_t grown = capacity ? capacity * 2 : 64;
  while (grown < 2 * count) grown *= 2;
  auto* entries = static_cast<SlotIndexEntry*>(pool_alloc(pool, grown * sizeof(SlotIndexEntry)));
  if (!entries) return false;
  SlotIndex bigger{entries, grown - 1};
  for (size_t i = 0; i < capacity; ++i)
    if (index.entries[i].key) slot_index_insert(bigger, index.entries[i].key, index.entries[i].slot);
  pool_free(pool, index.entries);
  index = bigger;
  return true;
}

void slot_index_release(MemoryPool& pool, SlotIndex& index) {
  pool_free(pool, index.entries);
  index = SlotIndex{nullptr, 0};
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

void slot_index_erase(SlotIndex& index, uintptr_t key) {
  size_t i = slot_index_home(index, key);
  while (index.entries[i].key != key) {
    if (index.entries[i].key == 0) return;
    i = (i + 1) & index.mask;
  }
  // Backward shift: pull later entries of the run into the hole when their
  // home does not lie strictly between the hole and them.
  size_t hole = i;
  for (size_t j = (hole + 1) & index.mask; index.entries[j].key != 0; j = (j + 1) & index.mask) {
    size_t home = slot_index_home(index, index.entries[j].key);
    bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (!stays) {
      index.entries[hole] = index.entries[j];
      hole = j;
    }
  }
  index.entries[hole] = SlotIndexEntry{0, 0};
}
