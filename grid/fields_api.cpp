// Distance fields, flow fields, reach and the nearest of many goals.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "grid/grid_handle.h"
#include "pathfinding/engine/grid/cell_costs.h"
#include "pathfinding/engine/fields/nearest_goal.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/shortest/shortest_grid.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"

namespace {

// Up to this many goals, the nearest goal by single queries scans their
// bounds instead of keeping a heap.
constexpr size_t kNearestScanned = 256;

bool known_rule(int32_t rule) {
  return rule == CORVATH_RULE_PASS_CORNER || rule == CORVATH_RULE_NO_CORNER_CUT ||
         rule == CORVATH_RULE_FOUR_WAY || rule == CORVATH_RULE_FREE_DIAGONAL;
}

bool known_cost_rule(int32_t rule) { return rule == CORVATH_COST_MEAN || rule == CORVATH_COST_ENTER; }

CostRule engine_cost_rule(int32_t rule) {
  return rule == CORVATH_COST_ENTER ? CostRule::kEnter : CostRule::kMean;
}

int64_t engine_cell(const corvath_search* s, int32_t x, int32_t y) {
  return int64_t{y + 1} * s->field.width + (x + 1);
}

corvath_point user_point(const FieldMemory& field, uint32_t cell) {
  const int32_t w = field.width;
  return corvath_point{static_cast<int32_t>(cell % static_cast<uint32_t>(w)) - 1,
                       static_cast<int32_t>(cell / static_cast<uint32_t>(w)) - 1};
}

bool inside_field(const corvath_search* s, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(s->field_width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(s->field_height);
}

void clear_path(corvath_search* s) {
  s->points.count = 0;
  s->cells.count = 0;
  s->trace.count = 0;
  s->length = 0;
  s->cost = 0;
  s->expanded = 0;
  s->reached.count = 0;
}

// The caller's cells in engine coordinates; false for one outside the grid.
bool take_cells(corvath_search* s, const corvath_grid* grid, const corvath_point* cells, size_t count,
                corvath_status* status) {
  s->field_cells.count = 0;
  if (!pool_array_reserve(s->field_cells, count)) {
    *status = CORVATH_NO_MEMORY;
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!inside_user(grid, cells[i].x, cells[i].y)) {
      *status = CORVATH_OUT_OF_RANGE;
      return false;
    }
    s->field_cells.items[s->field_cells.count++] = FieldCell{cells[i].x + 1, cells[i].y + 1};
  }
  return true;
}

// The path that field_toward() walks from `from`, into the search's cells
// and points (waypoints at the turns), reversed when it was walked from its
// end. False without memory.
bool store_walk(corvath_search* s, uint32_t from, bool reversed, bool with_cells, double cost) {
  const FieldMemory& f = s->field;
  int64_t offset[8] = {};
  for (uint32_t d = 0; d < 8; ++d)
    offset[d] = kDirectionDy[d] * static_cast<int64_t>(f.width) + kDirectionDx[d];
  s->cells.count = 0;
  for (uint32_t cell = from;;) {
    if (!pool_array_push(s->cells, user_point(f, cell))) return false;
    const uint8_t d = f.toward.items[cell];
    if (d == kNoDirection) break;
    cell = static_cast<uint32_t>(cell + offset[d]);
  }
  corvath_point* c = s->cells.items;
  const size_t n = s->cells.count;
  if (reversed)
    for (size_t i = 0; i < n / 2; ++i) std::swap(c[i], c[n - 1 - i]);
  s->points.count = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool turn = i == 0 || i + 1 == n || c[i].x - c[i - 1].x != c[i + 1].x - c[i].x ||
                      c[i].y - c[i - 1].y != c[i + 1].y - c[i].y;
    if (turn && !pool_array_push(s->points, c[i])) return false;
  }
  double length = 0;
  for (size_t i = 1; i < n; ++i) length += c[i].x != c[i - 1].x && c[i].y != c[i - 1].y ? kFieldSqrt2 : 1.0;
  if (!with_cells) s->cells.count = 0;
  s->length = length;
  s->cost = cost;
  return true;
}

// The nearest goal from one start (field_cells[0]) where the shortest-path
// method's jump point search takes the rule: the free goals in the order
// of a lower bound on their cost, a query to the first (with that method's
// octile probe), then the goals whose bound does not pass the cheapest path
// found by one jump point search toward the nearest of them (up to
// kMostShortestGoals at a time), cut off at that path's cost, until the
// bound passes it; among goals of equal cost, the one listed first. Exact
// like one search of them all, and one or two queries of that search's
// speed instead of a search cell by cell. Where the bounds are weak (mazes,
// dense random walls) that is one search where a query each took two to
// four, and the best one's path need not be fetched again.
//
// The bound is the octile distance, lifted by the grid's landmark
// distances for the rule where it has them (paths that wind round walls);
// a goal's wall and region (by the labels, `by_labels`) are checked when
// it comes to the front. The three read memory far apart, so only the
// goals that come to the front pay for them, and a query of many goals
// costs little more than one for those that lie farther than the nearest.
corvath_status nearest_by_single_queries(corvath_search* search, const corvath_grid* grid,
                                         const corvath_nearest_query* query, bool by_labels,
                                         size_t* goal_index, size_t* start_index) {
  const MoveRule rule = engine_move_rule(raw_option(query->rule));
  const Grid& g = grid->grid;
  const FieldCell from = search->field_cells.items[0];
  PoolArray<NearestCandidate>& candidates = search->candidates;
  candidates.count = 0;
  if (!pool_array_reserve(candidates, query->goal_count)) return CORVATH_NO_MEMORY;
  // One goal needs no order: its query reads its wall, region and
  // landmarks itself.
  const size_t goals = query->goal_count;
  const bool alone = goals == 1;
  ShortestLandmarks landmarks;
  const bool marks = !alone && shortest_landmarks_current(g, rule, &landmarks);
  if (goals > kNearestScanned)
    for (size_t i = 0; i < goals; ++i) {
      const corvath_point goal = query->goals[i];
      candidates.items[candidates.count++] = {field_estimate(rule, goal.x + 1 - from.x, goal.y + 1 - from.y),
                                              static_cast<uint32_t>(i), goal, !marks};
    }
  corvath_query q = corvath_query_init();
  q.method = CORVATH_METHOD_SHORTEST;
  q.rule = query->rule;
  q.flags = query->flags & CORVATH_QUERY_CELLS;
  q.start_x = from.x - 1;
  q.start_y = from.y - 1;
  double best = INFINITY;
  size_t pick = SIZE_MAX, last = SIZE_MAX;  // places in `candidates`
  uint64_t expanded = 0;
  corvath_status failed = CORVATH_OK;
  const auto tolerance = [&] { return 1e-9 * (1 + (best == INFINITY ? 0 : best)); };
  // The landmarks' part of a goal's bound.
  const auto refine = [&](NearestCandidate& c) {
    c.refined = true;
    c.bound = std::max(c.bound, static_cast<double>(shortest_landmarks_bound(
                                    landmarks, g.width, from.x, from.y, c.goal.x + 1, c.goal.y + 1)) /
                                    static_cast<double>(kShortestStraight));
  };
  // The query to candidate i; false when it failed.
  const auto try_goal = [&](size_t i) {
    const NearestCandidate& c = candidates.items[i];
    if (!alone && (wall_bit(g, c.goal.x + 1, c.goal.y + 1) ||
                   (by_labels && !region_labels_same(g, from.x, from.y, c.goal.x + 1, c.goal.y + 1))))
      return true;
    q.goal_x = c.goal.x;
    q.goal_y = c.goal.y;
    const corvath_status st = corvath_find_path(search, grid, &q);
    expanded += search->expanded;
    last = i;  // the path the search memory holds now (none after "no path")
    if (st == CORVATH_NO_PATH) return true;
    if (st != CORVATH_OK) {
      failed = st;
      return false;
    }
    const double cost = search->cost;
    const bool same = pick != SIZE_MAX && std::abs(cost - best) <= tolerance();
    if (pick == SIZE_MAX || (!same && cost < best) || (same && c.place < candidates.items[pick].place)) {
      pick = i;
      best = same ? std::min(best, cost) : cost;
    }
    return true;
  };
  // A goal worth a search: free, in the start's region, not the cell of
  // one listed before it (which wins a tie) or of the one picked.
  size_t batch[kMostShortestGoals];
  size_t batch_count = 0;
  const auto usable = [&](size_t i) {
    const corvath_point goal = candidates.items[i].goal;
    if (wall_bit(g, goal.x + 1, goal.y + 1) ||
        (by_labels && !region_labels_same(g, from.x, from.y, goal.x + 1, goal.y + 1)))
      return false;
    const NearestCandidate& p = candidates.items[pick];
    if (p.goal.x == goal.x && p.goal.y == goal.y && p.place < candidates.items[i].place) return false;
    for (size_t k = 0; k < batch_count; ++k) {
      const NearestCandidate& b = candidates.items[batch[k]];
      if (b.goal.x == goal.x && b.goal.y == goal.y) {
        if (b.place > candidates.items[i].place) batch[k] = i;
        return false;
      }
    }
    return true;
  };
  // One search toward the batch's goals, cut off at the cheapest path
  // found; the answer becomes the one it picks, if any.
  const auto try_batch = [&] {
    ShortestCell cells[kMostShortestGoals];
    for (size_t k = 0; k < batch_count; ++k)
      cells[k] = ShortestCell{candidates.items[batch[k]].goal.x + 1, candidates.items[batch[k]].goal.y + 1};
    ShortestReachedGoal reached[kMostShortestGoals];
    int reached_count = 0;
    const ShortestStatus st = shortest_nearest_on_grid(
        g, search->shortest, {from.x, from.y, cells, static_cast<int>(batch_count), rule, false, best},
        reached, &reached_count);
    expanded += search->shortest.expanded;
    if (st == ShortestStatus::kNoMemory) {
      failed = CORVATH_NO_MEMORY;
      return false;
    }
    const size_t before = pick;
    for (int r = 0; r < reached_count; ++r) {
      const size_t i = batch[reached[r].goal];
      const double cost = reached[r].length;
      const bool same = std::abs(cost - best) <= tolerance();
      if ((!same && cost < best) || (same && candidates.items[i].place < candidates.items[pick].place)) {
        pick = i;
        best = same ? std::min(best, cost) : cost;
      }
    }
    if (pick == before) return true;
    last = pick;
    if (take_nearest_answer(search, g.width, {from.x, from.y},
                            {candidates.items[pick].goal.x + 1, candidates.items[pick].goal.y + 1},
                            (query->flags & CORVATH_QUERY_CELLS) != 0))
      return true;
    failed = CORVATH_NO_MEMORY;
    return false;
  };
  size_t pending = candidates.count;
  if (goals <= kNearestScanned) {
    // A few goals: the bounds scanned for the least each time, in listed
    // order (the first listed taken on equal bounds), which costs less than
    // ordering them all when only the nearest few are taken. Only the
    // bound is made for every goal (the octile distance, in one tight
    // loop); a goal's candidate record when it first comes to the front.
    if (!pool_array_reserve(search->nearest_bounds, goals)) return CORVATH_NO_MEMORY;
    double* bound = search->nearest_bounds.items;
    const corvath_point* listed = query->goals;
    const int32_t fx = from.x - 1, fy = from.y - 1;
    const double diagonal_step = rule == MoveRule::kFourWay ? 2.0 : kFieldSqrt2;
    for (size_t i = 0; i < goals; ++i) {
      const int32_t dx = std::abs(listed[i].x - fx), dy = std::abs(listed[i].y - fy);
      const int32_t across = std::min(dx, dy);
      bound[i] = (dx + dy - 2 * across) + across * diagonal_step;
    }
    pending = goals;
    candidates.count = goals;
    uint64_t fronted[kNearestScanned / 64] = {};
    for (;;) {
      // The least bound and the next (the least of the others), so that a
      // goal refined and still the least, and the stop after a query, need
      // no scan of their own.
      double least[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
      double next_least[4] = {INFINITY, INFINITY, INFINITY, INFINITY};
      size_t j = 0;
      for (; j + 4 <= pending; j += 4)
        for (size_t k = 0; k < 4; ++k) {
          next_least[k] = std::min(next_least[k], std::max(least[k], bound[j + k]));
          least[k] = std::min(least[k], bound[j + k]);
        }
      for (; j < pending; ++j) {
        next_least[0] = std::min(next_least[0], std::max(least[0], bound[j]));
        least[0] = std::min(least[0], bound[j]);
      }
      const double lowest = std::min(std::min(least[0], least[1]), std::min(least[2], least[3]));
      if (lowest == INFINITY || lowest > best + tolerance()) break;
      double second = INFINITY;
      bool lowest_seen = false;
      for (size_t k = 0; k < 4; ++k) {
        const bool the_lowest = !lowest_seen && least[k] == lowest;
        lowest_seen = lowest_seen || the_lowest;
        second = std::min(second, the_lowest ? next_least[k] : least[k]);
      }
      size_t i = 0;
      while (bound[i] != lowest) ++i;
      NearestCandidate& c = candidates.items[i];
      if ((fronted[i / 64] >> (i % 64) & 1) == 0) {
        fronted[i / 64] |= uint64_t{1} << (i % 64);
        c = {bound[i], static_cast<uint32_t>(i), listed[i], !marks};
      }
      if (!c.refined) {
        refine(c);
        bound[i] = c.bound;
        if (c.bound > second) continue;
      }
      bound[i] = INFINITY;  // taken
      if (pick == SIZE_MAX) {
        if (!try_goal(i)) break;
        if (second > best + tolerance()) break;
        continue;
      }
      // Every goal whose bound is not above the cheapest path known
      // (refined as they come to the front): one search toward the nearest
      // of them, cut off at that path's cost, not a query each.
      batch_count = 0;
      if (usable(i)) batch[batch_count++] = i;
      while (batch_count < kMostShortestGoals) {
        size_t next = SIZE_MAX;
        for (size_t k = 0; k < goals; ++k)
          if (bound[k] <= best + tolerance() && (next == SIZE_MAX || bound[k] < bound[next])) next = k;
        if (next == SIZE_MAX) break;
        NearestCandidate& n = candidates.items[next];
        if ((fronted[next / 64] >> (next % 64) & 1) == 0) {
          fronted[next / 64] |= uint64_t{1} << (next % 64);
          n = {bound[next], static_cast<uint32_t>(next), listed[next], !marks};
        }
        if (!n.refined) {
          refine(n);
          bound[next] = n.bound;
          continue;
        }
        bound[next] = INFINITY;
        if (usable(next)) batch[batch_count++] = next;
      }
      if (batch_count > 0 && !try_batch()) break;
    }
  } else {
    // Many goals: a heap, the least bound (then the first listed) on top;
    // the goals taken lie past its end.
    const auto later = [](const NearestCandidate& a, const NearestCandidate& b) {
      return a.bound != b.bound ? a.bound > b.bound : a.place > b.place;
    };
    NearestCandidate* heap = candidates.items;
    std::make_heap(heap, heap + pending, later);
    while (pending > 0 && heap[0].bound <= best + tolerance()) {
      std::pop_heap(heap, heap + pending, later);
      NearestCandidate& c = heap[pending - 1];
      if (!c.refined) {
        refine(c);
        std::push_heap(heap, heap + pending, later);
        continue;
      }
      if (!try_goal(--pending)) break;
    }
  }
  if (failed != CORVATH_OK) {
    clear_path(search);
    return failed;
  }
  if (pick == SIZE_MAX) {
    clear_path(search);
    return CORVATH_NO_PATH;
  }
  if (pick != last) {
    q.goal_x = candidates[pick].goal.x;
    q.goal_y = candidates[pick].goal.y;
    const corvath_status st = corvath_find_path(search, grid, &q);
    expanded += search->expanded;
    if (st != CORVATH_OK) {
      clear_path(search);
      return st;
    }
  }
  search->expanded = expanded;
  if (goal_index) *goal_index = candidates[pick].place;
  if (start_index) *start_index = 0;
  return CORVATH_OK;
}

// Many starts and one goal, where the single queries take the rule: the
// same from the goal to the starts (the rules are symmetric, and so are
// costs without a cost layer), the path turned round; among starts of
// equal cost, the one listed first.
corvath_status nearest_start_by_single_queries(corvath_search* search, const corvath_grid* grid,
                                               const corvath_nearest_query* query, bool by_labels,
                                               size_t* goal_index, size_t* start_index) {
  corvath_nearest_query back = *query;
  back.starts = query->goals;
  back.start_count = 1;
  back.goals = query->starts;
  back.goal_count = query->start_count;
  corvath_status status = CORVATH_OK;
  if (!take_cells(search, grid, back.starts, 1, &status)) return status;
  size_t start = 0;
  status = nearest_by_single_queries(search, grid, &back, by_labels, &start, nullptr);
  if (status != CORVATH_OK) return status;
  std::reverse(search->points.begin(), search->points.end());
  std::reverse(search->cells.begin(), search->cells.end());
  if (goal_index) *goal_index = 0;
  if (start_index) *start_index = start;
  return CORVATH_OK;
}

}  // namespace

extern "C" {

corvath_field_query corvath_field_query_init(void) {
  corvath_field_query q{};
  q.struct_size = sizeof q;
  q.rule = CORVATH_RULE_PASS_CORNER;
  q.budget = INFINITY;
  q.cost_rule = CORVATH_COST_MEAN;
  return q;
}

corvath_status corvath_distance_field(corvath_search* search, const corvath_grid* grid,
                                      const corvath_field_query* query, float* costs, size_t stride) {
  if (!search) return CORVATH_BAD_ARGUMENT;
  clear_path(search);
  search->field.ready = false;
  if (!grid || !query || query->struct_size < sizeof(corvath_field_query)) return CORVATH_BAD_ARGUMENT;
  if (!query->sources || query->source_count == 0 || !known_rule(raw_option(query->rule)) ||
      !known_cost_rule(raw_option(query->cost_rule)) || std::isnan(query->budget) || query->budget < 0)
    return CORVATH_BAD_ARGUMENT;
  if (costs && stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  corvath_status status = CORVATH_OK;
  if (!take_cells(search, grid, query->sources, query->source_count, &status)) return status;
  const Grid& g = grid->grid;
  if (!field_grow(g, search->field, search->field_cells.items, search->field_cells.count,
                  engine_move_rule(raw_option(query->rule)), engine_cost_rule(raw_option(query->cost_rule)),
                  query->budget))
    return CORVATH_NO_MEMORY;
  search->field_width = grid->width;
  search->field_height = grid->height;
  if (costs) {
    const double* cost = search->field.cost.items;
    for (int32_t y = 0; y < grid->height; ++y) {
      const double* row = cost + int64_t{y + 1} * g.width + 1;
      float* out = costs + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; x < grid->width; ++x) out[x] = static_cast<float>(row[x]);
    }
  }
  return CORVATH_OK;
}

corvath_status corvath_field_cost(const corvath_search* search, int32_t x, int32_t y, double* cost) {
  if (!search || !cost) return CORVATH_BAD_ARGUMENT;
  *cost = INFINITY;
  if (!search->field.ready) return CORVATH_BAD_ARGUMENT;
  if (!inside_field(search, x, y)) return CORVATH_OUT_OF_RANGE;
  *cost = field_cost(search->field, engine_cell(search, x, y));
  return CORVATH_OK;
}

corvath_status corvath_field_reached(corvath_search* search, const corvath_point** cells, size_t* count) {
  if (!search || !cells || !count) return CORVATH_BAD_ARGUMENT;
  *cells = nullptr;
  *count = 0;
  if (!search->field.ready) return CORVATH_BAD_ARGUMENT;
  const PoolArray<uint32_t>& reached = search->field.reached;
  if (search->reached.count != reached.count) {
    if (!pool_array_reserve(search->reached, reached.count)) return CORVATH_NO_MEMORY;
    for (size_t i = 0; i < reached.count; ++i)
      search->reached.items[i] = user_point(search->field, reached.items[i]);
    search->reached.count = reached.count;
  }
  *count = search->reached.count;
  *cells = search->reached.count ? search->reached.items : nullptr;
  return CORVATH_OK;
}

corvath_status corvath_flow_offset(int32_t direction, int32_t* dx, int32_t* dy) {
  if (!dx || !dy) return CORVATH_BAD_ARGUMENT;
  *dx = 0;
  *dy = 0;
  if (direction == CORVATH_FLOW_NONE) return CORVATH_OK;
  if (direction < 0 || direction > 7) return CORVATH_BAD_ARGUMENT;
  *dx = kDirectionDx[direction];
  *dy = kDirectionDy[direction];
  return CORVATH_OK;
}

corvath_status corvath_flow_field(const corvath_search* search, uint8_t* directions, size_t stride) {
  if (!search || !directions || !search->field.ready) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(search->field_width)) return CORVATH_OUT_OF_RANGE;
  for (int32_t y = 0; y < search->field_height; ++y) {
    uint8_t* out = directions + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < search->field_width; ++x)
      out[x] = field_toward(search->field, engine_cell(search, x, y));
  }
  return CORVATH_OK;
}

corvath_status corvath_flow_step(const corvath_search* search, int32_t x, int32_t y, int32_t* direction) {
  if (!search || !direction) return CORVATH_BAD_ARGUMENT;
  *direction = CORVATH_FLOW_NONE;
  if (!search->field.ready) return CORVATH_BAD_ARGUMENT;
  if (!inside_field(search, x, y)) return CORVATH_OUT_OF_RANGE;
  *direction = field_toward(search->field, engine_cell(search, x, y));
  return CORVATH_OK;
}

corvath_status corvath_flow_path(corvath_search* search, int32_t x, int32_t y, uint32_t flags) {
  if (!search) return CORVATH_BAD_ARGUMENT;
  clear_path(search);
  if (!search->field.ready || (flags & ~CORVATH_QUERY_CELLS) != 0) return CORVATH_BAD_ARGUMENT;
  if (!inside_field(search, x, y)) return CORVATH_OUT_OF_RANGE;
  const int64_t cell = engine_cell(search, x, y);
  const double cost = field_cost(search->field, cell);
  if (cost == INFINITY) return CORVATH_NO_PATH;
  if (!store_walk(search, static_cast<uint32_t>(cell), false, (flags & CORVATH_QUERY_CELLS) != 0, cost)) {
    clear_path(search);
    return CORVATH_NO_MEMORY;
  }
  return CORVATH_OK;
}

corvath_nearest_query corvath_nearest_query_init(void) {
  corvath_nearest_query q{};
  q.struct_size = sizeof q;
  q.rule = CORVATH_RULE_PASS_CORNER;
  q.cost_rule = CORVATH_COST_MEAN;
  return q;
}

corvath_status corvath_find_nearest(corvath_search* search, const corvath_grid* grid,
                                    const corvath_nearest_query* query, size_t* goal_index,
                                    size_t* start_index) {
  if (!search || !grid || !query) return CORVATH_BAD_ARGUMENT;
  clear_path(search);
  search->field.ready = false;
  if (query->struct_size < sizeof(corvath_nearest_query)) return CORVATH_BAD_ARGUMENT;
  if (!query->starts || !query->goals || query->start_count == 0 || query->goal_count == 0 ||
      !known_rule(raw_option(query->rule)) || !known_cost_rule(raw_option(query->cost_rule)) ||
      (query->flags & ~CORVATH_QUERY_CELLS) != 0)
    return CORVATH_BAD_ARGUMENT;
  if (query->start_count > UINT32_MAX || query->goal_count > UINT32_MAX) return CORVATH_OUT_OF_RANGE;
  for (const corvath_point* list : {query->starts, query->goals}) {
    const size_t count = list == query->starts ? query->start_count : query->goal_count;
    for (size_t i = 0; i < count; ++i)
      if (!inside_user(grid, list[i].x, list[i].y)) return CORVATH_OUT_OF_RANGE;
  }
  const Grid& g = grid->grid;
  const int32_t rule = raw_option(query->rule);
  corvath_status status = CORVATH_OK;
  // Starts first, then the goals that some start's region holds (the
  // labels join cells by straight steps, as every rule but the free
  // diagonal one does).
  if (!take_cells(search, grid, query->starts, query->start_count, &status)) return status;
  const size_t starts = search->field_cells.count;
  const FieldCell first = search->field_cells.items[0];
  const bool by_single_queries = query->start_count == 1 && !wall_bit(g, first.x, first.y) &&
                                 !grid_has_costs(g) &&
                                 (rule == CORVATH_RULE_PASS_CORNER || rule == CORVATH_RULE_NO_CORNER_CUT);
  if (by_single_queries && query->goal_count == 1)
    return nearest_by_single_queries(search, grid, query, false, goal_index, start_index);
  const bool by_labels = rule != CORVATH_RULE_FREE_DIAGONAL && region_labels_current(g, RegionQuery::Search);
  if (by_single_queries)
    return nearest_by_single_queries(search, grid, query, by_labels, goal_index, start_index);
  const corvath_point goal = query->goals[0];
  if (query->goal_count == 1 && !wall_bit(g, goal.x + 1, goal.y + 1) && !grid_has_costs(g) &&
      (rule == CORVATH_RULE_PASS_CORNER || rule == CORVATH_RULE_NO_CORNER_CUT))
    return nearest_start_by_single_queries(search, grid, query, by_labels, goal_index, start_index);
  search->field_places.count = 0;
  for (size_t i = 0; i < query->goal_count; ++i) {
    const FieldCell goal{query->goals[i].x + 1, query->goals[i].y + 1};
    if (wall_bit(g, goal.x, goal.y)) continue;
    bool kept = !by_labels;
    for (size_t j = 0; j < starts && !kept; ++j) {
      const FieldCell s = search->field_cells.items[j];
      kept = !wall_bit(g, s.x, s.y) && region_labels_same(g, s.x, s.y, goal.x, goal.y);
    }
    if (!kept) continue;
    if (!pool_array_push(search->field_cells, goal) ||
        !pool_array_push(search->field_places, static_cast<uint32_t>(i)))
      return CORVATH_NO_MEMORY;
  }
  const size_t goals = search->field_cells.count - starts;
  if (goals == 0) return CORVATH_NO_PATH;
  NearestAnswer answer;
  const NearestStatus found =
      nearest_goal_search(g, search->field, search->nearest, search->field_cells.items, starts,
                          search->field_cells.items + starts, goals, engine_move_rule(rule),
                          engine_cost_rule(raw_option(query->cost_rule)), answer);
  search->expanded = search->nearest.expanded;
  search->field.ready = false;
  if (found == NearestStatus::kNoMemory) return CORVATH_NO_MEMORY;
  if (found == NearestStatus::kNoPath) return CORVATH_NO_PATH;
  if (!store_walk(search, answer.goal_cell, true, (query->flags & CORVATH_QUERY_CELLS) != 0, answer.cost)) {
    clear_path(search);
    return CORVATH_NO_MEMORY;
  }
  if (goal_index) *goal_index = search->field_places.items[answer.goal_index];
  if (start_index) {
    const corvath_point start = user_point(search->field, answer.start_cell);
    size_t place = 0;
    while (query->starts[place].x != start.x || query->starts[place].y != start.y) ++place;
    *start_index = place;
  }
  return CORVATH_OK;
}

}  // extern "C"
