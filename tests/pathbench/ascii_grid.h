// Small grids written as rows of text: '#' is a wall, anything else free.
#pragma once

#include <string>
#include <vector>

#include "bench/pathbench/grid.h"

inline pathbench::Grid ascii_grid(const std::vector<std::string>& rows) {
  pathbench::Grid grid;
  grid.height = static_cast<int32_t>(rows.size());
  grid.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) grid.walls.push_back(c == '#' ? 1 : 0);
  return grid;
}
