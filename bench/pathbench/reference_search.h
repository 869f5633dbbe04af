// The bench's yardstick: a textbook A* that is optimal under the toolkit's
// move rule (8 neighbours, walls never entered, a diagonal step refused
// only when both cells it passes between are walls) with octile costs,
// 1 straight and sqrt(2) diagonal, and the octile distance as estimate.
//
// Costs are kept as 64-bit fixed point (2^32 per straight step) so that
// equal costs compare equal and ties go to the deeper entry; with floating
// point sums, ties fall to rounding noise and the search fans out over the
// whole plateau of near-equal estimates. The length returned is summed
// exactly from the steps of the path found.
//
// Per-cell arrays cover the grid once and are reused: a generation stamp
// marks which entries belong to the current query, so a query costs what
// it expands, not the grid's size. Memory: 17 bytes per cell.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/pathbench/grid.h"

namespace pathbench {

struct ReferenceSearch {
  const Grid* grid = nullptr;
  std::vector<int64_t> cost;    // best known cost, valid when stamp == generation
  std::vector<int32_t> parent;  // cell index, -1 for the start
  std::vector<uint32_t> stamp;
  std::vector<uint8_t> closed;  // valid when stamp == generation
  struct Entry {
    int64_t f;
    int64_t g;
    int32_t cell;
  };
  std::vector<Entry> heap;
  uint32_t generation = 0;
  int64_t expanded = 0;  // cells expanded by the last query
};

// Binds the search to `grid`, which must outlive it and not change.
void reference_init(ReferenceSearch& search, const Grid& grid);

// Octile length of a shortest path from start to goal, or -1 when the goal
// is a wall, outside the grid or unreachable. The start is not tested.
double reference_distance(ReferenceSearch& search, int32_t start_x, int32_t start_y, int32_t goal_x,
                          int32_t goal_y);

// The cells of the last query's path, start first; empty when it failed.
std::vector<int32_t> reference_path_cells(const ReferenceSearch& search, int32_t goal_x, int32_t goal_y);

// Octile distance between two cells.
double octile_distance(int32_t dx, int32_t dy);

}  // namespace pathbench
