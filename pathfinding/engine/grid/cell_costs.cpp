/*
 * Keeps a grid's per-cell cost array in step with two summaries, the least cost and the number of
 * costs other than 1. Single edits adjust the summaries in place; bulk writes leave them stale
 * until the closing call rescans the counted cells. The array must exist before a cost is put,
 * which indexes it directly. The edit count and the sum of decreases outlive the array.
 */
#include "pathfinding/engine/grid/cell_costs.h"

#include <cstring>

namespace {

size_t cost_bytes(const Grid& grid) { return static_cast<size_t>(grid_cells(grid)) * sizeof(float); }

// The exact least cost and count of costs other than 1, from every
// counted cell.
void recount(Grid& grid) {
  const CellCosts& c = grid.costs;
  // Cell (1, 1) is a counted one, as both counted sides are at least 1.
  float least = c.values[static_cast<int64_t>(grid.width) + 1];
  int64_t not_one = 0;
  for (int32_t y = 1; y <= c.counted_height; ++y) {
    const float* row = c.values + static_cast<int64_t>(y) * grid.width;
    for (int32_t x = 1; x <= c.counted_width; ++x) {
      least = row[x] < least ? row[x] : least;
      not_one += row[x] != 1.0f;
    }
  }
  grid.costs.least = least;
  grid.costs.not_one = not_one;
}

}  // namespace

bool cell_costs_make(Grid& grid, int32_t counted_width, int32_t counted_height) {
  if (grid.costs.values) return true;
  // Keeps the counted cells inside the border: a grid 16 wide takes at most 14.
  if (counted_width < 1 || counted_height < 1 || counted_width > grid.width - 2 ||
      counted_height > grid.height - 2)
    return false;
  auto* values = static_cast<float*>(pool_alloc(bitmap_pool(), cost_bytes(grid)));
  if (!values) return false;
  const int64_t cells = grid_cells(grid);
  for (int64_t i = 0; i < cells; ++i) values[i] = 1.0f;
  grid.costs.values = values;
  grid.costs.counted_width = counted_width;
  grid.costs.counted_height = counted_height;
  grid.costs.least = 1.0f;
  grid.costs.not_one = 0;
  return true;
}

bool cell_cost_put(Grid& grid, int32_t x, int32_t y, float cost, double* lowered_by) {
  float& slot = grid.costs.values[static_cast<int64_t>(y) * grid.width + x];
  if (slot == cost) return false;
  if (cost < slot) *lowered_by += static_cast<double>(slot) - cost;
  // Going from 3 to 1 adds 0 - 1 = -1; from 3 to 2 adds 0.
  grid.costs.not_one += (cost != 1.0f) - (slot != 1.0f);
  slot = cost;
  // Raising the cheapest cell leaves this too low, which is still a lower bound.
  if (cost < grid.costs.least) grid.costs.least = cost;
  return true;
}

void cell_costs_note_bulk_edit(Grid& grid, bool changed, double lowered_by) {
  if (!changed) return;
  recount(grid);
  cell_costs_note_edit(grid, lowered_by);
}

void cell_costs_drop(Grid& grid) {
  if (!grid.costs.values) return;
  if (grid.costs.not_one > 0) {
    double lowered_by = 0;  // every cell back to 1
    const CellCosts& c = grid.costs;
    // Summed before the release below frees the values; a cell at 2.5 adds 1.5.
    for (int32_t y = 1; y <= c.counted_height; ++y)
      for (int32_t x = 1; x <= c.counted_width; ++x) lowered_by += cell_cost(grid, x, y) - 1.0;
    cell_costs_note_edit(grid, lowered_by);
  }
  cell_costs_release(grid);
}

bool cell_costs_copy(const Grid& from, Grid& to) {
  if (!from.costs.values) {
    cell_costs_release(to);
    return true;
  }
  if (!cell_costs_make(to, from.costs.counted_width, from.costs.counted_height)) return false;
  std::memcpy(to.costs.values, from.costs.values, cost_bytes(to));
  to.costs.least = from.costs.least;
  to.costs.not_one = from.costs.not_one;
  return true;
}

void cell_costs_release(Grid& grid) {
  pool_free(bitmap_pool(), grid.costs.values);
  grid.costs.values = nullptr;
  grid.costs.least = 1.0f;
  grid.costs.not_one = 0;
}
