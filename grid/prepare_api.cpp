// Building a grid's derived maps ahead of its queries.
#include "grid/grid_handle.h"
#include "pathfinding/engine/any_angle/corner_graph.h"
#include "pathfinding/engine/costs/cost_landmarks.h"
#include "pathfinding/engine/grid/cell_costs.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"

extern "C" {

corvath_status corvath_grid_prepare(const corvath_grid* grid, corvath_method method, corvath_move_rule rule) {
  if (!grid) return CORVATH_BAD_ARGUMENT;
  // Read as plain integers first, because the caller's values are not yet known to be in the
  // enums' ranges.
  const int32_t m = raw_option(method), r = raw_option(rule);
  if (!method_takes_rule(m, r)) return CORVATH_BAD_ARGUMENT;
  const Grid& g = grid->grid;
  // Built for every method: region queries and most closest-cell queries read these labels
  // whatever the method.
  bool built = region_labels_current_retrying(g, RegionQuery::Fill);
  if (m == CORVATH_METHOD_JUMP_POINT) {
    DiagonalEvents events;
    // The view filled in here is dropped; the call is made for the maps the grid keeps.
    diagonal_events_current(g, &events);
  } else if (m == CORVATH_METHOD_SHORTEST &&
             (r == CORVATH_RULE_PASS_CORNER || r == CORVATH_RULE_NO_CORNER_CUT)) {
    // The four-way and free-diagonal rules keep no maps of their own.
    const MoveRule move = engine_move_rule(r);
    ShortestEvents events;
    shortest_events_current(g, move, &events);
    // The call stands left of && so that it runs even when an earlier step failed; with `built`
    // first it would be skipped.
    built = shortest_landmarks_finish(g, move) && built;
  }
  if (m == CORVATH_METHOD_ANY_ANGLE) built = corner_graph_finish(g) && built;
  // Applies to all four rules, since on a grid with costs every shortest-path query goes to the
  // least-cost search.
  if (m == CORVATH_METHOD_SHORTEST && grid_has_costs(g)) {
    // Both cost rules: a query picks its own.
    const MoveRule move = engine_move_rule(r);
    built = cost_landmarks_finish(g, move, CostRule::kMean) && built;
    built = cost_landmarks_finish(g, move, CostRule::kEnter) && built;
  }
  return built ? CORVATH_OK : CORVATH_NO_MEMORY;
}

}  // extern "C"
