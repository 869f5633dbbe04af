// Opens border cells behind the library's back. DeleteWall keeps the border
// walled, but the searches and the fill must still stay inside the maps if
// a border cell ever reads free, so the tests clear the bits directly.
#pragma once

#include <cstdint>

#include "pathfinding/process_grid.h"
#include "pathfinding/engine/grid/wall_changes.h"

namespace testsupport {

inline void open_border_cell(int32_t x, int32_t y) {
  if (!inside_area(g_grid, x, y)) return;
  const int64_t row_stride = g_grid.row_stride, column_stride = g_grid.column_stride;
  g_grid.wall_rows[y * row_stride + (x >> 3)] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
  g_grid.wall_columns[x * column_stride + (y >> 3)] &= static_cast<uint8_t>(~(0x80u >> (y & 7)));
  note_wall_change(g_grid.changes, x, y, false);  // so the maps derived from the walls see it
}

}  // namespace testsupport
