// A benchmark map loaded through the grid API, for the modes that time the
// API's own calls (terrain, fields, nearest).
#pragma once

#include <string>
#include <vector>

#include "bench/pathbench/bench_files.h"
#include "grid/corvath_grid.h"

namespace pathbench {

struct ApiGrid {
  BenchMap map;
  corvath_grid* grid = nullptr;  // the caller frees it (corvath_grid_free)
};

// Reads and parses `path` and loads it into a grid; throws naming the file.
ApiGrid load_api_grid(const std::string& path);

// The map's free cells, in row order.
std::vector<corvath_point> free_cells(const Grid& cells);

}  // namespace pathbench
