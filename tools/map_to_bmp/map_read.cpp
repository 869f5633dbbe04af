/*
 * Reads a .map grid from a file or from text and paints it as a square RGB image. ReadGridMapFile
 * loads the whole file and hands it to ParseGridMap, which takes header lines up to the "map" line
 * and then reads the rows on from the same position. Both report failure by returning false with a
 * message in *error, while GridMapToRgb works on the finished grid alone.
 */
#include "tools/map_to_bmp/map_read.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr int64_t kMaxSide = 1 << 15;

// *at is the offset where the next line begins. After a last line without '\n' it becomes size +
// 1, which the >= test also takes as the end.
bool NextLine(const std::string& text, size_t* at, std::string* line) {
  if (*at >= text.size()) return false;
  size_t end = text.find('\n', *at);
  if (end == std::string::npos) end = text.size();
  *line = text.substr(*at, end - *at);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  *at = end + 1;
  return true;
}

bool ParseSide(const std::string& value, int32_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(value.c_str(), &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // "12 " passes because the blanks were skipped, "12x" does not. strtoll clamps an overflowing
  // number, so the kMaxSide test refuses that too.
  if (end == value.c_str() || (end && *end != '\0') || v <= 0 || v > kMaxSide) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool ParseGridMap(const std::string& text, GridMap* out, std::string* error) {
  *out = GridMap{};
  size_t at = 0;
  std::string line;
  int32_t width = 0;
  int32_t height = 0;
  bool in_map = false;
  while (!in_map && NextLine(text, &at, &line)) {
    std::istringstream words(line);
    std::string key, value;
    words >> key;
    std::getline(words >> std::ws, value);
    if (key.empty() || key == "type") continue;
    if (key == "height") {
      // The comma expression stores the message and then yields false as the return value.
      if (!ParseSide(value, &height)) return *error = "bad height line: " + line, false;
    } else if (key == "width") {
      if (!ParseSide(value, &width)) return *error = "bad width line: " + line, false;
    } else if (key == "map") {
      in_map = true;
    } else {
      return *error = "unexpected header line: " + line, false;
    }
  }
  if (!in_map) return *error = "no \"map\" line", false;
  if (width == 0 || height == 0) return *error = "missing width or height", false;
  out->width = width;
  out->height = height;
  out->free.assign(static_cast<size_t>(width) * height, 0);
  int32_t y = 0;
  for (; y < height && NextLine(text, &at, &line); ++y) {
    // Characters past the width are ignored; a shorter row keeps the zeros set by assign, which
    // mean wall.
    size_t n = line.size() < static_cast<size_t>(width) ? line.size() : static_cast<size_t>(width);
    for (size_t x = 0; x < n; ++x) {
      char c = line[x];
      out->free[static_cast<size_t>(y) * width + x] = (c == '.' || c == 'G' || c == 'S') ? 1 : 0;
    }
  }
  if (y < height)
    return *error = "map has " + std::to_string(y) + " rows, header says " + std::to_string(height), false;
  return true;
}

bool ReadGridMapFile(const char* path, GridMap* out, std::string* error) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return *error = std::string("cannot open ") + path, false;
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end and on an error, so ferror has to tell them apart before the
  // file is closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return *error = std::string("cannot read ") + path, false;
  return ParseGridMap(text, out, error);
}

std::vector<uint8_t> GridMapToRgb(const GridMap& map, int32_t side) {
  if (side <= 0) return {};
  std::vector<uint8_t> rgb(static_cast<size_t>(side) * static_cast<size_t>(side) * 3, 0);
  for (int32_t y = 0; y < side && y < map.height; ++y) {
    for (int32_t x = 0; x < side && x < map.width; ++x) {
      if (map.free[static_cast<size_t>(y) * static_cast<size_t>(map.width) + static_cast<size_t>(x)]) {
        uint8_t* p =
            rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 3;
        p[0] = p[1] = p[2] = 255;
      }
    }
  }
  return rgb;
}
