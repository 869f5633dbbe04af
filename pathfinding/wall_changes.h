// Numbered wall edits, for the maps the library derives from the walls.
//
// Every AddWall or DeleteWall that changes a cell, and every CreateArea,
// takes the next wall version; the versions are never reused, even across
// areas. The last kWallChangeRing edits of the current area are kept with
// their numbers, so that a derived map that knows which version it matches
// can catch up on the few lines that changed instead of rebuilding. Editing
// stays O(1): one counter and one ring slot.
//
// Walls must not change while a search runs (the library's contract), so
// these fields are written only while no search reads them.
#pragma once

#include <cstdint>

struct WallChange {
  int32_t x;
  int32_t y;
  bool added;  // AddWall made the cell a wall; false: DeleteWall freed it
};

inline constexpr uint64_t kWallChangeRing = 1024;

struct WallChanges {
  uint64_t version = 0;                   // the latest version handed out
  uint64_t area_version = 0;              // the version CreateArea took for the current area
  WallChange ring[kWallChangeRing] = {};  // change v at ring[v % kWallChangeRing]
};

extern WallChanges g_wall_changes;

inline uint64_t wall_version() { return g_wall_changes.version; }

// Called by AddWall and DeleteWall after a cell really changed.
inline void note_wall_change(int32_t x, int32_t y, bool added) {
  const uint64_t v = ++g_wall_changes.version;
  g_wall_changes.ring[v % kWallChangeRing] = WallChange{x, y, added};
}

// Called by CreateArea once the new area's border is walled: every derived
// map built before is void.
inline void note_new_area() { g_wall_changes.area_version = ++g_wall_changes.version; }

// Hands `visit` every change made after version `since`, oldest first, and
// returns true. Returns false and visits nothing when `since` belongs to an
// earlier area (or is 0, never built) or when some of those changes have
// left the ring: the caller must then rebuild from the wall maps.
template <class Visit>
bool wall_changes_since(uint64_t since, Visit&& visit) {
  const WallChanges& c = g_wall_changes;
  if (since < c.area_version || since > c.version || c.version - since > kWallChangeRing) return false;
  for (uint64_t v = since + 1; v <= c.version; ++v) visit(c.ring[v % kWallChangeRing]);
  return true;
}
