// Writes the broken and extreme "labyrinthe.bmp" files the robustness test
// starts pathdemo on:
//   make_maze_bmp corrupt|empty|one-pixel|all-black SIDE|truncated OUT
// corrupt: a valid header for 1024 x 1024 followed by too few, noisy bytes;
// truncated: the first 30 bytes of a valid file; all-black SIDE: a SIDE x
// SIDE 24-bit image, every pixel black.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

// File and info headers of a bottom-up 24-bit image.
std::vector<uint8_t> header(uint32_t side) {
  const uint32_t row = (side * 3 + 3) / 4 * 4;
  const uint32_t pixels = row * side;
  std::vector<uint8_t> b{'B', 'M'};
  put32(b, 54 + pixels);
  put32(b, 0);
  put32(b, 54);
  put32(b, 40);
  put32(b, side);
  put32(b, side);
  put16(b, 1);
  put16(b, 24);
  put32(b, 0);
  put32(b, pixels);
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
  return b;
}

bool write_all(std::FILE* f, const std::vector<uint8_t>& b) {
  return b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_maze_bmp corrupt|empty|one-pixel|truncated|all-black SIDE OUT\n");
    return 2;
  }
  const char* kind = argv[1];
  const bool sized = std::strcmp(kind, "all-black") == 0;
  if (sized && argc < 4) return 2;
  const char* out = argv[sized ? 3 : 2];
  std::FILE* f = std::fopen(out, "wb");
  if (!f) return 1;
  bool ok = true;
  if (std::strcmp(kind, "corrupt") == 0) {
    std::vector<uint8_t> b = header(1024);
    uint32_t state = 12345;
    for (int i = 0; i < 5000; ++i) {
      state = state * 1103515245u + 12345u;
      b.push_back(static_cast<uint8_t>(state >> 24));
    }
    ok = write_all(f, b);
  } else if (std::strcmp(kind, "truncated") == 0) {
    std::vector<uint8_t> b = header(64);
    b.resize(30);
    ok = write_all(f, b);
  } else if (std::strcmp(kind, "one-pixel") == 0) {
    std::vector<uint8_t> b = header(1);
    b.insert(b.end(), 4, 0);  // one black pixel and its row padding
    ok = write_all(f, b);
  } else if (sized) {
    const uint32_t side = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    ok = side > 0 && write_all(f, header(side));
    const std::vector<uint8_t> row((side * 3 + 3) / 4 * 4, 0);
    for (uint32_t y = 0; ok && y < side; ++y) ok = write_all(f, row);
  } else if (std::strcmp(kind, "empty") != 0) {
    ok = false;
  }
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
