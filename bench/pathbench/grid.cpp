/*
 * Places a map at (1, 1) inside a larger walled grid whose sides are multiples of 8.
 */
#include "bench/pathbench/grid.h"

#include <algorithm>

namespace pathbench {

int32_t area_side_for(int32_t width, int32_t height) {
  const int32_t need = std::max(width, height) + 2;
  // Rounds up to a multiple of 8: a side of 510 needs 512 and gets 512, 511 needs 513 and gets
  // 520.
  return (need + 7) / 8 * 8;
}

namespace {

Grid area_grid(const Grid& map, int32_t width, int32_t height) {
  Grid area;
  area.width = width;
  area.height = height;
  // All walls first, so the border and the padding stay walls after the copy.
  area.walls.assign(static_cast<size_t>(area.width) * static_cast<size_t>(area.height), 1);
  for (int32_t y = 0; y < map.height; ++y)
    for (int32_t x = 0; x < map.width; ++x)
      area.walls[static_cast<size_t>(y + 1) * static_cast<size_t>(area.width) + static_cast<size_t>(x + 1)] =
          grid_is_wall(map, x, y) ? 1 : 0;
  return area;
}

}  // namespace

Grid make_area_grid(const Grid& map) {
  const int32_t side = area_side_for(map.width, map.height);
  return area_grid(map, side, side);
}

Grid make_rectangle_area_grid(const Grid& map) {
  // The 1 leaves each side to depend on its own dimension alone.
  return area_grid(map, area_side_for(map.width, 1), area_side_for(1, map.height));
}

}  // namespace pathbench
