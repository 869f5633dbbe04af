// Lazy, once-only updates of a map derived from the walls.
//
// A derived map remembers the wall version it matches. The first search
// after an edit brings it up to date; searches on other threads meanwhile
// wait on the lock and then find it current, so the update runs exactly once
// per wall version. Once current, a check is two atomic loads.
//
// When the map's memory cannot be had it is marked unusable for that wall
// version: callers then work from the wall maps alone, and the next edit (or
// CreateArea) tries again. A map may also put its update off (when it would
// not pay yet); it then stays out of date and the next check asks again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

enum class DerivedUpdate {
  Current,   // the map now matches the walls
  NoMemory,  // it could not be built: unusable until the walls change
  Deferred,  // not updated this time: out of date, ask again next time
};

struct DerivedSync {
  std::atomic<uint64_t> version{0};  // wall version the map matches; 0 = never built
  std::atomic<bool> usable{false};   // false: no memory for it at that version
  std::mutex lock;                   // held while updating
};

// True when the map matches wall version `now` and may be used. Otherwise
// calls `update(built)` under the lock, where `built` is the version the map
// matched before (0 when it never did, or when it was marked unusable), and
// `update` says how it went.
template <class Update>
bool derived_current(DerivedSync& sync, uint64_t now, Update&& update) {
  if (sync.version.load(std::memory_order_acquire) == now) return sync.usable.load(std::memory_order_relaxed);
  std::lock_guard<std::mutex> hold(sync.lock);
  const uint64_t built = sync.version.load(std::memory_order_relaxed);
  if (built == now) return sync.usable.load(std::memory_order_relaxed);
  const bool was_usable = sync.usable.load(std::memory_order_relaxed);
  const DerivedUpdate outcome = update(was_usable ? built : uint64_t{0});
  if (outcome == DerivedUpdate::Deferred) return false;
  const bool usable = outcome == DerivedUpdate::Current;
  sync.usable.store(usable, std::memory_order_relaxed);
  sync.version.store(now, std::memory_order_release);
  return usable;
}

// A map marked unusable at wall version `now` (no memory for it) is tried
// again at the next check, for a caller that has no answer without it.
// Nobody reads an unusable map, so forgetting that mark is safe beside
// other readers; the next check rebuilds it under the lock as usual.
inline void derived_retry(DerivedSync& sync, uint64_t now) {
  if (sync.version.load(std::memory_order_acquire) != now || sync.usable.load(std::memory_order_relaxed))
    return;
  std::lock_guard<std::mutex> hold(sync.lock);
  if (sync.version.load(std::memory_order_relaxed) == now && !sync.usable.load(std::memory_order_relaxed))
    sync.version.store(0, std::memory_order_relaxed);
}

// Forgets the map's state, for a rebuild of the area after it has released the map's
// memory. No search may run meanwhile.
inline void derived_forget(DerivedSync& sync) {
  sync.usable.store(false, std::memory_order_relaxed);
  sync.version.store(0, std::memory_order_relaxed);
}
