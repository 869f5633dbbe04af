/*
 * Reads a whole file into memory for the platform's decoder, and reports the black pixels of a
 * decoded image through a callback. The two halves share only MazeImage, whose rows are packed
 * without padding.
 */
#include <cstdio>

#include "demo/maze_image.h"
#include "demo/platform.h"

bool maze_load_file(const char* path, int32_t max_width, int32_t max_height, MazeImage* out) {
  *out = MazeImage{};
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // Asked before fclose, which ends the stream; a partly read file is given up, not decoded.
  bool read_failed = std::ferror(file) != 0;
  std::fclose(file);
  if (read_failed) return false;
  return platform_decode_bmp(bytes.data(), bytes.size(), max_width, max_height, out);
}

void maze_add_walls(const MazeImage& image, int32_t grid_size, void (*add_wall)(int32_t, int32_t)) {
  int32_t width = image.width < grid_size ? image.width : grid_size;
  int32_t height = image.height < grid_size ? image.height : grid_size;
  if (width <= 0 || height <= 0) return;
  if (image.rgb.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) return;
  for (int32_t y = 0; y < height; ++y) {
    // The stride is the image's full width, not the clipped one: at 1200 pixels, row 1 starts at
    // byte 3600.
    const uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) add_wall(x, y);
    }
  }
}
