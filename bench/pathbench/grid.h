// A plain wall grid, one byte per cell, row-major; cells outside read as
// walls. The bench keeps two: the map as read, and the area it is loaded
// into (the map shifted by (1, 1) inside a walled square).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/map_file/map_file.h"

namespace pathbench {

using Grid = map_file::MapGrid;

inline bool grid_is_wall(const Grid& grid, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return true;
  return grid.walls[static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x)] != 0;
}

// Side of the square area that holds a width x height map and a one-cell
// border on every side: the smallest multiple of 8 >= max(width, height) + 2.
int32_t area_side_for(int32_t width, int32_t height);

// The area grid for a map: map cell (x, y) at (x + 1, y + 1); every cell the
// map does not cover is a wall.
Grid make_area_grid(const Grid& map);

// The same in a rectangle, each side the smallest multiple of 8 holding
// the map's and its border: for a map past the exports' square area, which
// only the grid API's searches and the reference run on.
Grid make_rectangle_area_grid(const Grid& map);

}  // namespace pathbench
