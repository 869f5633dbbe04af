// map_to_bmp: turns a benchmark .map grid into a maze image for the demo.
//   map_to_bmp MAP [--out PATH]
// Map cell (x, y) becomes pixel (x, y): walls black (0, 0, 0), passable
// cells white. The image is always 1024 x 1024, the demo's area: a smaller
// map sits at the top-left and the rest is wall, so searches stay on the
// map; a larger one is cut to its first 1024 columns and rows (with a note).
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tools/map_to_bmp/map_image.h"
#include "tools/maze_gen/bmp_write.h"

namespace {
constexpr int32_t kSide = 1024;
}

int main(int argc, char** argv) {
  const char* map_path = nullptr;
  std::string out = "labyrinthe.bmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (!map_path && argv[i][0] != '-') {
      map_path = argv[i];
    } else {
      map_path = nullptr;
      break;
    }
  }
  if (!map_path) {
    std::fprintf(stderr, "usage: map_to_bmp MAP [--out PATH]   (default labyrinthe.bmp)\n");
    return 2;
  }
  map_file::MapGrid map;
  try {
    map = map_file::parse_map(map_file::read_text_file(map_path), map_path);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "map_to_bmp: %s\n", e.what());
    return 1;
  }
  if (map.width > kSide || map.height > kSide) {
    std::fprintf(stderr, "map_to_bmp: note: %s is %d x %d; only its first %d columns and rows are kept\n",
                 map_path, map.width, map.height, kSide);
  }
  std::vector<uint8_t> rgb = GridMapToRgb(map, kSide);
  std::string reason;
  if (!WriteBmp24(out.c_str(), kSide, kSide, rgb, &reason)) {
    std::fprintf(stderr, "map_to_bmp: cannot write %s: %s\n", out.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}
