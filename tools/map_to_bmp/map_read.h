// Reader for the grid benchmark .map format:
//   type octile / height H / width W / map / H rows of W characters.
// Passable: '.', 'G', 'S'; anything else is a wall. Copes with CRLF line
// ends and a missing final newline; a short row reads as walls past its end.
#ifndef TOOLS_MAP_READ_H
#define TOOLS_MAP_READ_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct GridMap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> free;  // width * height, top row first: 1 passable
};

// False with a message in *error when the text is not a .map grid.
bool ParseGridMap(const std::string& text, GridMap* out, std::string* error);
bool ReadGridMapFile(const char* path, GridMap* out, std::string* error);

// A side x side image, 3 bytes per pixel, top row first: map cell (x, y) is
// pixel (x, y), white when passable, black otherwise. Pixels beyond the map
// are black (wall); cells beyond the image are dropped.
std::vector<uint8_t> GridMapToRgb(const GridMap& map, int32_t side);

#endif
