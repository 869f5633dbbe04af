// maze_gen: writes the demo's maze, labyrinthe.bmp.
//   maze_gen [--seed N] [--out PATH] [--loops N]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/maze_gen/bmp_write.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

// Hands back 2, which main returns as its exit status, so that a bad command line can be told from
// a failed write, which gives 1.
int Usage() {
  std::fprintf(stderr,
               "usage: maze_gen [--seed N] [--out PATH] [--loops N]\n"
               "  writes a 1024 x 1024 24-bit BMP maze (default labyrinthe.bmp, seed 1)\n");
  return 2;
}

// Reports a bad argument by name, then the usage.
int BadArgument(const std::string& what) {
  std::fprintf(stderr, "maze_gen: %s\n", what.c_str());
  return Usage();
}

bool ParseNumber(const char* text, long long low, long long high, long long* out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  // Refuses empty text, trailing characters as in "12x", and values out of range. The errno test
  // matters for --seed: strtoll clamps an overflow to 2^63 - 1, which is exactly the allowed
  // maximum and would otherwise pass.
  if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  MazeParams params;
  std::string out = "labyrinthe.bmp";
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // The name is checked before its value, so an unknown last argument is reported as unknown and
    // not as lacking a value.
    if (flag != "--seed" && flag != "--loops" && flag != "--out")
      return BadArgument("unknown argument \"" + flag + "\"");
    if (i + 1 >= argc) return BadArgument(flag + " needs a value");
    const char* value = argv[++i];
    long long v = 0;
    if (flag == "--seed") {
      if (!ParseNumber(value, 0, 0x7FFFFFFFFFFFFFFFll, &v))
        return BadArgument("--seed: \"" + std::string(value) + "\" is not a number from 0 to 2^63 - 1");
      params.seed = static_cast<uint64_t>(v);
    } else if (flag == "--loops") {
      if (!ParseNumber(value, 0, 100000, &v))
        return BadArgument("--loops: \"" + std::string(value) + "\" is not a number from 0 to 100000");
      params.loops = static_cast<int32_t>(v);
    } else {
      out = value;
    }
  }
  // No flag changes side, corridor or wall, so the cells here are 1024 x 1024 and match the size
  // WriteBmp24 checks for.
  std::vector<uint8_t> cells = GenerateMaze(params);
  std::string reason;
  if (!WriteBmp24(out.c_str(), params.side, params.side, MazeToRgb(cells), &reason)) {
    std::fprintf(stderr, "maze_gen: cannot write %s: %s\n", out.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}
