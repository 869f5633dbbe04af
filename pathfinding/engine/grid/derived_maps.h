// The maps a grid derives from its walls (event maps, region labels,
// landmark distances, ...), kept by the grid record without knowing them.
//
// Each kind of derived map registers once per process and gets a slot; a
// grid holds one state record per slot, made on first use by the query
// that needs it and kept until the grid is freed. The record is the
// capability's own type: the grid only calls the kind's hooks, to release
// what a state holds when the area is rebuilt or freed, and to destroy it
// with the grid. Adding a kind of derived map touches nothing here.
//
// Edits reach the maps through the grid's numbered wall changes
// (wall_changes.h), which each map reads when it next brings itself up to
// date; there is no hook to call on every edit.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>

#include "memory_pool/memory_pool.h"

MemoryPool& list_pool();

struct DerivedMapKind {
  void* (*create)();             // a new state record; nullptr without memory
  void (*release)(void* state);  // frees what it holds of the walls; its settings stay
  void (*destroy)(void* state);  // frees the record itself
};

inline constexpr int kDerivedMapSlots = 8;

struct DerivedMaps {
  std::atomic<void*> states[kDerivedMapSlots] = {};
};

// The slot of `kind`, the same for every grid; the first call for a kind
// takes the next free slot. Call once, at load time.
int derived_map_register(const DerivedMapKind& kind);

// The kind registered in `slot`, or nullptr.
const DerivedMapKind* derived_map_kind(int slot);

// The state in `slot`, made on first use; nullptr when it could not be
// made (no memory): the caller then works from the walls alone. Safe to
// call from several searches at once.
void* derived_map_state(DerivedMaps& maps, int slot);

// The state in `slot` when one was made, else nullptr.
inline void* derived_map_existing(const DerivedMaps& maps, int slot) {
  return maps.states[slot].load(std::memory_order_acquire);
}

// Releases what every state holds (the area is rebuilt); no search may run.
void derived_maps_release(DerivedMaps& maps);

// Releases and destroys every state, as the grid is freed.
void derived_maps_destroy(DerivedMaps& maps);

// Bytes of the state records themselves, apart from what they hold: kept
// for the grid's life, for leak checks that count the pools around a call.
struct DerivedMapRecords {
  size_t blocks;
  size_t bytes;
};
DerivedMapRecords derived_map_records(const DerivedMaps& maps);

// A kind for state type `State` (default-constructible; its record comes
// from the list pool) with `Release` as its release hook.
template <class State, void (*Release)(State&)>
struct DerivedMapOf {
  static void* create() {
    void* block = pool_alloc(list_pool(), sizeof(State));
    return block ? new (block) State() : nullptr;
  }
  static void release(void* state) { Release(*static_cast<State*>(state)); }
  static void destroy(void* state) {
    static_cast<State*>(state)->~State();
    pool_free(list_pool(), state);
  }
  static constexpr DerivedMapKind kind{create, release, destroy};
};
