// A benchmark map as the demo's maze image.
#ifndef TOOLS_MAP_IMAGE_H
#define TOOLS_MAP_IMAGE_H

#include <cstdint>
#include <vector>

#include "tools/map_file/map_file.h"

// A side x side image, 3 bytes per pixel, top row first: map cell (x, y) is
// pixel (x, y), white when passable, black otherwise. Pixels beyond the map
// are black (wall); cells beyond the image are dropped.
std::vector<uint8_t> GridMapToRgb(const map_file::MapGrid& map, int32_t side);

#endif
