#include "pathfinding/engine/fields/distance_field.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pathfinding/engine/grid/cell_costs.h"

namespace {

constexpr double kUnreached = __builtin_inf();

void clear_lists(FieldMemory& m) {
  m.touched.count = 0;
  m.reached.count = 0;
  m.straight.count = 0;
  m.diagonal.count = 0;
  m.heap.count = 0;
}

// Offsets of the eight directions in cells of an area `width` wide.
void direction_offsets(int64_t width, int64_t* offset) {
  for (uint32_t d = 0; d < 8; ++d) offset[d] = kDirectionDy[d] * width + kDirectionDx[d];
}

bool later(const FieldEntry& a, const FieldEntry& b) { return a.cost > b.cost; }

bool heap_push(PoolArray<FieldEntry>& heap, FieldEntry e) {
  if (!pool_array_push(heap, e)) return false;
  std::push_heap(heap.items, heap.items + heap.count, later);
  return true;
}

// Dijkstra's on a binary heap, for a grid with costs: each step from a
// neighbour into the settled cell priced as walked toward the source.
bool grow_with_costs(const Grid& grid, FieldMemory& m, MoveRule rule, CostRule cost_rule, double budget) {
  double* cost = m.cost.items;
  uint8_t* toward = m.toward.items;
  int64_t offset[8] = {};
  direction_offsets(grid.width, offset);
  const LegalTable& legal = kLegalTables[static_cast<size_t>(rule)];
  const uint32_t w = static_cast<uint32_t>(grid.width);
  while (m.heap.count > 0) {
    std::pop_heap(m.heap.items, m.heap.items + m.heap.count, later);
    const FieldEntry top = m.heap.items[--m.heap.count];
    const double here = cost[top.cell];
    if (std::signbit(here) || top.cost != here) continue;
    if (here > budget) {
      // Not settled: the heap's other entries cost more still.
      cost[top.cell] = kUnreached;
      break;
    }
    if (!pool_array_push(m.reached, top.cell)) {
      if (!heap_push(m.heap, top)) cost[top.cell] = kUnreached;
      return false;
    }
    cost[top.cell] = -here;
    const int32_t x = static_cast<int32_t>(top.cell % w), y = static_cast<int32_t>(top.cell / w);
    for (uint32_t moves = legal[field_walls_around(grid, top.cell)]; moves != 0; moves &= moves - 1) {
      const uint32_t d = static_cast<uint32_t>(__builtin_ctz(moves));
      const uint32_t next = static_cast<uint32_t>(top.cell + offset[d]);
      const double through =
          here + cost_of_step(grid, x + kDirectionDx[d], y + kDirectionDy[d], x, y, cost_rule);
      if (!(through < cost[next])) continue;
      if (!heap_push(m.heap, FieldEntry{through, next})) return false;
      cost[next] = through;
      toward[next] = opposite(d);
    }
  }
  return true;
}

// Ends a field: tentative costs left in the queues go back to +infinity
// and, when `keep`, settled ones lose their mark (else they go too). After
// it the only finite costs are those of the cells listed in `reached`.
void finish(FieldMemory& m, bool keep) {
  double* cost = m.cost.items;
  for (PoolArray<uint32_t>* queue : {&m.straight, &m.diagonal}) {
    PoolArray<uint32_t>& b = *queue;
    for (const uint32_t cell : b)
      if (!std::signbit(cost[cell])) cost[cell] = kUnreached;
    b.count = 0;
  }
  for (const FieldEntry& e : m.heap)
    if (!std::signbit(cost[e.cell])) cost[e.cell] = kUnreached;
  m.heap.count = 0;
  for (const uint32_t cell : m.reached) cost[cell] = keep ? -cost[cell] : kUnreached;
  if (!keep) m.reached.count = 0;
  m.ready = keep;
}

// Room for four more entries in a full queue whose first `head` are
// taken: the taken ones are dropped first when they are half of it or more, so that a queue holds
// about the cells pending, not every entry it ever had.
bool queue_make_room(PoolArray<uint32_t>& queue, size_t& head) {
  if (head > 0 && head >= queue.count / 2) {
    std::copy(queue.items + head, queue.items + queue.count, queue.items);
    queue.count -= head;
    head = 0;
    if (queue.count + 4 <= queue.capacity) return true;
  }
  return pool_array_reserve(queue, queue.count + 4);
}

// Dijkstra's for the two step costs of a grid without costs, with no heap
// and no buckets: the cells taken in order of cost push their straight
// successors, at cost + 1, onto one first-in first-out queue and their
// diagonal ones, at cost + sqrt 2, onto another, so each queue stays in
// order of cost and the next cell is the cheaper of the two heads (the
// straight one on a tie). A cell is pushed at most once on each queue (a
// later push onto the same queue never costs less), and its entry on one
// queue is void once the other lowered it: then its direction is of the
// other kind. Sources start on the straight queue (kNoDirection is even).
// So the kind alone tells a live entry, and no settled mark is needed: a
// settled cell keeps its cost, which no later step undercuts.
// The four-way rule (kDiagonals false) is a plain breadth-first search on
// the straight queue alone.
template <bool kDiagonals>
bool grow_unit_costs(const Grid& grid, FieldMemory& m, MoveRule rule, double budget) {
  double* cost = m.cost.items;
  uint8_t* toward = m.toward.items;
  int64_t offset[8] = {};
  direction_offsets(grid.width, offset);
  const uint8_t* legal = kLegalTables[static_cast<size_t>(rule)].data();
  PoolArray<uint32_t>& straight = m.straight;
  PoolArray<uint32_t>& diagonal = m.diagonal;
  size_t straight_head = 0, diagonal_head = 0;
  // An empty queue's head reads cell 0, a corner of the walled ring, whose
  // cost stays +infinity.
  const uint32_t kNone = 0;
  for (;;) {
    const bool any_straight = straight_head < straight.count, any_diagonal = diagonal_head < diagonal.count;
    if (!any_straight && !any_diagonal) break;
    const uint32_t a = any_straight ? straight.items[straight_head] : kNone;
    const uint32_t b = any_diagonal ? diagonal.items[diagonal_head] : kNone;
    // A void or settled head shows a cost below its entry's, so it may come
    // off early, which only drops it sooner; a live head still comes off in
    // order of cost.
    const bool take_straight = any_straight && cost[a] <= cost[b];
    const uint32_t cell = take_straight ? a : b;
    const double here = cost[cell];
    const bool live = is_diagonal(toward[cell]) != take_straight;
    if (!live) {
      straight_head += take_straight ? 1 : 0;
      diagonal_head += take_straight ? 0 : 1;
      continue;
    }
    if (here > budget) break;  // every pending cell costs as much or more
    // Room first: a cell marked settled is always on the reached list.
    if ((straight.count + 4 > straight.capacity && !queue_make_room(straight, straight_head)) ||
        (diagonal.count + 4 > diagonal.capacity && !queue_make_room(diagonal, diagonal_head)) ||
        !pool_array_push(m.reached, cell))
      return false;
    straight_head += take_straight ? 1 : 0;
    diagonal_head += take_straight ? 0 : 1;
    // The comparisons first, without a branch each (no predictor guesses
    // them); then only the neighbours that get cheaper, few on a wave
    // front, are written. A neighbour the rule forbids is masked out; a
    // settled one costs at most `here`, so it never compares above.
    const double through[2] = {here + 1.0, here + kFieldSqrt2};
    uint32_t cheaper = 0;
    for (uint32_t d = 0; d < 8; d += kDiagonals ? 1 : 2)
      cheaper |= (through[d & 1] < cost[cell + offset[d]] ? 1u : 0u) << d;
    cheaper &= legal[field_walls_around(grid, cell)];
    uint32_t* straight_tail = straight.items + straight.count;
    uint32_t* diagonal_tail = diagonal.items + diagonal.count;
    for (; cheaper != 0; cheaper &= cheaper - 1) {
      const uint32_t d = static_cast<uint32_t>(__builtin_ctz(cheaper));
      const uint32_t next = static_cast<uint32_t>(cell + offset[d]);
      cost[next] = through[d & 1];
      toward[next] = opposite(d);
      *straight_tail = next;
      *diagonal_tail = next;
      straight_tail += ~d & 1;
      diagonal_tail += d & 1;
    }
    straight.count = static_cast<size_t>(straight_tail - straight.items);
    diagonal.count = static_cast<size_t>(diagonal_tail - diagonal.items);
  }
  return true;
}

bool fail(FieldMemory& m) {
  finish(m, false);
  return false;
}

}  // namespace

bool field_memory_reset(FieldMemory& m, const Grid& grid) {
  m.ready = false;
  const int64_t cells = grid_cells(grid);
  if (m.cells != cells || m.width != grid.width) {
    m.cells = 0;
    clear_lists(m);
    if (!pool_array_reserve_exact(m.cost, static_cast<size_t>(cells)) ||
        !pool_array_reserve_exact(m.toward, static_cast<size_t>(cells)))
      return false;
    for (int64_t i = 0; i < cells; ++i) m.cost.items[i] = kUnreached;
    m.cells = cells;
    m.width = grid.width;
    return true;
  }
  for (const uint32_t cell : m.touched) m.cost.items[cell] = kUnreached;
  for (const uint32_t cell : m.reached) m.cost.items[cell] = kUnreached;
  clear_lists(m);
  return true;
}

bool field_grow(const Grid& grid, FieldMemory& m, const FieldCell* sources, size_t count, MoveRule rule,
                CostRule cost_rule, double budget) {
  if (!field_memory_reset(m, grid)) return false;
  if (grid_has_costs(grid)) {
    for (size_t i = 0; i < count; ++i) {
      if (wall_bit(grid, sources[i].x, sources[i].y)) continue;
      const uint32_t cell = static_cast<uint32_t>(int64_t{sources[i].y} * grid.width + sources[i].x);
      if (m.cost.items[cell] == 0) continue;
      if (!heap_push(m.heap, FieldEntry{0, cell})) return fail(m);
      m.cost.items[cell] = 0;
      m.toward.items[cell] = kNoDirection;
    }
    if (!grow_with_costs(grid, m, rule, cost_rule, budget)) return fail(m);
    finish(m, true);
    return true;
  }
  double* cost = m.cost.items;
  uint8_t* toward = m.toward.items;
  for (size_t i = 0; i < count; ++i) {
    if (wall_bit(grid, sources[i].x, sources[i].y)) continue;
    const uint32_t cell = static_cast<uint32_t>(int64_t{sources[i].y} * grid.width + sources[i].x);
    if (cost[cell] == 0) continue;
    if (!pool_array_push(m.straight, cell)) return fail(m);
    cost[cell] = 0;
    toward[cell] = kNoDirection;
  }
  if (!(rule == MoveRule::kFourWay ? grow_unit_costs<false>(grid, m, rule, budget)
                                   : grow_unit_costs<true>(grid, m, rule, budget)))
    return fail(m);
  // A budget left cells pending, each of a cost above it: they go back to
  // +infinity; the settled ones (at most the budget) keep theirs.
  for (PoolArray<uint32_t>* queue : {&m.straight, &m.diagonal}) {
    for (const uint32_t cell : *queue)
      if (cost[cell] > budget) cost[cell] = kUnreached;
    queue->count = 0;
  }
  m.ready = true;
  return true;
}

void field_memory_free(FieldMemory& m) {
  pool_array_free(m.cost);
  pool_array_free(m.toward);
  pool_array_free(m.touched);
  pool_array_free(m.reached);
  pool_array_free(m.heap);
  pool_array_free(m.straight);
  pool_array_free(m.diagonal);
  m = FieldMemory{};
}
