/*
 * Keeps markers in a vector of chains, one chosen by hashing the text key, with a running entry
 * count beside them. Adding, deleting and finding by key hash it and then scan that one chain. A
 * cursor walks the chains in slot order, and skip_empty leaves it either on a real entry or past
 * the last slot. Creating the map again drops its entries.
 */
#include "demo/markers.h"

namespace {

// FNV-1a: cheap and spreads the short decimal keys well enough.
size_t slot_of(const Markers& map, const std::string& key) {
  uint32_t h = 2166136261u;
  for (unsigned char c : key) {
    h ^= c;
    h *= 16777619u;
  }
  return h % map.slots.size();
}

// Ends with slot equal to slots.size() when no entry is left, which markers_valid reports as the
// end.
void skip_empty(const Markers& map, MarkerCursor& cursor) {
  while (cursor.slot < map.slots.size() && cursor.index >= map.slots[cursor.slot].size()) {
    cursor.slot += 1;
    cursor.index = 0;
  }
}

}  // namespace

void markers_create(Markers& map, size_t slot_count) {
  // At least one slot, because slot_of takes the hash modulo the slot count.
  map.slots.assign(slot_count == 0 ? 1 : slot_count, {});
  map.count = 0;
}

Marker& markers_add(Markers& map, const std::string& key) {
  // A map that was never created gets a single slot, so its entries share one chain.
  if (map.slots.empty()) markers_create(map, 1);
  auto& chain = map.slots[slot_of(map, key)];
  for (auto& entry : chain) {
    if (entry.key == key) {
      entry.marker = Marker{};
      return entry.marker;
    }
  }
  // Growing the chain can move its entries, so references returned by earlier adds may stop being
  // valid here.
  chain.push_back(MarkerEntry{key, Marker{}});
  map.count += 1;
  return chain.back().marker;
}

void markers_delete(Markers& map, const std::string& key) {
  if (map.slots.empty()) return;
  auto& chain = map.slots[slot_of(map, key)];
  for (size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].key == key) {
      chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(i));
      map.count -= 1;
      return;
    }
  }
}

const Marker* markers_find(const Markers& map, const std::string& key) {
  if (map.slots.empty()) return nullptr;
  for (const auto& entry : map.slots[slot_of(map, key)]) {
    if (entry.key == key) return &entry.marker;
  }
  return nullptr;
}

size_t markers_count(const Markers& map) { return map.count; }

MarkerCursor markers_first(const Markers& map) {
  MarkerCursor cursor{0, 0};
  skip_empty(map, cursor);
  return cursor;
}

bool markers_valid(const Markers& map, const MarkerCursor& cursor) {
  return cursor.slot < map.slots.size() && cursor.index < map.slots[cursor.slot].size();
}

const MarkerEntry& markers_at(const Markers& map, const MarkerCursor& cursor) {
  return map.slots[cursor.slot][cursor.index];
}

void markers_next(const Markers& map, MarkerCursor& cursor) {
  cursor.index += 1;
  skip_empty(map, cursor);
}

void markers_delete_at(Markers& map, MarkerCursor& cursor) {
  auto& chain = map.slots[cursor.slot];
  chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(cursor.index));
  map.count -= 1;
  // The following entry has moved into this index.
  skip_empty(map, cursor);
}

std::string markers_key(int32_t x, int32_t y) { return std::to_string(x) + "/" + std::to_string(y); }
