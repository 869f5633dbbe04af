// Slot index of a heap: which slot holds which element address.
//
// Two arrays in one allocation:
//   entries  open addressing with linear probing and backward-shift
//            deletion, kept at most half full: element address -> slot;
//   where    slot -> the entry of the element standing in it.
// A lookup by address probes `entries` (one or two cache lines); moving an
// element from one slot to another, which every sift step does, goes
// through `where` and needs no hashing and no probing. Keys are element
// addresses (never 0, which marks an empty entry); the home of a key is the
// top bits of a multiplicative hash, which spreads the aligned, evenly
// spaced addresses of records well.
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
  uint32_t* where = nullptr;          // slots 0 .. (mask + 1) / 2 + 1
  size_t mask = 0;
  unsigned shift = 64;  // 64 - log2(mask + 1)
};

// Makes room for `count` keys in slots 1..count; false when no memory can
// be had (the index is then unchanged). Only the slow path is out of line.
bool slot_index_grow(MemoryPool& pool, SlotIndex& index, size_t count);

inline bool slot_index_reserve(MemoryPool& pool, SlotIndex& index, size_t count) {
  if (index.entries && 2 * count <= index.mask + 1) return true;
  return slot_index_grow(pool, index, count);
}

void slot_index_release(MemoryPool& pool, SlotIndex& index);

// Removes every key; `count` is the number of slots the index knows.
void slot_index_clear(SlotIndex& index, uintptr_t count);

// Fills an empty index with `slots[1..count]`. False when an address stands
// in two slots or no memory can be had; the index is then empty again.
bool slot_index_build(MemoryPool& pool, SlotIndex& index, const uintptr_t* slots, uintptr_t count);

// Removes the key standing in `slot`.
void slot_index_erase_slot(SlotIndex& index, uintptr_t slot);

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

// Adds `key` standing in `slot`, room having been reserved. False, changing
// nothing, when the key is already there.
inline bool slot_index_insert(SlotIndex& index, uintptr_t key, uintptr_t slot) {
  size_t i = slot_index_home(index, key);
  for (; index.entries[i].key != 0; i = (i + 1) & index.mask)
    if (index.entries[i].key == key) return false;
  index.entries[i] = SlotIndexEntry{key, slot};
  index.where[slot] = static_cast<uint32_t>(i);
  return true;
}

// The element standing in slot `from` now stands in slot `to`.
inline void slot_index_move(SlotIndex& index, uintptr_t from, uintptr_t to) {
  const uint32_t e = index.where[from];
  index.entries[e].slot = to;
  index.where[to] = e;
}

// The entry of the element in `slot`, to be placed later with slot_index_put:
// for an element that waits outside the slots while others move.
inline uint32_t slot_index_entry_of(const SlotIndex& index, uintptr_t slot) { return index.where[slot]; }

inline void slot_index_put(SlotIndex& index, uint32_t entry, uintptr_t slot) {
  index.entries[entry].slot = slot;
  index.where[slot] = entry;
}
