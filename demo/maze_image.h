// The maze image: decoded BMP pixels kept for drawing, and the walls made
// from them. Plain data; no window is needed to load or use it.
#ifndef PATHDEMO_MAZE_IMAGE_H
#define PATHDEMO_MAZE_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct MazeImage {
  int32_t width = 0;  // 0 when no image is loaded
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3 bytes, top row first
};

// Reads a whole file and decodes it with the platform's platform_decode_bmp
// (demo/platform.h); false (empty image) when the file is missing,
// unreadable or not an image the platform decodes.
bool maze_load_file(const char* path, int32_t max_width, int32_t max_height, MazeImage* out);

// Calls add_wall(x, y) for every pure black pixel (0, 0, 0) that lies within
// the first grid_size columns and rows, row by row from the top.
void maze_add_walls(const MazeImage& image, int32_t grid_size, void (*add_wall)(int32_t, int32_t));

#endif
