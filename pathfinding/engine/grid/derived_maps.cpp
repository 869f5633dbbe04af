/*
 * Hands out process-wide slots to kinds of derived map and runs each kind's hooks on the state a
 * grid holds in that slot. A mutex guards the table of kinds, while states are published through
 * atomics, so finding an existing state takes no lock. A kind has to be registered before a state
 * is asked for in its slot.
 */
#include "pathfinding/engine/grid/derived_maps.h"

#include <mutex>

namespace {

const DerivedMapKind* g_kinds[kDerivedMapSlots] = {};
int g_kind_count = 0;
std::mutex g_kinds_lock;

}  // namespace

int derived_map_register(const DerivedMapKind& kind) {
  std::lock_guard<std::mutex> hold(g_kinds_lock);
  // Kinds are matched by address and kept as pointers, so a kind must outlive its registration.
  for (int i = 0; i < g_kind_count; ++i)
    if (g_kinds[i] == &kind) return i;
  // More kinds than slots is a build fault, caught by the first test run.
  if (g_kind_count == kDerivedMapSlots) __builtin_trap();
  g_kinds[g_kind_count] = &kind;
  return g_kind_count++;
}

const DerivedMapKind* derived_map_kind(int slot) {
  std::lock_guard<std::mutex> hold(g_kinds_lock);
  return slot >= 0 && slot < g_kind_count ? g_kinds[slot] : nullptr;
}

void* derived_map_state(DerivedMaps& maps, int slot) {
  void* state = maps.states[slot].load(std::memory_order_acquire);
  if (state) return state;
  void* made = derived_map_kind(slot)->create();
  if (!made) return nullptr;
  // The release half lets other threads see the finished record. On failure the exchange loads the
  // winner's pointer into `state`, which is returned below.
  if (maps.states[slot].compare_exchange_strong(state, made, std::memory_order_acq_rel)) return made;
  derived_map_kind(slot)->destroy(made);  // another search made it first
  return state;
}

void derived_maps_release(DerivedMaps& maps) {
  for (int slot = 0; slot < kDerivedMapSlots; ++slot)
    if (void* state = maps.states[slot].load(std::memory_order_relaxed))
      derived_map_kind(slot)->release(state);
}

void derived_maps_destroy(DerivedMaps& maps) {
  for (int slot = 0; slot < kDerivedMapSlots; ++slot) {
    // Emptying the slot makes a repeated call find nothing to free.
    void* state = maps.states[slot].exchange(nullptr, std::memory_order_relaxed);
    if (!state) continue;
    const DerivedMapKind* kind = derived_map_kind(slot);
    kind->release(state);
    kind->destroy(state);
  }
}

DerivedMapRecords derived_map_records(const DerivedMaps& maps) {
  DerivedMapRecords records{0, 0};
  for (int slot = 0; slot < kDerivedMapSlots; ++slot)
    if (const void* state = maps.states[slot].load(std::memory_order_relaxed)) {
      ++records.blocks;
      records.bytes += pool_block_size(state);
    }
  return records;
}
