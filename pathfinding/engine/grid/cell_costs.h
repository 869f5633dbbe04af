// A grid's cost layer: what crossing each cell costs, for the searches that
// honour it. Every cell costs 1 until a cost is set; the layer then takes 4
// bytes per cell of the area (from the bitmap pool) until the grid is
// freed, its area rebuilt, or the layer dropped.
//
// Searches read a cell's cost through cell_cost(), and ask
// grid_has_costs() whether to honour the layer at all: a grid whose costs
// are all 1 answers as one without a layer. Costs are finite and at least 1
// (cell_cost_valid); walls keep a cost too, which counts once they are
// freed. Edits run while no search reads the grid, like wall edits.
#pragma once

#include <cmath>
#include <cstdint>

#include "pathfinding/engine/grid/grid.h"

inline bool cell_cost_valid(float cost) { return std::isfinite(cost) && cost >= 1.0f; }

inline float cell_cost(const Grid& grid, int32_t x, int32_t y) {
  const float* values = grid.costs.values;
  return values ? values[static_cast<int64_t>(y) * grid.width + x] : 1.0f;
}

// True when some cell costs more than 1.
inline bool grid_has_costs(const Grid& grid) { return grid.costs.not_one > 0; }

// At most the cost of every cell (1 without a layer).
inline float grid_least_cost(const Grid& grid) { return grid.costs.values ? grid.costs.least : 1.0f; }

// The layer's values, made (every cell 1) when there were none, for costs
// set on the cells x in 1 .. counted_width, y in 1 .. counted_height (inside
// the border). False without memory; the grid is then unchanged.
bool cell_costs_make(Grid& grid, int32_t counted_width, int32_t counted_height);

// Sets one cell's cost (the layer must exist, the cell be counted and the
// cost valid), keeping the counts; true when it changed, with what the
// cost went down by added to *lowered_by. The caller then counts its call
// once with cell_costs_note_edit and the sum.
bool cell_cost_put(Grid& grid, int32_t x, int32_t y, float cost, double* lowered_by);
inline void cell_costs_note_edit(Grid& grid, double lowered_by) {
  ++grid.costs.edits;
  grid.costs.lowered_total += lowered_by;
}

// Bulk edits: any number of cell_cost_write calls, then one
// cell_costs_note_bulk_edit with whether any cell changed and what the
// costs went down by in all: it counts the costs again (exactly) and the
// call as one edit.
inline void cell_cost_write(Grid& grid, int32_t x, int32_t y, float cost) {
  grid.costs.values[static_cast<int64_t>(y) * grid.width + x] = cost;
}
void cell_costs_note_bulk_edit(Grid& grid, bool changed, double lowered_by);

// Drops the layer: every cell costs 1 again. Counts as an edit when some
// cell cost more.
void cell_costs_drop(Grid& grid);

// Copies the layer of `from` into `to` (same sides). False without memory;
// `to` is then unchanged.
bool cell_costs_copy(const Grid& from, Grid& to);

// Frees the layer's memory without counting an edit, as the area goes.
void cell_costs_release(Grid& grid);
