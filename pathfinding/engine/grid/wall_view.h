// A read-only view of an area's two bit-packed wall maps, for searches that
// take the walls they work on instead of reading the process-wide area.
//
// Layout as the area's own maps: `size` lines of `stride` = size / 8 bytes,
// one bit per cell, most significant bit first; `rows` line y holds the
// cells (0..size-1, y), `columns` line x the cells (x, 0..size-1). Both
// maps have guard bytes before the first and after the last line, so that
// word-wise scans may read a line beyond either end and 8 bytes past a
// line's ends. The border cells are walls.
#pragma once

#include <cstdint>

struct WallView {
  const uint8_t* rows = nullptr;
  const uint8_t* columns = nullptr;
  int32_t size = 0;
  int32_t stride = 0;
};

inline bool wall_view_bit(const uint8_t* map, int64_t stride, int32_t x, int32_t y) {
  return (map[static_cast<int64_t>(y) * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

// Wall test of a cell inside the area.
inline bool wall_view_wall(const WallView& v, int32_t x, int32_t y) {
  return wall_view_bit(v.rows, v.stride, x, y);
}
