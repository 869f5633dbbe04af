#include "heap/slot_index.h"

#include <bit>
#include <cstring>

namespace {

constexpr size_t kSmallestCapacity = 64;

size_t where_words(size_t capacity) { return capacity / 2 + 2; }

}  // namespace

bool slot_index_grow(MemoryPool& pool, SlotIndex& index, size_t count) {
  const size_t capacity = index.entries ? index.mask + 1 : 0;
  if (2 * count <= capacity) return true;
  // Entry numbers are 32-bit: at most 2^31 keys.
  if (count > (size_t{1} << 31)) return false;
  size_t grown = std::bit_ceil(2 * count);
  if (grown < kSmallestCapacity) grown = kSmallestCapacity;
  const size_t entry_bytes = grown * sizeof(SlotIndexEntry);
  void* block = pool_alloc(pool, entry_bytes + where_words(grown) * sizeof(uint32_t));
  if (!block) return false;
  SlotIndex bigger;
  bigger.entries = static_cast<SlotIndexEntry*>(block);
  bigger.where = reinterpret_cast<uint32_t*>(static_cast<char*>(block) + entry_bytes);
  bigger.mask = grown - 1;
  bigger.shift = static_cast<unsigned>(64 - std::countr_zero(grown));
  for (size_t i = 0; i < capacity; ++i)
    if (index.entries[i].key) slot_index_insert(bigger, index.entries[i].key, index.entries[i].slot);
  pool_free(pool, index.entries);
  index = bigger;
  return true;
}

void slot_index_release(MemoryPool& pool, SlotIndex& index) {
  pool_free(pool, index.entries);
  index = SlotIndex{};
}

void slot_index_clear(SlotIndex& index, uintptr_t count) {
  if (!index.entries) return;
  // Every key goes, so each entry can simply be emptied where it stands:
  // this costs what the heap holds, not what it once held.
  if (count * 8 < index.mask + 1) {
    for (uintptr_t s = 1; s <= count; ++s) index.entries[index.where[s]] = SlotIndexEntry{0, 0};
  } else {
    std::memset(index.entries, 0, (index.mask + 1) * sizeof(SlotIndexEntry));
  }
}

bool slot_index_build(MemoryPool& pool, SlotIndex& index, const uintptr_t* slots, uintptr_t count) {
  if (!slot_index_reserve(pool, index, count)) return false;
  for (uintptr_t s = 1; s <= count; ++s) {
    if (!slot_index_insert(index, slots[s], s)) {
      slot_index_clear(index, s - 1);
      return false;
    }
  }
  return true;
}

void slot_index_erase_slot(SlotIndex& index, uintptr_t slot) {
  // Backward shift: pull later entries of the run into the hole when their
  // home does not lie cyclically in (hole, j].
  size_t hole = index.where[slot];
  for (size_t j = (hole + 1) & index.mask; index.entries[j].key != 0; j = (j + 1) & index.mask) {
    const size_t home = slot_index_home(index, index.entries[j].key);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (!stays) {
      index.entries[hole] = index.entries[j];
      index.where[index.entries[hole].slot] = static_cast<uint32_t>(hole);
      hole = j;
    }
  }
  index.entries[hole] = SlotIndexEntry{0, 0};
}
