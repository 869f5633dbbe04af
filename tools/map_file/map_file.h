// Reader for the grid benchmark .map format, the one every program of the
// tree uses (pathbench, map_to_bmp and their tests). The text is checked by
// the grid API's reader (corvath_grid_load_map_text); this adds the file
// name to its messages and the tools' size limit:
//   type octile / height H / width W / map / then H rows of exactly W cells.
// Header lines may come in any order. '.', 'G' and 'S' are passable, every
// other cell is a wall. LF or CRLF line ends, a missing final newline and
// blank lines after the rows are fine; anything else malformed (a short or
// long row, a missing or extra row, a bad header) throws
// std::runtime_error naming the source, the line and the fault.
//
// The line and field helpers are shared with the scenario reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace map_file {

// A wall grid, one byte per cell, row-major, top row first.
struct MapGrid {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> walls;  // 1 = wall
};

// The largest map side that still fits an area with its border (the grid
// API itself takes sides up to 16384).
inline constexpr int32_t kMaxMapSide = 16382;

MapGrid parse_map(std::string_view text, const std::string& source);

// The whole file; throws std::runtime_error with the reason when it cannot
// be read.
std::string read_text_file(const std::string& path);

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

// `text` for a message: in double quotes, cut after 40 bytes, quotes and
// backslashes escaped and every other byte that is not printable ASCII
// written as \xNN, so that a binary file neither garbles the terminal nor
// ends the message early.
std::string quoted(std::string_view text);

struct LineReader {
  std::string_view text;
  size_t pos = 0;
  int32_t number = 0;  // of the line last read, from 1
};

// Next line without its line end; false at the end of the text.
bool next_line(LineReader& reader, std::string_view& line);

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> split_fields(std::string_view line);

bool is_blank(std::string_view line);

// Throws std::runtime_error "SOURCE:LINE: WHAT".
[[noreturn]] void fail(const std::string& source, int32_t line, const std::string& what);

}  // namespace map_file
