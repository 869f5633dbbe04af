// The cost layer of a grid: setting, reading and dropping cell costs.
#include "grid/grid_handle.h"
#include "pathfinding/engine/grid/cell_costs.h"

namespace {

// Rectangles of at most this many cells keep the layer's counts cell by
// cell; larger ones count them again, which keeps the least cost exact.
constexpr int64_t kMostSingleCostEdits = 64;

// Takes the caller's width and height, while cells are read and written at (x + 1, y + 1)
// everywhere below. False becomes CORVATH_NO_MEMORY in both callers, before any cost is written.
bool make_layer(corvath_grid* h) { return cell_costs_make(h->grid, h->width, h->height); }

// Checks every cell through `cost_of(x, y)` first, then writes them all:
// a refused buffer changes nothing.
template <class CostOf>
corvath_status put_all(corvath_grid* h, CostOf&& cost_of) {
  for (int32_t y = 0; y < h->height; ++y)
    for (int32_t x = 0; x < h->width; ++x)
      if (!cell_cost_valid(cost_of(x, y))) return CORVATH_OUT_OF_RANGE;
  // With no layer yet, a buffer of nothing but 1.0 needs none, so memory is taken only once some
  // cell differs.
  if (!h->grid.costs.values) {
    bool all_one = true;
    for (int32_t y = 0; y < h->height && all_one; ++y)
      for (int32_t x = 0; x < h->width && all_one; ++x) all_one = cost_of(x, y) == 1.0f;
    if (all_one) return CORVATH_OK;  // as without a layer: nothing changes
    if (!make_layer(h)) return CORVATH_NO_MEMORY;
  }
  bool changed = false;
  // Sums only the decreases: a cell going from 5 to 2 adds 3, one going from 2 to 5 adds nothing.
  double lowered_by = 0;
  for (int32_t y = 0; y < h->height; ++y)
    for (int32_t x = 0; x < h->width; ++x) {
      const float cost = cost_of(x, y), before = cell_cost(h->grid, x + 1, y + 1);
      // Skipping equal cells leaves `changed` false when the same buffer is put twice.
      if (before == cost) continue;
      cell_cost_write(h->grid, x + 1, y + 1, cost);
      changed = true;
      if (cost < before) lowered_by += static_cast<double>(before) - cost;
    }
  cell_costs_note_bulk_edit(h->grid, changed, lowered_by);
  return CORVATH_OK;
}

}  // namespace

extern "C" {

// A rectangle of one cell, so the null, range and cost checks are those of the fill.
corvath_status corvath_grid_set_cost(corvath_grid* grid, int32_t x, int32_t y, float cost) {
  return corvath_grid_fill_cost_rect(grid, x, y, 1, 1, cost);
}

corvath_status corvath_grid_fill_cost_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w, int32_t h,
                                           float cost) {
  if (!grid) return CORVATH_BAD_ARGUMENT;
  // The sums are made in 64 bits because x + w could overflow int32_t. Once they pass, both ends
  // fit the grid, so the int32_t loop bounds below cannot overflow.
  if (w < 0 || h < 0 || x < 0 || y < 0 || int64_t{x} + w > grid->width || int64_t{y} + h > grid->height)
    return CORVATH_OUT_OF_RANGE;
  // Comes before the empty-rectangle exit, so a bad cost is refused even when w or h is 0.
  if (!cell_cost_valid(cost)) return CORVATH_OUT_OF_RANGE;
  if (w == 0 || h == 0) return CORVATH_OK;
  Grid& g = grid->grid;
  if (!g.costs.values) {
    if (cost == 1.0f) return CORVATH_OK;
    if (!make_layer(grid)) return CORVATH_NO_MEMORY;
  }
  // An 8 by 8 fill (64 cells) still goes cell by cell; 13 by 5 (65 cells) is bulk.
  const bool bulk = int64_t{w} * h > kMostSingleCostEdits;
  bool changed = false;
  double lowered_by = 0;
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) {
      if (!bulk) {
        // The put must stay left of ||: with `changed` first, every write after the first change
        // would be skipped.
        changed = cell_cost_put(g, i + 1, j + 1, cost, &lowered_by) || changed;
      } else if (const float before = cell_cost(g, i + 1, j + 1); before != cost) {
        cell_cost_write(g, i + 1, j + 1, cost);
        changed = true;
        if (cost < before) lowered_by += static_cast<double>(before) - cost;
      }
    }
  // One note covers the whole rectangle. The bulk note is given `changed` even when false; the
  // single-edit note is sent only after a real change.
  if (bulk)
    cell_costs_note_bulk_edit(g, changed, lowered_by);
  else if (changed)
    cell_costs_note_edit(g, lowered_by);
  return CORVATH_OK;
}

corvath_status corvath_grid_set_costs(corvath_grid* grid, const float* costs, size_t stride) {
  if (!grid || !costs) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  // `stride` counts elements, not bytes. put_all may read a cell three times (check, all-one scan,
  // write), so the buffer must not change during the call.
  return put_all(grid, [&](int32_t x, int32_t y) { return costs[static_cast<size_t>(y) * stride + x]; });
}

corvath_status corvath_grid_set_costs_u8(corvath_grid* grid, const uint8_t* costs, size_t stride) {
  if (!grid || !costs) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  // A 0 becomes 0.0f, which the check refuses.
  return put_all(grid, [&](int32_t x, int32_t y) {
    return static_cast<float>(costs[static_cast<size_t>(y) * stride + x]);
  });
}

corvath_status corvath_grid_get_cost(const corvath_grid* grid, int32_t x, int32_t y, float* cost) {
  if (!grid || !cost) return CORVATH_BAD_ARGUMENT;
  if (!inside_user(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  *cost = cell_cost(grid->grid, x + 1, y + 1);
  return CORVATH_OK;
}

corvath_status corvath_grid_get_costs(const corvath_grid* grid, float* costs, size_t stride) {
  if (!grid || !costs) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  // Elements between the width and the stride are left untouched in each row.
  for (int32_t y = 0; y < grid->height; ++y)
    for (int32_t x = 0; x < grid->width; ++x)
      costs[static_cast<size_t>(y) * stride + x] = cell_cost(grid->grid, x + 1, y + 1);
  return CORVATH_OK;
}

corvath_status corvath_grid_clear_costs(corvath_grid* grid) {
  if (!grid) return CORVATH_BAD_ARGUMENT;
  cell_costs_drop(grid->grid);
  return CORVATH_OK;
}

corvath_status corvath_grid_has_costs(const corvath_grid* grid, int32_t* has) {
  if (!grid || !has) return CORVATH_BAD_ARGUMENT;
  *has = grid_has_costs(grid->grid) ? 1 : 0;
  return CORVATH_OK;
}

}  // extern "C"
