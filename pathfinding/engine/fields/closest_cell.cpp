/*
 * Gathers the free cells tied for least distance to a goal among those joined to the start,
 * comparing squared integers so that ties are exact. Rings feed one visitor, which restarts the
 * list when a nearer cell turns up. That best distance also bounds the rings still to walk.
 */
#include "pathfinding/engine/fields/closest_cell.h"

#include <algorithm>
#include <cmath>

#include "pathfinding/engine/regions/region_labels.h"

bool closest_cells_in_region(const Grid& grid, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                             const FieldMemory* reach, PoolArray<FieldCell>& cells, int64_t* squared) {
  cells.count = 0;
  int64_t best = INT64_MAX;
  // No cell lies farther from the goal than this along either axis.
  const int32_t last_ring = std::max({gx, gy, grid.width - 1 - gx, grid.height - 1 - gy});
  const uint32_t start_region = reach ? 0 : region_labels_region(grid, sx, sy);
  const auto visit = [&](int32_t x, int32_t y) {
    if (!inside_area(grid, x, y) || wall_bit(grid, x, y)) return true;
    const int64_t dx = x - gx, dy = y - gy, d = dx * dx + dy * dy;
    if (d > best) return true;
    const int64_t cell = static_cast<int64_t>(y) * grid.width + x;
    const bool joined = reach != nullptr ? !std::isinf(field_cost(*reach, cell))
                                         : region_labels_region(grid, x, y) == start_region;
    if (!joined) return true;
    if (d < best) {
      best = d;
      cells.count = 0;
    }
    return pool_array_push(cells, FieldCell{x, y});
  };
  // A corner hit does not end the walk at once: (3, 3) away gives 18, so ring 4 (16) is still
  // walked, as (4, 0) is nearer, but ring 5 (25) is not.
  for (int32_t r = 0; r <= last_ring && int64_t{r} * r <= best; ++r) {
    if (r == 0) {
      if (!visit(gx, gy)) return false;
      continue;
    }
    for (int32_t i = -r; i <= r; ++i)
      if (!visit(gx + i, gy - r) || !visit(gx + i, gy + r)) return false;
    // The rows above took the corners, so no cell is listed twice.
    for (int32_t i = -r + 1; i <= r - 1; ++i)
      if (!visit(gx - r, gy + i) || !visit(gx + r, gy + i)) return false;
  }
  *squared = best;
  return cells.count > 0;
}
