// The playground's calls for terrain costs: the brush's edits, the layer
// read back for its shading, and the latest path's cost. Queries take their
// cost rule in pg_find and pg_time_find.
#include <emscripten/emscripten.h>

#include "grid/corvath_grid.h"

extern "C" {

int32_t pg_keep_status(corvath_status status);

EMSCRIPTEN_KEEPALIVE int32_t pg_set_cost(corvath_grid* grid, int32_t x, int32_t y, double cost) {
  return pg_keep_status(corvath_grid_set_cost(grid, x, y, static_cast<float>(cost)));
}

EMSCRIPTEN_KEEPALIVE int32_t pg_fill_cost_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w, int32_t h,
                                               double cost) {
  return pg_keep_status(corvath_grid_fill_cost_rect(grid, x, y, w, h, static_cast<float>(cost)));
}

// Every cell's cost into `costs`, a float per cell, the grid's width a row.
EMSCRIPTEN_KEEPALIVE int32_t pg_get_costs(const corvath_grid* grid, float* costs) {
  int32_t width = 0, height = 0;
  corvath_grid_size(grid, &width, &height);
  return pg_keep_status(corvath_grid_get_costs(grid, costs, static_cast<size_t>(width)));
}

EMSCRIPTEN_KEEPALIVE int32_t pg_clear_costs(corvath_grid* grid) {
  return pg_keep_status(corvath_grid_clear_costs(grid));
}

EMSCRIPTEN_KEEPALIVE int32_t pg_has_costs(const corvath_grid* grid) {
  int32_t has = 0;
  pg_keep_status(corvath_grid_has_costs(grid, &has));
  return has;
}

EMSCRIPTEN_KEEPALIVE double pg_path_cost(const corvath_search* search) {
  double cost = 0;
  pg_keep_status(corvath_path_cost(search, &cost));
  return cost;
}

}  // extern "C"
