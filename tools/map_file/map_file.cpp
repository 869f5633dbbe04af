/*
 * Turns the text of a map file into a plain grid of walls, and holds the small text helpers that
 * go with it. `read_text_file` loads the bytes and `parse_map` hands them to the grid library,
 * then copies the cells out of the library's grid into a `MapGrid`. Errors leave as
 * `std::runtime_error`, with the source name in front and, through `fail`, a line number. The line
 * and field helpers return views into the caller's text, which must outlive them.
 */
#include "tools/map_file/map_file.h"

#include "grid/corvath_grid.h"
#include "grid/quoted_text.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace map_file {

// Strips one trailing carriage return, so both line endings read alike. A final newline adds no
// empty line: for "a\n" the position becomes 2, the text's size, and the next call returns false
// with `line` unchanged.
bool next_line(LineReader& reader, std::string_view& line) {
  if (reader.pos >= reader.text.size()) return false;
  size_t end = reader.text.find('\n', reader.pos);
  if (end == std::string_view::npos) end = reader.text.size();
  line = reader.text.substr(reader.pos, end - reader.pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  reader.pos = end + 1;
  reader.number += 1;
  return true;
}

void fail(const std::string& source, int32_t line, const std::string& what) {
  throw std::runtime_error(source + ":" + std::to_string(line) + ": " + what);
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// Runs of spaces and tabs count as one separator, so no field is empty and a blank line gives an
// empty list.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

std::string quoted(std::string_view text) { return quoted_text(text); }

// A path ending in a slash gives an empty name.
std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open file: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  // Tests `in`, not `text`: inserting an empty file sets the fail bit on `text`, yet an empty file
  // is valid here and returns an empty string.
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return std::move(text).str();
}

MapGrid parse_map(std::string_view text, const std::string& source) {
  // The grid API's reader checks the text; its message starts with "line N: ".
  char error[256] = "";
  corvath_grid* grid = nullptr;
  const corvath_status loaded =
      corvath_grid_load_map_text(text.data(), text.size(), &grid, error, sizeof error);
  if (loaded == CORVATH_BAD_MAP) {
    std::string_view message(error);
    int32_t line = 0;
    if (message.starts_with("line ")) {
      message.remove_prefix(5);
      const auto [end, ec] = std::from_chars(message.data(), message.data() + message.size(), line);
      if (ec == std::errc() && std::string_view(end, 2) == ": ")
        message = std::string_view(end + 2, message.data() + message.size() - end - 2);
    }
    fail(source, line, std::string(message));
  }
  if (loaded != CORVATH_OK) throw std::runtime_error(source + ": " + corvath_status_name(loaded));
  MapGrid map;
  corvath_grid_size(grid, &map.width, &map.height);
  map.walls.resize(static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
  corvath_grid_get_cells(grid, map.walls.data(), static_cast<size_t>(map.width));
  // Freed before the size check, because the throw below would otherwise leave the grid allocated.
  corvath_grid_free(grid);
  if (map.width > kMaxMapSide || map.height > kMaxMapSide)
    throw std::runtime_error(source + ": a map of " + std::to_string(map.width) + " x " +
                             std::to_string(map.height) + " cells is larger than " +
                             std::to_string(kMaxMapSide) + " a side, the most an area holds with its border");
  return map;
}

}  // namespace map_file
