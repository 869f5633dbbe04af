/*
 * Runs one A* search from a set of starts at once to the goal that is cheapest to reach from one
 * of them. Free goals are sorted for lookup, the starts seed a binary heap at cost 0, and cells
 * are settled in order of cost plus estimate until nothing left can tie with the best goal. Costs
 * and directions live in the caller's FieldMemory, whose touched list lets the next reset undo
 * them. The directions point back toward the starts, so following them from the chosen goal tells
 * which start it belongs to.
 */
#include "pathfinding/engine/fields/nearest_goal.h"

#include <algorithm>
#include <cmath>

#include "pathfinding/engine/grid/cell_costs.h"

namespace {

constexpr double kUnreached = __builtin_inf();
constexpr size_t kGoalsEstimatedOneByOne = 16;

// Reversed on purpose: the standard heap keeps its largest entry on top, so this puts the least f
// there.
bool later_entry(const NearestEntry& a, const NearestEntry& b) { return a.f > b.f; }

bool goal_before(const NearestGoal& a, const NearestGoal& b) {
  return a.cell != b.cell ? a.cell < b.cell : a.index < b.index;
}

// Lower bound on the cost from a cell to the nearest goal, as A* needs. The count includes walled
// goals, while the box covers free ones only.
struct Estimate {
  MoveRule rule;
  double least;  // the least cell cost
  const FieldCell* goals;
  size_t count;
  int32_t min_x, min_y, max_x, max_y;  // the goals' bounding box

  // With many goals the distance to their box stands in for the minimum over them, so the work per
  // push stays constant. For a box of x 10..20 and y 5..8, cell (7, 10) has dx 3 and dy 2: with
  // diagonals that is 1 + 2 * sqrt 2, about 3.83, times the least cell cost.
  double at(int32_t x, int32_t y) const {
    if (count > kGoalsEstimatedOneByOne) {
      const int32_t dx = x < min_x ? min_x - x : (x > max_x ? x - max_x : 0);
      const int32_t dy = y < min_y ? min_y - y : (y > max_y ? y - max_y : 0);
      return least * field_estimate(rule, dx, dy);
    }
    double best = kUnreached;
    // A walled goal still counts here; it can only lower the minimum, which keeps the bound valid.
    for (size_t i = 0; i < count; ++i)
      best = std::min(best, field_estimate(rule, x - goals[i].x, y - goals[i].y));
    return least * best;
  }
};

// The listed-first goal at `cell`, if it is one.
const NearestGoal* goal_at(const NearestMemory& m, uint32_t cell) {
  const NearestGoal* begin = m.goals.items;
  const NearestGoal* end = begin + m.goals.count;
  // Index 0 sorts before any other index of the same cell, so the search lands on the first of
  // duplicate goals. The list must already be sorted by goal_before.
  const NearestGoal* it = std::lower_bound(begin, end, NearestGoal{cell, 0}, goal_before);
  return it != end && it->cell == cell ? it : nullptr;
}

}  // namespace

// The answer is written only on kFound. A return for lack of memory may leave settled marks in the
// costs; the reset at the next search clears them through the touched list.
NearestStatus nearest_goal_search(const Grid& grid, FieldMemory& field, NearestMemory& m,
                                  const FieldCell* starts, size_t start_count, const FieldCell* goals,
                                  size_t goal_count, MoveRule rule, CostRule cost_rule,
                                  NearestAnswer& answer) {
  m.expanded = 0;
  m.open.count = 0;
  m.goals.count = 0;
  if (!field_memory_reset(field, grid)) return NearestStatus::kNoMemory;
  const bool with_costs = grid_has_costs(grid);
  Estimate estimate{
      rule,     with_costs ? grid_least_cost(grid) : 1.0, goals, goal_count, INT32_MAX, INT32_MAX, INT32_MIN,
      INT32_MIN};
  for (size_t i = 0; i < goal_count; ++i) {
    const FieldCell g = goals[i];
    if (wall_bit(grid, g.x, g.y)) continue;
    if (!pool_array_push(m.goals, NearestGoal{static_cast<uint32_t>(int64_t{g.y} * grid.width + g.x),
                                              static_cast<uint32_t>(i)}))
      return NearestStatus::kNoMemory;
    estimate.min_x = std::min(estimate.min_x, g.x);
    estimate.min_y = std::min(estimate.min_y, g.y);
    estimate.max_x = std::max(estimate.max_x, g.x);
    estimate.max_y = std::max(estimate.max_y, g.y);
  }
  if (m.goals.count == 0) return NearestStatus::kNoPath;
  std::sort(m.goals.items, m.goals.items + m.goals.count, goal_before);

  double* cost = field.cost.items;
  uint8_t* toward = field.toward.items;
  const auto push = [&](uint32_t cell, double g) {
    const int32_t x = static_cast<int32_t>(cell % static_cast<uint32_t>(grid.width));
    const int32_t y = static_cast<int32_t>(cell / static_cast<uint32_t>(grid.width));
    if (!pool_array_push(m.open, NearestEntry{g + estimate.at(x, y), cell})) return false;
    std::push_heap(m.open.items, m.open.items + m.open.count, later_entry);
    return true;
  };
  for (size_t i = 0; i < start_count; ++i) {
    const FieldCell s = starts[i];
    if (wall_bit(grid, s.x, s.y)) continue;
    const uint32_t cell = static_cast<uint32_t>(int64_t{s.y} * grid.width + s.x);
    // A start given twice is seeded once.
    if (cost[cell] == 0) continue;
    // Listed as touched before its cost is written, so a failed push cannot leave a finite cost
    // that the next reset would miss.
    if (!pool_array_push(field.touched, cell) || !push(cell, 0)) return NearestStatus::kNoMemory;
    cost[cell] = 0;
    toward[cell] = kNoDirection;
  }

  int64_t offset[8] = {};
  for (uint32_t d = 0; d < 8; ++d)
    offset[d] = kDirectionDy[d] * static_cast<int64_t>(grid.width) + kDirectionDx[d];
  const LegalTable& legal = kLegalTables[static_cast<size_t>(rule)];
  const NearestGoal* best = nullptr;
  double best_cost = kUnreached;
  while (m.open.count > 0) {
    std::pop_heap(m.open.items, m.open.items + m.open.count, later_entry);
    const NearestEntry top = m.open.items[--m.open.count];
    // The slack absorbs rounding in sums of sqrt 2 steps, so equal-cost goals are not cut off: at
    // a best cost of 1000 it is 1e-6, and below 1 it stays 1e-9.
    if (best && top.f > best_cost + 1e-9 * std::max(1.0, best_cost)) break;
    const double here = cost[top.cell];
    // A cell pushed again at a lower cost leaves its older entry in the heap, dropped here once
    // the cell is settled. The sign bit is tested, not "less than 0", because a settled start
    // holds -0.0.
    if (std::signbit(here)) continue;
    cost[top.cell] = -here;
    ++m.expanded;
    if (const NearestGoal* goal = goal_at(m, top.cell)) {
      // A goal's estimate is 0, so every goal taken after the first costs
      // as much, up to rounding.
      if (!best) best_cost = here;
      if (!best || goal->index < best->index) best = goal;
      continue;
    }
    // After the first goal, cells of the same f are still expanded: a goal
    // of that cost listed before it may lie behind them.
    for (uint32_t moves = legal[field_walls_around(grid, top.cell)]; moves != 0; moves &= moves - 1) {
      const uint32_t d = static_cast<uint32_t>(__builtin_ctz(moves));
      const uint32_t next = static_cast<uint32_t>(top.cell + offset[d]);
      // Priced from the settled cell into the neighbour, the way the path is walked from start to
      // goal; a field grown from its sources prices the other way.
      const double through =
          here + (with_costs ? cost_of_step(
                                   grid, static_cast<int32_t>(top.cell % static_cast<uint32_t>(grid.width)),
                                   static_cast<int32_t>(top.cell / static_cast<uint32_t>(grid.width)),
                                   static_cast<int32_t>(next % static_cast<uint32_t>(grid.width)),
                                   static_cast<int32_t>(next / static_cast<uint32_t>(grid.width)), cost_rule)
                             : field_step_cost(is_diagonal(d)));
      // Also rejects settled neighbours, whose negated cost lies below any new one.
      if (!(through < cost[next])) continue;
      // Only the first cost a cell gets lists it, so later improvements add no duplicates.
      if (cost[next] == kUnreached && !pool_array_push(field.touched, next)) return NearestStatus::kNoMemory;
      if (!push(next, through)) return NearestStatus::kNoMemory;
      cost[next] = through;
      toward[next] = opposite(d);
    }
  }
  // Settled costs lose their mark, so that field_toward() walks the path back.
  for (const uint32_t cell : field.touched)
    if (std::signbit(cost[cell])) cost[cell] = -cost[cell];
  m.open.count = 0;
  if (!best) return NearestStatus::kNoPath;
  answer.goal_cell = best->cell;
  answer.goal_index = best->index;
  answer.cost = cost[best->cell];
  // Ends at a seeded start, the only cells with kNoDirection. When the goal is itself a start, no
  // step is taken and both cells are the same.
  uint32_t cell = best->cell;
  while (toward[cell] != kNoDirection) cell = static_cast<uint32_t>(cell + offset[toward[cell]]);
  answer.start_cell = cell;
  return NearestStatus::kFound;
}

void nearest_memory_free(NearestMemory& m) {
  pool_array_free(m.open);
  pool_array_free(m.goals);
  m = NearestMemory{};
}
