// The bench's yardstick: a textbook A* that is optimal under a move rule
// (8 neighbours, walls never entered) with octile costs, 1 straight and
// sqrt(2) diagonal, and the octile distance as estimate. Under the
// toolkit's rule a diagonal step is refused only when both cells it passes
// between are walls; without corner cutting, the rule of the benchmark
// sets' scenario files, when either of them is.
//
// Costs are kept as 64-bit fixed point (2^32 per straight step) so that
// equal costs compare equal and ties go to the deeper entry; with floating
// point sums, ties fall to rounding noise and the search fans out over the
// whole plateau of near-equal estimates. The length returned is summed
// exactly from the steps of the path found.
//
// Per-cell arrays cover the grid once and are reused: a generation stamp
// marks which entries belong to the current query, so a query costs what
// it expands, not the grid's size. Memory: kReferenceBytesPerCell (11)
// bytes per cell: the cost, a 16-bit stamp (all stamps are cleared once
// every 65535 queries), and one byte holding the step that reached the cell
// and whether it is closed.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/pathbench/grid.h"
#include "bench/pathbench/path_check.h"

namespace pathbench {

struct ReferenceSearch {
  const Grid* grid = nullptr;
  StepRule rule = StepRule::PassCorner;
  std::vector<int64_t> cost;    // best known cost, valid when stamp == generation
  std::vector<uint16_t> stamp;  // generation of the query that last reached the cell
  // Valid when stamp == generation: kClosed, and the direction of the step
  // from the parent (0 to 7) or kNoParent for the start.
  std::vector<uint8_t> step;
  static constexpr uint8_t kNoParent = 8;
  static constexpr uint8_t kClosed = 16;
  struct Entry {
    int64_t f;
    int64_t g;
    int32_t cell;
  };
  std::vector<Entry> heap;
  uint16_t generation = 0;
  int64_t expanded = 0;  // cells expanded by the last query
};

// What the search holds per cell of its grid, besides its open list.
inline constexpr int32_t kReferenceBytesPerCell = sizeof(int64_t) + sizeof(uint16_t) + sizeof(uint8_t);

// Binds the search to `grid`, which must outlive it and not change, under
// the move rule `rule`.
void reference_init(ReferenceSearch& search, const Grid& grid, StepRule rule = StepRule::PassCorner);

// Octile length of a shortest path from start to goal, or -1 when the goal
// is a wall, outside the grid or unreachable. The start is not tested.
double reference_distance(ReferenceSearch& search, int32_t start_x, int32_t start_y, int32_t goal_x,
                          int32_t goal_y);

// The cells of the last query's path, start first; empty when it failed.
std::vector<int32_t> reference_path_cells(const ReferenceSearch& search, int32_t goal_x, int32_t goal_y);

// Octile distance between two cells.
double octile_distance(int32_t dx, int32_t dy);

}  // namespace pathbench
