// Readers for the grid benchmark files: NAME.map (the grid) and
// NAME.map.scen (start/goal problems on it).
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

// The largest map side that still fits an area with its border.
inline constexpr int32_t kMaxMapSide = 16382;

BenchMap parse_map(std::string_view text, const std::string& source);

// Every problem line, checked against `map`: the map field's base name must
// be the map's file name (any directory is ignored), the sizes must match,
// and both endpoints must be free cells of the map.
std::vector<Scenario> parse_scenarios(std::string_view text, const std::string& source, const BenchMap& map);

// The whole file; throws std::runtime_error when it cannot be read.
std::string read_text_file(const std::string& path);

// The part of a path after its last '/'.
std::string base_name(const std::string& path);

}  // namespace pathbench
