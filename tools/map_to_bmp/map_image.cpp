/*
 * Paints a wall grid into a square RGB buffer that starts out all black, so only passable cells
 * lying inside both the map and the image need writing, and the padding takes no pass of its own.
 */
#include "tools/map_to_bmp/map_image.h"

std::vector<uint8_t> GridMapToRgb(const map_file::MapGrid& map, int32_t side) {
  if (side <= 0) return {};
  std::vector<uint8_t> rgb(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, 0);
  for (int32_t y = 0; y < side && y < map.height; ++y) {
    for (int32_t x = 0; x < side && x < map.width; ++x) {
      if (!map.walls[static_cast<size_t>(y) * static_cast<size_t>(map.width) + static_cast<size_t>(x)]) {
        uint8_t* p =
            rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 3;
        p[0] = p[1] = p[2] = 255;
      }
    }
  }
  return rgb;
}
