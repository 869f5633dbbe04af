// Slot index of a heap: which slot holds which element address.
//
// Open addressing with linear probing and backward-shift deletion, kept at
// most half full, so a lookup touches one or two cache lines. Keys are
// element addresses (never 0, which marks an empty entry).
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory_pool/memory_pool.h"

struct SlotIndexEntry {
  uintptr_t key;
  uintptr_t slot;
};

struct SlotIndex {
  SlotIndexEntry* entries;  // `mask + 1` entries, or none
  uintptr_t mask;
};

// Makes room for `count` keys; false when no memory can be had (the index
// is then unchanged).
bool slot_index_reserve(MemoryPool& pool, SlotIndex& index, size_t count);

void slot_index_release(MemoryPool& pool, SlotIndex& index);

// Removes the keys of `slots[1..count]`, the keys the index holds.
void slot_index_clear(SlotIndex& index, const uintptr_t* slots, uintptr_t count);

void slot_index_erase(SlotIndex& index, uintptr_t key);

inline size_t slot_index_home(const SlotIndex& index, uintptr_t key) {
  return static_cast<size_t>(((key >> 3) * 0x9E3779B97F4A7C15ull) >> 20) & index.mask;
}

// The slot of `key`, or 0 when it is absent.
inline uintptr_t slot_index_find(const SlotIndex& index, uintptr_t key) {
  if (!index.entries) return 0;
  for (size_t i = slot_index_home(index, key);; i = (i + 1) & index.mask) {
    const SlotIndexEntry& e = index.entries[i];
    if (e.key == key) return e.slot;
    if (e.key == 0) return 0;
  }
}

// Adds a key known to be absent; room must have been reserved.
inline void slot_index_insert(SlotIndex& index, uintptr_t key, uintptr_t slot) {
  size_t i = slot_index_home(index, key);
  while (index.entries[i].key != 0) i = (i + 1) & index.mask;
  index.entries[i] = SlotIndexEntry{key, slot};
}

// Moves a key known to be present to another slot.
inline void slot_index_set(SlotIndex& index, uintptr_t key, uintptr_t slot) {
  size_t i = slot_index_home(index, key);
  while (index.entries[i].key != key) i = (i + 1) & index.mask;
  index.entries[i].slot = slot;
}
