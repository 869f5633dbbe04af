// Slot index of a heap: which slot holds which element address.
//
// Open addressing with linear probing and backward-shift deletion, kept at
// most half full, so a lookup touches one or two cache lines. Keys are
// element addresses (never 0, which marks an empty entry); the home of a
// key is the top bits of a multiplicative hash, which spreads the aligned,
// evenly spaced addresses of records well.
//
// The index holds each key once; the heap stops using it as soon as an
// address stands in two slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "memory_pool/memory_pool.h"

struct SlotIndexEntry {
  uintptr_t key;
  uintptr_t slot;
};

struct SlotIndex {
  SlotIndexEntry* entries = nullptr;  // `mask + 1` entries, or none
  size_t mask = 0;
  unsigned shift = 64;                // 64 - log2(mask + 1)
};

// Makes room for `count` keys; false when no memory can be had (the index
// is then unchanged). Only the slow path is out of line.
bool slot_index_grow(MemoryPool& pool, SlotIndex& index, size_t count);

inline bool slot_index_reserve(MemoryPool& pool, SlotIndex& index, size_t count) {
  if (index.entries && 2 * count <= index.mask + 1) return true;
  return slot_index_grow(pool, index, count);
}

void slot_index_release(MemoryPool& pool, SlotIndex& index);

// Removes every key; `slots[1..count]` are the keys the index holds, so a
// sparse index is emptied key by key instead of wholesale.
void slot_index_clear(SlotIndex& index, const uintptr_t* slots, uintptr_t count);

// Fills an empty index with `slots[1..count]`. False when an address stands
// in two slots or no memory can be had; the index is then emptied again.
bool slot_index_build(MemoryPool& pool, SlotIndex& index, const uintptr_t* slots, uintptr_t count);

void slot_index_erase(SlotIndex& index, uintptr_t key);

inline size_t slot_index_home(const SlotIndex& index, uintptr_t key) {
  return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> index.shift);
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

// Adds `key` at `slot`, room having been reserved. False, changing nothing,
// when the key is already there.
inline bool slot_index_insert(SlotIndex& index, uintptr_t key, uintptr_t slot) {
  size_t i = slot_index_home(index, key);
  for (; index.entries[i].key != 0; i = (i + 1) & index.mask)
    if (index.entries[i].key == key) return false;
  index.entries[i] = SlotIndexEntry{key, slot};
  return true;
}

// Moves a key known to be present to another slot.
inline void slot_index_set(SlotIndex& index, uintptr_t key, uintptr_t slot) {
  size_t i = slot_index_home(index, key);
  while (index.entries[i].key != key) i = (i + 1) & index.mask;
  index.entries[i].slot = slot;
}
