// maze_gen: writes the demo's maze, labyrinthe.bmp.
//   maze_gen [--seed N] [--out PATH] [--loops N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/maze_gen/bmp_write.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

bool ParseNumber(const char* text, long long low, long long high, long long* out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: maze_gen [--seed N] [--out PATH] [--loops N]\n"
               "  writes a 1024 x 1024 24-bit BMP maze (default labyrinthe.bmp, seed 1)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  MazeParams params;
  std::string out = "labyrinthe.bmp";
  for (int i = 1; i < argc; ++i) {
    long long v = 0;
    if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, 0x7FFFFFFFFFFFFFFFll, &v)) return Usage();
      params.seed = static_cast<uint64_t>(v);
    } else if (std::strcmp(argv[i], "--loops") == 0 && i + 1 < argc) {
      if (!ParseNumber(argv[++i], 0, 100000, &v)) return Usage();
      params.loops = static_cast<int32_t>(v);
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else {
      return Usage();
    }
  }
  std::vector<uint8_t> cells = GenerateMaze(params);
  if (!WriteBmp24(out.c_str(), params.side, params.side, MazeToRgb(cells))) {
    std::fprintf(stderr, "maze_gen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
