// Readers for the grid benchmark files: NAME.map (the grid, through the
// tree's one .map reader) and NAME.map.scen (start/goal problems on it).
//
// Both readers take the whole file as text and a source name for messages.
// They accept LF or CRLF line ends and a missing final newline, and throw
// std::runtime_error naming the source, the line and the fault for
// anything else that is malformed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pathbench/grid.h"
#include "tools/map_file/map_file.h"

namespace pathbench {

struct BenchMap {
  std::string file_name;  // base name of the .map file, e.g. "arena2.map"
  Grid cells;             // map coordinates; '.', 'G' and 'S' free
};

struct Scenario {
  int32_t bucket = 0;
  int32_t start_x = 0;
  int32_t start_y = 0;
  int32_t goal_x = 0;
  int32_t goal_y = 0;
  double optimal_length = 0;  // under the no-corner-cutting rule
  int32_t line = 0;           // line number in the .scen file
};

using map_file::base_name;
using map_file::kMaxMapSide;
using map_file::read_text_file;

// The shared .map reader's grid, with the file's base name.
BenchMap parse_map(std::string_view text, const std::string& source);

// Every problem line, checked against `map`: the map field's base name must
// be the map's file name (any directory is ignored), the sizes must match,
// and both endpoints must be free cells of the map.
std::vector<Scenario> parse_scenarios(std::string_view text, const std::string& source, const BenchMap& map);

}  // namespace pathbench
