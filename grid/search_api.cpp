// Search memories and the queries run with them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "grid/grid_handle.h"
#include "pathfinding/engine/astar/astar_search.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "pathfinding/engine/astar/search_records.h"
#include "pathfinding/engine/fields/closest_cell.h"
#include "pathfinding/engine/fields/field_moves.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/shortest/shortest_grid.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"
#include "pathfinding/engine/costs/cost_search.h"
#include "pathfinding/engine/grid/cell_costs.h"

namespace {

void clear_results(corvath_search* s) {
  PathList_Clear(&s->list);
  s->points.count = 0;
  s->cells.count = 0;
  s->trace.count = 0;
  s->length = 0;
  s->cost = 0;
  s->expanded = 0;
  s->real_points.count = 0;
  s->real_points_current = false;
}

// The A* context holds a node table made for one longer side.
bool astar_context_for(corvath_search* s, const Grid& grid) {
  const int32_t side = grid_longer_side(grid);
  if (s->astar_side != side) {
    Hash_Free(s->astar.NodeTable);
    s->astar.NodeTable = nullptr;
    s->astar_side = side;
  }
  return context_ready(grid, &s->astar);
}

// As many diagonal steps as the shorter side allows, and straight ones for the rest: dx 5 and dy 2
// give 3 + 2 * sqrt(2), about 5.83.
double segment_length(corvath_point a, corvath_point b) {
  const int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int32_t diagonal = dx < dy ? dx : dy;
  return (dx + dy - 2 * diagonal) + diagonal * M_SQRT2;
}

// The engine's list, in the caller's coordinates, with its length and, on
// request, every cell. False without memory.
bool take_path(corvath_search* s, bool with_cells) {
  // Room for the whole list is reserved up front, because the loop below stores without checking.
  const size_t count = static_cast<size_t>(PathList_Size(&s->list));
  if (!pool_array_reserve(s->points, count)) return false;
  PathList_Reset(&s->list);
  PathPoint p;
  s->points.count = 0;
  while (PathList_Next(&s->list, &p)) s->points.items[s->points.count++] = corvath_point{p.X - 1, p.Y - 1};
  double length = 0;
  // A path of one point has no segment and so keeps length 0.
  for (size_t i = 1; i < s->points.count; ++i)
    length += segment_length(s->points.items[i - 1], s->points.items[i]);
  s->length = length;
  if (!with_cells) return true;
  for (size_t i = 0; i < s->points.count; ++i) {
    const corvath_point a = s->points.items[i];
    // The first point is stored by itself; each later segment adds the cells after its start up to
    // and including its end, so a corner appears once.
    if (i == 0) {
      if (!pool_array_push(s->cells, a)) return false;
      continue;
    }
    const corvath_point from = s->points.items[i - 1];
    // Each step moves by the signs of the differences: (2, 3) to (5, 6) adds (3, 4), (4, 5) and
    // (5, 6). The walk ends only because segments are straight or exactly diagonal.
    const int32_t sx = (a.x > from.x) - (a.x < from.x), sy = (a.y > from.y) - (a.y < from.y);
    for (corvath_point c = from; c.x != a.x || c.y != a.y;) {
      c.x += sx;
      c.y += sy;
      if (!pool_array_push(s->cells, c)) return false;
    }
  }
  return true;
}

// The event callback returns nothing, so a failed push is remembered here and looked at once the
// search is over.
struct TraceSink {
  corvath_search* search;
  bool out_of_memory;
};

// Engine cells to the caller's.
void record_event(void* context, TraceKind kind, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  auto* sink = static_cast<TraceSink*>(context);
  const corvath_trace_event event{static_cast<int32_t>(kind), {ax - 1, ay - 1}, {bx - 1, by - 1}};
  if (!pool_array_push(sink->search->trace, event)) sink->out_of_memory = true;
}

// A search's waypoints and, on request, its cells in the caller's
// coordinates. False without memory.
bool take_cells(corvath_search* s, const PoolArray<ShortestCell>& waypoints,
                const PoolArray<ShortestCell>& cells, bool with_cells) {
  if (!pool_array_reserve(s->points, waypoints.size())) return false;
  for (const ShortestCell& c : waypoints)
    s->points.items[s->points.count++] = corvath_point{c.x - 1, c.y - 1};
  if (with_cells) {
    if (!pool_array_reserve(s->cells, cells.size())) return false;
    for (const ShortestCell& c : cells) s->cells.items[s->cells.count++] = corvath_point{c.x - 1, c.y - 1};
  }
  return true;
}

// The shortest-path search's answer in the caller's coordinates.
bool take_shortest(corvath_search* s, bool with_cells) {
  const ShortestMemory& m = s->shortest;
  if (!take_cells(s, m.waypoints, m.cells, with_cells)) return false;
  s->length = m.length;
  s->cost = m.length;  // every cell costs 1
  s->expanded = m.expanded;
  return true;
}

// The least-cost search's answer in the caller's coordinates.
bool take_costs(corvath_search* s, bool with_cells) {
  const CostMemory& m = s->costs;
  if (!take_cells(s, m.waypoints, m.cells, with_cells)) return false;
  s->length = m.length;
  s->cost = m.cost;
  s->expanded = m.expanded;
  return true;
}

// The smallest record a caller may pass: the cost rule took what was the
// padding at the end of the first record, so every caller's record holds
// it (corvath_query_init zeroes it: the mean rule). Fields added later are
// read only when struct_size covers them.
constexpr size_t kLeastQuerySize = offsetof(corvath_query, cost_rule) + sizeof(corvath_cost_rule);
static_assert(kLeastQuerySize == sizeof(corvath_query));

// The query's cost rule; -1 for an unknown one.
int32_t query_cost_rule(const corvath_query* query) {
  const int32_t rule = raw_option(query->cost_rule);
  return rule == CORVATH_COST_MEAN || rule == CORVATH_COST_ENTER ? rule : -1;
}

// A grid with costs, or a rule the jump point search of shortest/ lacks,
// goes to the least-cost search; every other query to shortest/ as before.
corvath_status run_shortest(corvath_search* s, const Grid& g, const corvath_query* query, int32_t sx,
                            int32_t sy, int32_t gx, int32_t gy) {
  TraceSink sink{s, false};
  const SearchTrace trace{record_event, &sink};
  const SearchTrace* traced = (query->flags & CORVATH_QUERY_TRACE) ? &trace : nullptr;
  const bool with_cells = (query->flags & CORVATH_QUERY_CELLS) != 0;
  const MoveRule rule = engine_move_rule(raw_option(query->rule));
  const bool least_cost = grid_has_costs(g) || rule == MoveRule::kFourWay || rule == MoveRule::kFreeDiagonal;
  ShortestStatus status;
  if (least_cost) {
    const CostRule cost_rule =
        query_cost_rule(query) == CORVATH_COST_ENTER ? CostRule::kEnter : CostRule::kMean;
    status = cost_search(g, s->costs, {sx, sy, gx, gy, rule, cost_rule, with_cells}, traced);
    s->expanded = s->costs.expanded;
  } else {
    status = shortest_path_on_grid(g, s->shortest, {sx, sy, gx, gy, rule, with_cells}, traced);
    s->expanded = s->shortest.expanded;
  }
  if (sink.out_of_memory && status != ShortestStatus::kOutOfRange && status != ShortestStatus::kBadArgument) {
    clear_results(s);
    return CORVATH_NO_MEMORY;
  }
  switch (status) {
    case ShortestStatus::kFound:
      if (least_cost ? take_costs(s, with_cells) : take_shortest(s, with_cells)) return CORVATH_OK;
      clear_results(s);
      return CORVATH_NO_MEMORY;
    case ShortestStatus::kNoPath: return CORVATH_NO_PATH;
    case ShortestStatus::kNoMemory: clear_results(s); return CORVATH_NO_MEMORY;
    case ShortestStatus::kOutOfRange: return CORVATH_OUT_OF_RANGE;
    case ShortestStatus::kBadArgument: break;
  }
  return CORVATH_BAD_ARGUMENT;
}

// The any-angle search's answer in the caller's coordinates: doubled
// engine coordinates, less the ring, halved (exact in doubles).
bool take_any_angle(corvath_search* s) {
  const AnyAngleMemory& m = s->any_angle;
  if (!pool_array_reserve(s->points, m.waypoints.size()) ||
      !pool_array_reserve(s->real_points, m.waypoints.size()))
    return false;
  for (const AnyAnglePoint& p : m.waypoints) {
    const double x = (p.x - 2) / 2.0, y = (p.y - 2) / 2.0;
    s->real_points.items[s->real_points.count++] = corvath_real_point{x, y};
    s->points.items[s->points.count++] =
        corvath_point{static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y))};
  }
  s->real_points_current = true;
  s->length = m.length;
  s->cost = m.length;  // it ignores terrain costs
  s->expanded = m.expanded;
  return true;
}

// The octile shortest path's length, an any-angle path too: between
// centres under the toolkit's rule (a diagonal step past one wall corner
// grazes it), between corners without corner cutting (each step then runs
// along a free cell or through one). On the walls alone, so that the
// any-angle search keeps none of the shortest-path search's maps; then
// pulled taut, which leaves it a path. 0 when there is none to hand.
double octile_bound(corvath_search* s, const Grid& g, const AnyAngleQuery& q) {
  if (q.start_x == q.goal_x && q.start_y == q.goal_y) return 0;
  const WallView view{g.wall_rows, g.wall_columns, g.width, g.height, g.row_stride, g.column_stride};
  const MoveRule rule = q.centres ? MoveRule::kToolkit : MoveRule::kNoCornerCut;
  const ShortestStatus status =
      shortest_path(s->shortest, view, {q.start_x, q.start_y, q.goal_x, q.goal_y, rule, false});
  double length = status == ShortestStatus::kFound ? s->shortest.length : 0;
  // Its turns as points (corners or centres of their cells), pulled taut,
  // in the any-angle search's waypoints, which its query then empties.
  PoolArray<AnyAnglePoint>& turns = s->any_angle.waypoints;
  if (length > 0 && pool_array_reserve(turns, s->shortest.waypoints.size())) {
    const int32_t offset = q.centres ? 1 : 0;
    turns.clear();
    for (const ShortestCell& c : s->shortest.waypoints)
      turns.items[turns.count++] = {2 * c.x + offset, 2 * c.y + offset};
    length = pulled_length(g, turns.data(), turns.size());
    turns.clear();
  }
  shortest_clear(s->shortest);
  return length;
}

corvath_status run_any_angle(corvath_search* s, const Grid& g, const corvath_query* query, int32_t sx,
                             int32_t sy, int32_t gx, int32_t gy) {
  TraceSink sink{s, false};
  const SearchTrace trace{record_event, &sink};
  const SearchTrace* traced = (query->flags & CORVATH_QUERY_TRACE) ? &trace : nullptr;
  AnyAngleQuery q{sx, sy, gx, gy, (query->flags & CORVATH_QUERY_CENTRES) != 0};
  CornerGraph graph;
  const bool with_graph = corner_graph_current(g, &graph);
  if (with_graph) q.graph = &graph;
  const auto began = std::chrono::steady_clock::now();
  // The octile bound costs about as much as a search over the graph, and
  // pays only where corners see far and the start sweeps (corner_graph.h).
  if (!with_graph || (graph.sees_far && !graph.block_first)) q.bound = octile_bound(s, g, q);
  const AnyAngleStatus status = any_angle_path(g, s->any_angle, q, traced);
  if (!with_graph) {
    // The next build step takes a share of this.
    const auto took = std::chrono::steady_clock::now() - began;
    corner_graph_note_search_time(
        g, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()));
  }
  s->expanded = s->any_angle.expanded;
  if (sink.out_of_memory) {
    clear_results(s);
    return CORVATH_NO_MEMORY;
  }
  switch (status) {
    case AnyAngleStatus::kFound:
      if (take_any_angle(s)) return CORVATH_OK;
      clear_results(s);
      return CORVATH_NO_MEMORY;
    case AnyAngleStatus::kNoPath: return CORVATH_NO_PATH;
    case AnyAngleStatus::kOutOfRange: return CORVATH_OUT_OF_RANGE;
    case AnyAngleStatus::kNoMemory: break;
  }
  clear_results(s);
  return CORVATH_NO_MEMORY;
}

// One query between free engine cells, by the query's method.
corvath_status run_query(corvath_search* search, const Grid& g, const corvath_query* query, int32_t sx,
                         int32_t sy, int32_t gx, int32_t gy) {
  if (query->method == CORVATH_METHOD_SHORTEST) return run_shortest(search, g, query, sx, sy, gx, gy);
  if (query->method == CORVATH_METHOD_ANY_ANGLE) return run_any_angle(search, g, query, sx, sy, gx, gy);

  TraceSink sink{search, false};
  const SearchTrace trace{record_event, &sink};
  const SearchTrace* traced = (query->flags & CORVATH_QUERY_TRACE) ? &trace : nullptr;
  int32_t found = 0;
  switch (raw_option(query->method)) {
    case CORVATH_METHOD_JUMP_POINT:
      found = jump_search_run(g, sx, sy, gx, gy, &search->list,
                              JumpSearchOptions{&search->expanded, traced, &search->jump_heap});
      break;
    case CORVATH_METHOD_ASTAR: {
      if (!astar_context_for(search, g)) return CORVATH_NO_MEMORY;
      AstarSearchStats stats;
      found = astar_search(g, &search->astar, sx, sy, gx, gy, &search->list, &stats, traced);
      search->expanded = static_cast<uint64_t>(stats.expanded);
      break;
    }
    default: return CORVATH_BAD_ARGUMENT;
  }
  if (found < 0 || sink.out_of_memory) {
    clear_results(search);
    return CORVATH_NO_MEMORY;
  }
  if (found == 0) {
    PathList_Clear(&search->list);
    return CORVATH_NO_PATH;
  }
  if (!take_path(search, (query->flags & CORVATH_QUERY_CELLS) != 0)) {
    clear_results(search);
    return CORVATH_NO_MEMORY;
  }
  search->cost = search->length;
  if (grid_has_costs(g)) {
    // These methods ignore costs; the path is priced as found.
    const CostRule cost_rule =
        query_cost_rule(query) == CORVATH_COST_ENTER ? CostRule::kEnter : CostRule::kMean;
    search->cost = cost_of_path(g, search->points.items, search->points.count, 1, cost_rule);
  }
  return CORVATH_OK;
}

// Among the equally near cells (search->field_cells, ordered by `bound`,
// a lower bound of their cost), the one the tie rule picks, by searches
// toward the nearest of up to kMostShortestGoals of them at once instead
// of a query each: mostly one search whatever their number.
template <class Bound>
corvath_status closest_by_one_search(corvath_search* search, const Grid& g, const corvath_query* query,
                                     int32_t sx, int32_t sy, const Bound& bound) {
  const PoolArray<FieldCell>& near = search->field_cells;
  const MoveRule move = engine_move_rule(raw_option(query->rule));
  const bool with_cells = (query->flags & CORVATH_QUERY_CELLS) != 0;
  double best = INFINITY;
  FieldCell pick{};
  bool picked = false, held = false;  // held: the latest search reached `pick`
  ShortestCell goals[kMostShortestGoals];
  ShortestReachedGoal reached[kMostShortestGoals];
  for (size_t first = 0; first < near.count; first += kMostShortestGoals) {
    if (picked && bound(near.items[first]) > best + 1e-9 * (1 + best)) break;
    const int count = static_cast<int>(std::min(near.count - first, size_t{kMostShortestGoals}));
    for (int i = 0; i < count; ++i) goals[i] = ShortestCell{near.items[first + i].x, near.items[first + i].y};
    int reached_count = 0;
    const ShortestStatus st = shortest_nearest_on_grid(
        g, search->shortest, {sx, sy, goals, count, move, true}, reached, &reached_count);
    if (st == ShortestStatus::kNoMemory) return CORVATH_NO_MEMORY;
    if (st != ShortestStatus::kFound && st != ShortestStatus::kNoPath) return CORVATH_BAD_ARGUMENT;
    held = false;
    for (int r = 0; r < reached_count; ++r) {
      const FieldCell c = near.items[first + static_cast<size_t>(reached[r].goal)];
      const double cost = reached[r].length, tolerance = 1e-9 * (1 + (picked ? best : 0));
      const bool same = picked && std::abs(cost - best) <= tolerance;
      if (!picked || (!same && cost < best) || (same && (c.y < pick.y || (c.y == pick.y && c.x < pick.x)))) {
        pick = c;
        held = true;
        best = same ? std::min(best, cost) : cost;
        picked = true;
      }
    }
  }
  if (!picked) return CORVATH_NO_PATH;  // the labels said they share the start's region
  if (!held) {
    clear_results(search);
    const corvath_status st = run_query(search, g, query, sx, sy, pick.x, pick.y);
    return st == CORVATH_OK ? CORVATH_PARTIAL_PATH : st;
  }
  return take_nearest_answer(search, g.width, {sx, sy}, {pick.x, pick.y}, with_cells) ? CORVATH_PARTIAL_PATH
                                                                                      : CORVATH_NO_MEMORY;
}

// A query with CORVATH_QUERY_CLOSEST: the goal itself where the start
// reaches it, else the closest cell of the start's region by the rule in
// corvath_grid.h, found by the ring walk over the region labels.
corvath_status run_to_closest(corvath_search* search, const Grid& g, const corvath_query* query, int32_t sx,
                              int32_t sy, int32_t gx, int32_t gy) {
  if (wall_bit(g, sx, sy)) return CORVATH_NO_PATH;
  // The labels' regions join cells by straight steps, as every rule but the
  // free-diagonal one does; under that one the start's reach is a field.
  const FieldMemory* reach = nullptr;
  if (raw_option(query->rule) == CORVATH_RULE_FREE_DIAGONAL) {
    const FieldCell start{sx, sy};
    if (!field_grow(g, search->field, &start, 1, MoveRule::kFreeDiagonal, CostRule::kMean, INFINITY))
      return CORVATH_NO_MEMORY;
    search->field.ready = false;
    reach = &search->field;
    if (field_cost(*reach, int64_t{gy} * g.width + gx) != INFINITY)
      return run_query(search, g, query, sx, sy, gx, gy);
  } else {
    if (!region_labels_current_retrying(g, RegionQuery::Fill)) return CORVATH_NO_MEMORY;
    if (!wall_bit(g, gx, gy) && region_labels_same(g, sx, sy, gx, gy))
      return run_query(search, g, query, sx, sy, gx, gy);
  }
  int64_t squared = 0;
  PoolArray<FieldCell>& near = search->field_cells;
  if (!closest_cells_in_region(g, sx, sy, gx, gy, reach, near, &squared)) return CORVATH_NO_MEMORY;
  if (near.count == 1) {
    const corvath_status st = run_query(search, g, query, sx, sy, near.items[0].x, near.items[0].y);
    return st == CORVATH_OK ? CORVATH_PARTIAL_PATH : st;
  }
  // Equally near: the cheapest path, then the lowest row, then column. The
  // candidates go by a lower bound of their cost (the least cell cost times
  // the octile distance), so that those whose bound exceeds the cheapest
  // path found are never searched: round a pocket, mostly one search.
  const MoveRule move = engine_move_rule(raw_option(query->rule));
  const double least = grid_has_costs(g) ? grid_least_cost(g) : 1.0;
  // The any-angle method's paths are priced by their Euclidean length,
  // which the octile distance may exceed.
  const bool any_angle = raw_option(query->method) == CORVATH_METHOD_ANY_ANGLE;
  // The shortest-path method's own landmark distances, where the grid has
  // them for the rule, lift the bound round the walls that made the pocket.
  ShortestLandmarks landmarks;
  const bool marks = raw_option(query->method) == CORVATH_METHOD_SHORTEST && !grid_has_costs(g) &&
                     (move == MoveRule::kToolkit || move == MoveRule::kNoCornerCut) &&
                     shortest_landmarks_current(g, move, &landmarks);
  const auto bound = [&](const FieldCell& c) {
    if (any_angle) return std::hypot(c.x - sx, c.y - sy);
    const double octile = least * field_estimate(move, c.x - sx, c.y - sy);
    if (!marks) return octile;
    return std::max(octile,
                    static_cast<double>(shortest_landmarks_bound(landmarks, g.width, sx, sy, c.x, c.y)) /
                        static_cast<double>(kShortestStraight));
  };
  std::sort(near.items, near.items + near.count, [&](const FieldCell& a, const FieldCell& b) {
    const double ba = bound(a), bb = bound(b);
    return ba != bb ? ba < bb : (a.y != b.y ? a.y < b.y : a.x < b.x);
  });
  if (raw_option(query->method) == CORVATH_METHOD_SHORTEST && !grid_has_costs(g) &&
      (move == MoveRule::kToolkit || move == MoveRule::kNoCornerCut) && !(query->flags & CORVATH_QUERY_TRACE))
    return closest_by_one_search(search, g, query, sx, sy, bound);
  double best = INFINITY;
  size_t pick = 0, last = 0;
  for (size_t i = 0; i < near.count; ++i) {
    const double tolerance = 1e-9 * (1 + (i == 0 ? 0 : best));
    if (i > 0 && bound(near.items[i]) > best + tolerance) break;
    if (i > 0) clear_results(search);
    const corvath_status st = run_query(search, g, query, sx, sy, near.items[i].x, near.items[i].y);
    if (st != CORVATH_OK) return st;
    last = i;
    const double cost = search->cost;
    const FieldCell c = near.items[i], p = near.items[pick];
    const bool same = i > 0 && std::abs(cost - best) <= tolerance;
    if (i == 0 || (!same && cost < best) || (same && (c.y < p.y || (c.y == p.y && c.x < p.x)))) {
      pick = i;
      best = same ? std::min(best, cost) : cost;
    }
  }
  if (pick != last) {
    clear_results(search);
    const corvath_status st = run_query(search, g, query, sx, sy, near.items[pick].x, near.items[pick].y);
    if (st != CORVATH_OK) return st;
  }
  return CORVATH_PARTIAL_PATH;
}

constexpr uint32_t kKnownFlags =
    CORVATH_QUERY_CELLS | CORVATH_QUERY_TRACE | CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CENTRES;

// The flags a method takes: the centre convention is the any-angle
// search's alone, which lists no cells.
bool method_takes_flags(int32_t method, uint32_t flags) {
  if ((flags & ~kKnownFlags) != 0) return false;
  if (method == CORVATH_METHOD_ANY_ANGLE) return (flags & CORVATH_QUERY_CELLS) == 0;
  return (flags & CORVATH_QUERY_CENTRES) == 0;
}

// The centres of the latest path's points, for a method without real ones.
bool fill_real_points(const corvath_search* s) {
  if (s->real_points_current) return true;
  if (!pool_array_reserve(s->real_points, s->points.count)) return false;
  s->real_points.count = 0;
  for (size_t i = 0; i < s->points.count; ++i)
    s->real_points.items[s->real_points.count++] =
        corvath_real_point{s->points.items[i].x + 0.5, s->points.items[i].y + 0.5};
  s->real_points_current = true;
  return true;
}

}  // namespace

bool take_nearest_answer(corvath_search* s, int32_t width, ShortestCell start, ShortestCell goal,
                         bool with_cells) {
  clear_results(s);
  const uint64_t expanded = s->shortest.expanded;
  if (!shortest_take_path(s->shortest, width, start, goal, with_cells)) return false;
  s->shortest.expanded = expanded;
  return take_shortest_answer(s, with_cells);
}

bool take_shortest_answer(corvath_search* s, bool with_cells) {
  clear_results(s);
  if (take_shortest(s, with_cells)) return true;
  clear_results(s);
  return false;
}

extern "C" {

corvath_status corvath_search_create(corvath_search** out) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = nullptr;
  void* memory = pool_alloc(list_pool(), sizeof(corvath_search) + kCacheLine);
  if (!memory) return CORVATH_NO_MEMORY;
  const uintptr_t at = (reinterpret_cast<uintptr_t>(memory) + kCacheLine - 1) & ~uintptr_t{kCacheLine - 1};
  auto* s = new (reinterpret_cast<void*>(at)) corvath_search;
  s->block = memory;
  PathList_Init(&s->list);
  *out = s;
  return CORVATH_OK;
}

void corvath_search_free(corvath_search* search) {
  if (!search) return;
  PathList_Free(&search->list);
  Hash_Free(search->astar.NodeTable);
  Heap_Free(search->astar.NodeHeap);
  Heap_Free(search->jump_heap);
  pool_array_free(search->points);
  pool_array_free(search->cells);
  pool_array_free(search->trace);
  pool_array_free(search->visited);
  pool_array_free(search->seeds);
  shortest_memory_free(search->shortest);
  cost_memory_free(search->costs);
  field_memory_free(search->field);
  nearest_memory_free(search->nearest);
  pool_array_free(search->field_cells);
  pool_array_free(search->field_places);
  pool_array_free(search->reached);
  pool_array_free(search->candidates);
  pool_array_free(search->nearest_bounds);
  any_angle_memory_free(search->any_angle);
  pool_array_free(search->real_points);
  void* block = search->block;
  search->~corvath_search();
  pool_free(list_pool(), block);
}

corvath_status corvath_find_path(corvath_search* search, const corvath_grid* grid,
                                 const corvath_query* query) {
  if (!search || !grid || !query) return CORVATH_BAD_ARGUMENT;
  clear_results(search);
  if (query->struct_size < kLeastQuerySize) return CORVATH_BAD_ARGUMENT;
  const int32_t method = raw_option(query->method), rule = raw_option(query->rule);
  if (!method_takes_rule(method, rule) || !method_takes_flags(method, query->flags) ||
      query_cost_rule(query) < 0)
    return CORVATH_BAD_ARGUMENT;
  if (!inside_user(grid, query->start_x, query->start_y) || !inside_user(grid, query->goal_x, query->goal_y))
    return CORVATH_OUT_OF_RANGE;
  const Grid& g = grid->grid;
  const int32_t sx = query->start_x + 1, sy = query->start_y + 1;
  const int32_t gx = query->goal_x + 1, gy = query->goal_y + 1;
  if (query->flags & CORVATH_QUERY_CLOSEST) return run_to_closest(search, g, query, sx, sy, gx, gy);
  if (wall_bit(g, sx, sy) || wall_bit(g, gx, gy)) return CORVATH_NO_PATH;
  return run_query(search, g, query, sx, sy, gx, gy);
}

// Lends the search's own array: the next query on this search overwrites it and freeing the search
// ends it. With no points the pointer is null and the status is still OK.
corvath_status corvath_path_points(const corvath_search* search, const corvath_point** points,
                                   size_t* count) {
  if (!search || !points || !count) return CORVATH_BAD_ARGUMENT;
  *count = search->points.count;
  *points = search->points.count ? search->points.items : nullptr;
  return CORVATH_OK;
}

// Copies everything or nothing. With 5 points and a capacity of 3, needed becomes 5 and out is not
// written; a null out with capacity 0 is a way to ask for the size.
corvath_status corvath_path_copy(const corvath_search* search, corvath_point* out, size_t capacity,
                                 size_t* needed) {
  if (!search || !needed || (!out && capacity > 0)) return CORVATH_BAD_ARGUMENT;
  *needed = search->points.count;
  if (capacity < search->points.count) return CORVATH_BUFFER_TOO_SMALL;
  for (size_t i = 0; i < search->points.count; ++i) out[i] = search->points.items[i];
  return CORVATH_OK;
}

corvath_status corvath_path_real_points(const corvath_search* search, const corvath_real_point** points,
                                        size_t* count) {
  if (!search || !points || !count) return CORVATH_BAD_ARGUMENT;
  if (!fill_real_points(search)) return CORVATH_NO_MEMORY;
  *count = search->real_points.count;
  *points = search->real_points.count ? search->real_points.items : nullptr;
  return CORVATH_OK;
}

corvath_status corvath_path_copy_real(const corvath_search* search, corvath_real_point* out, size_t capacity,
                                      size_t* needed) {
  if (!search || !needed || (!out && capacity > 0)) return CORVATH_BAD_ARGUMENT;
  if (!fill_real_points(search)) return CORVATH_NO_MEMORY;
  *needed = search->real_points.count;
  if (capacity < search->real_points.count) return CORVATH_BUFFER_TOO_SMALL;
  for (size_t i = 0; i < search->real_points.count; ++i) out[i] = search->real_points.items[i];
  return CORVATH_OK;
}

// Empty unless the query asked for cells and found a path. The array is lent on the same terms as
// the points.
corvath_status corvath_path_cells(const corvath_search* search, const corvath_point** cells, size_t* count) {
  if (!search || !cells || !count) return CORVATH_BAD_ARGUMENT;
  *count = search->cells.count;
  *cells = search->cells.count ? search->cells.items : nullptr;
  return CORVATH_OK;
}

// Reads 0 after a query without a path as well, so the length alone does not tell whether one was
// found.
corvath_status corvath_path_length(const corvath_search* search, double* length) {
  if (!search || !length) return CORVATH_BAD_ARGUMENT;
  *length = search->length;
  return CORVATH_OK;
}

corvath_status corvath_path_cost(const corvath_search* search, double* cost) {
  if (!search || !cost) return CORVATH_BAD_ARGUMENT;
  *cost = search->cost;
  return CORVATH_OK;
}

// Keeps its value when no path was found, and is 0 after a query that ran out of memory.
corvath_status corvath_search_expanded(const corvath_search* search, uint64_t* expanded) {
  if (!search || !expanded) return CORVATH_BAD_ARGUMENT;
  *expanded = search->expanded;
  return CORVATH_OK;
}

// The events are in the order the search reported them, in the caller's coordinates, and stay
// until the next query clears them.
corvath_status corvath_trace(const corvath_search* search, const corvath_trace_event** events,
                             size_t* count) {
  if (!search || !events || !count) return CORVATH_BAD_ARGUMENT;
  *count = search->trace.count;
  *events = search->trace.count ? search->trace.items : nullptr;
  return CORVATH_OK;
}

}  // extern "C"
