// Numbered wall edits of one grid, for the maps derived from its walls.
//
// Every edit that changes a cell takes the grid's next wall version, and so
// does every rebuild of the area and every bulk edit; versions are never
// reused while the grid lives. The last kWallChangeRing single-cell edits
// are kept with their numbers, so that a derived map that knows which
// version it matches can catch up on the few lines that changed instead of
// rebuilding. Editing stays O(1): one counter and one ring slot.
//
// Walls must not change while a search runs on the grid (the library's
// contract), so these fields are written only while no search reads them.
#pragma once

#include <cstdint>

struct WallChange {
  int32_t x;
  int32_t y;
  bool added;  // the cell became a wall; false: it was freed
};

inline constexpr uint64_t kWallChangeRing = 1024;

struct WallChanges {
  uint64_t version = 0;                   // the latest version handed out
  uint64_t area_version = 0;              // the version of the latest rebuild or bulk edit
  uint64_t freed_version = 0;             // the latest version that may have freed a cell
  WallChange ring[kWallChangeRing] = {};  // change v at ring[v % kWallChangeRing]
};

inline uint64_t wall_version(const WallChanges& c) { return c.version; }

// After a cell really changed.
inline void note_wall_change(WallChanges& c, int32_t x, int32_t y, bool added) {
  const uint64_t v = ++c.version;
  c.ring[v % kWallChangeRing] = WallChange{x, y, added};
  if (!added) c.freed_version = v;
}

// After the area was rebuilt or edited in bulk: every derived map built
// before is void.
inline void note_new_area(WallChanges& c) { c.freed_version = c.area_version = ++c.version; }

// Hands `visit` every change made after version `since`, oldest first, and
// returns true. Returns false and visits nothing when `since` is older than
// the latest rebuild or bulk edit (or is 0, never built) or when some of
// those changes have left the ring: the caller must then rebuild from the
// wall maps.
template <class Visit>
bool wall_changes_since(const WallChanges& c, uint64_t since, Visit&& visit) {
  if (since < c.area_version || since > c.version || c.version - since > kWallChangeRing) return false;
  for (uint64_t v = since + 1; v <= c.version; ++v) visit(c.ring[v % kWallChangeRing]);
  return true;
}
