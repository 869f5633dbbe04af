// A read-only view of an area's two bit-packed wall maps, for searches that
// take the walls they work on instead of a grid record.
//
// Layout as the grid record's own maps (grid.h): `rows` has `height` lines
// of `row_stride` = width / 8 bytes, line y holding the cells
// (0..width-1, y); `columns` has `width` lines of `column_stride` =
// height / 8 bytes, line x holding (x, 0..height-1); one bit per cell, most
// significant bit first. Both maps have guard bytes before the first and
// after the last line, so that word-wise scans may read a line beyond
// either end and 8 bytes past a line's ends. The border cells are walls.
#pragma once

#include <cstdint>

struct WallView {
  const uint8_t* rows = nullptr;
  const uint8_t* columns = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t row_stride = 0;
  int32_t column_stride = 0;
};

inline bool wall_view_bit(const uint8_t* map, int64_t stride, int32_t pos, int32_t line) {
  return (map[static_cast<int64_t>(line) * stride + (pos >> 3)] >> (7 - (pos & 7))) & 1;
}

// Wall test of a cell inside the area.
inline bool wall_view_wall(const WallView& v, int32_t x, int32_t y) {
  return wall_view_bit(v.rows, v.row_stride, x, y);
}
