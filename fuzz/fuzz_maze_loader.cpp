// The demo's maze loader on arbitrary bytes taken as "labyrinthe.bmp": it
// loads or refuses without a crash or a read outside the input, a loaded
// image is consistent, and walls go only to cells of the grid, one for each
// pure black pixel within it.
#include <cstdint>
#include <string>

#include "demo/maze_image.h"
#include "demo/platform.h"
#include "fuzz/fuzz_input.h"
#include "pathfinding/pathfinding_exports.h"

namespace {

struct WallCount {
  int32_t grid = 0;
  int64_t calls = 0;
  int32_t last_x = -1;
  int32_t last_y = 0;
};

WallCount g_walls;

void add_wall_checked(int32_t x, int32_t y) {
  FUZZ_CHECK_MSG(x >= 0 && y >= 0 && x < g_walls.grid && y < g_walls.grid,
                 ("wall at (" + std::to_string(x) + ", " + std::to_string(y) + ")").c_str());
  // Row by row from the top, each cell once.
  FUZZ_CHECK(y > g_walls.last_y || (y == g_walls.last_y && x > g_walls.last_x));
  g_walls.last_x = x;
  g_walls.last_y = y;
  ++g_walls.calls;
  AddWall(x, y);
}

int64_t black_pixels(const MazeImage& image, int32_t grid) {
  int64_t n = 0;
  for (int32_t y = 0; y < image.height && y < grid; ++y)
    for (int32_t x = 0; x < image.width && x < grid; ++x) {
      const uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
      n += p[0] == 0 && p[1] == 0 && p[2] == 0;
    }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The demo's limits: a 1024 grid, pixels past it dropped.
  constexpr int32_t kGrid = 1024;
  MazeImage image;
  image.width = 5;  // stale contents must not survive a refusal
  image.rgb.assign(3, 0);
  const bool loaded = platform_decode_bmp(data, size, kGrid, kGrid, &image);
  if (!loaded) {
    FUZZ_CHECK(image.width == 0 && image.height == 0 && image.rgb.empty());
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.width <= kGrid && image.height > 0 && image.height <= kGrid);
  FUZZ_CHECK(image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3);

  // A grid smaller than the image too, so that clipping is exercised.
  for (const int32_t grid : {kGrid, 24}) {
    CreateArea(grid);
    g_walls = WallCount{grid};
    maze_add_walls(image, grid, add_wall_checked);
    FUZZ_CHECK(g_walls.calls == black_pixels(image, grid));
  }
  return 0;
}
