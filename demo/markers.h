// Markers: the demo's map from a text key ("x/y") to what is drawn there.
//
// A hash map with a fixed number of slots (chained; the entry count is not
// limited). Adding under a present key reuses that entry with its fields
// reset to 0; deleting an absent key does nothing. Iteration goes slot by
// slot, so its order is the map's own, not the order of insertion, and an
// entry may be deleted while iterating: the walk goes on with the entry that
// followed it.
#ifndef PATHDEMO_MARKERS_H
#define PATHDEMO_MARKERS_H

#include <cstdint>
#include <string>
#include <vector>

struct Marker {
  int32_t PixelX;
  int32_t PixelY;
  int32_t Color;  // red + green * 256 + blue * 65536
  int32_t Kind;   // 1 wall box, 2 start or goal circle
};

enum : int32_t { kMarkerWall = 1, kMarkerCircle = 2 };

struct MarkerEntry {
  std::string key;
  Marker marker;
};

struct Markers {
  std::vector<std::vector<MarkerEntry>> slots;
  size_t count = 0;
};

// Position of an iteration: slot and index within the slot's chain.
struct MarkerCursor {
  size_t slot;
  size_t index;
};

void markers_create(Markers& map, size_t slot_count);
// The entry under `key`, new or reused, with all four fields 0.
Marker& markers_add(Markers& map, const std::string& key);
void markers_delete(Markers& map, const std::string& key);
// Null when absent. The pointer is valid until the next add or delete.
const Marker* markers_find(const Markers& map, const std::string& key);
size_t markers_count(const Markers& map);

// Iteration: for (auto c = markers_first(m); markers_valid(m, c); ...)
MarkerCursor markers_first(const Markers& map);
bool markers_valid(const Markers& map, const MarkerCursor& cursor);
const MarkerEntry& markers_at(const Markers& map, const MarkerCursor& cursor);
void markers_next(const Markers& map, MarkerCursor& cursor);
// Deletes the entry at `cursor`; the cursor then stands on the next entry.
void markers_delete_at(Markers& map, MarkerCursor& cursor);

// "x/y" in decimal, a minus sign for negatives.
std::string markers_key(int32_t x, int32_t y);

#endif
