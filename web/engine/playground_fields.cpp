// The playground's calls for the queries beyond one start and one goal:
// distance fields (their costs, flow and reach) and the nearest of many
// goals, with cells passed as flat arrays of x, y pairs (corvath_point).
// The closest reachable cell needs nothing here: pg_find takes its flag.
#include <emscripten/emscripten.h>

#include <cmath>

#include "grid/corvath_grid.h"

extern "C" {

int32_t pg_keep_status(corvath_status status);

// A field from `count` sources into `costs` (a float per cell, the grid's
// width a row; +infinity where it does not reach) and, when `flow` is not
// null, its flow bytes; `budget` < 0 means none.
EMSCRIPTEN_KEEPALIVE int32_t pg_field(corvath_search* search, const corvath_grid* grid,
                                      const corvath_point* sources, int32_t count, int32_t rule,
                                      int32_t cost_rule, double budget, float* costs, uint8_t* flow) {
  int32_t width = 0, height = 0;
  corvath_grid_size(grid, &width, &height);
  corvath_field_query q = corvath_field_query_init();
  q.sources = sources;
  q.source_count = count > 0 ? static_cast<size_t>(count) : 0;
  q.rule = static_cast<corvath_move_rule>(rule);
  q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
  q.budget = budget < 0 ? INFINITY : budget;
  corvath_status status = corvath_distance_field(search, grid, &q, costs, static_cast<size_t>(width));
  if (status == CORVATH_OK && flow) status = corvath_flow_field(search, flow, static_cast<size_t>(width));
  return pg_keep_status(status);
}

// How many cells the latest field settled.
EMSCRIPTEN_KEEPALIVE int32_t pg_field_reached(corvath_search* search) {
  const corvath_point* cells = nullptr;
  size_t count = 0;
  pg_keep_status(corvath_field_reached(search, &cells, &count));
  return static_cast<int32_t>(count);
}

// The nearest of `goal_count` goals from the start; `found` gets the goal's
// index. The path is the search's latest, as pg_find leaves it.
EMSCRIPTEN_KEEPALIVE int32_t pg_find_nearest(corvath_search* search, const corvath_grid* grid,
                                             int32_t method_rule, int32_t cost_rule, int32_t sx, int32_t sy,
                                             const corvath_point* goals, int32_t goal_count, int32_t* found) {
  const corvath_point start{sx, sy};
  corvath_nearest_query q = corvath_nearest_query_init();
  q.starts = &start;
  q.start_count = 1;
  q.goals = goals;
  q.goal_count = goal_count > 0 ? static_cast<size_t>(goal_count) : 0;
  q.rule = static_cast<corvath_move_rule>(method_rule);
  q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
  size_t goal = 0;
  const corvath_status status = corvath_find_nearest(search, grid, &q, &goal, nullptr);
  *found = status == CORVATH_OK ? static_cast<int32_t>(goal) : -1;
  return pg_keep_status(status);
}

}  // extern "C"
