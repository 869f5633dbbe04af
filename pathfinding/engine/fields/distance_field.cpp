#include "pathfinding/engine/fields/distance_field.h"

#include <algorithm>
#include <cmath>

#include "pathfinding/engine/grid/cell_costs.h"

namespace {

constexpr double kUnreached = __builtin_inf();

void clear_lists(FieldMemory& m) {
  m.touched.count = 0;
  m.reached.count = 0;
  for (PoolArray<uint32_t>& b : m.buckets) b.count = 0;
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

// Ends a field: tentative costs left in the buckets go back to +infinity
// and, when `keep`, settled ones lose their mark (else they go too). After
// it the only finite costs are those of the cells listed in `reached`.
void finish(FieldMemory& m, bool keep) {
  double* cost = m.cost.items;
  for (PoolArray<uint32_t>& b : m.buckets) {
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
  size_t pending = 0;
  for (size_t i = 0; i < count; ++i) {
    if (wall_bit(grid, sources[i].x, sources[i].y)) continue;
    const uint32_t cell = static_cast<uint32_t>(int64_t{sources[i].y} * grid.width + sources[i].x);
    if (cost[cell] == 0) continue;
    if (!pool_array_push(m.buckets[0], cell)) return fail(m);
    cost[cell] = 0;
    toward[cell] = kNoDirection;
    ++pending;
  }
  int64_t offset[8] = {};
  direction_offsets(grid.width, offset);
  const LegalTable& legal = kLegalTables[static_cast<size_t>(rule)];
  for (uint64_t k = 0; pending > 0 && static_cast<double>(k) <= budget; ++k) {
    PoolArray<uint32_t>& bucket = m.buckets[k % kFieldBuckets];
    PoolArray<uint32_t>& next_bucket = m.buckets[(k + 1) % kFieldBuckets];
    PoolArray<uint32_t>& after_next = m.buckets[(k + 2) % kFieldBuckets];
    const double next_limit = static_cast<double>(k + 2);
    // Steps cost at least 1 and at most kFieldLongestStep, so every push
    // below goes to one of the next two buckets.
    for (size_t j = 0; j < bucket.count; ++j) {
      const uint32_t cell = bucket.items[j];
      const double here = cost[cell];
      if (std::signbit(here)) continue;
      if (here > budget) {
        cost[cell] = kUnreached;
        continue;
      }
      // Room first: a cell marked settled is always on the reached list.
      if (!pool_array_push(m.reached, cell) || !pool_array_reserve(next_bucket, next_bucket.count + 8) ||
          !pool_array_reserve(after_next, after_next.count + 8)) {
        if (m.reached.count > 0 && m.reached.items[m.reached.count - 1] == cell) --m.reached.count;
        return fail(m);
      }
      cost[cell] = -here;
      // Without branches on the comparisons, which no predictor guesses:
      // every legal neighbour is written, and pushed only when cheaper.
      uint32_t* near_items = next_bucket.items;
      uint32_t* far_items = after_next.items;
      size_t near_count = next_bucket.count, far_count = after_next.count;
      for (uint32_t moves = legal[field_walls_around(grid, cell)]; moves != 0; moves &= moves - 1) {
        const uint32_t d = static_cast<uint32_t>(__builtin_ctz(moves));
        const uint32_t next = static_cast<uint32_t>(cell + offset[d]);
        const double through = here + field_step_cost(is_diagonal(d));
        const double old = cost[next];
        const uint32_t cheaper = through < old ? 1u : 0u;
        const uint8_t was = toward[next];
        cost[next] = cheaper ? through : old;
        toward[next] = static_cast<uint8_t>(was ^ ((was ^ opposite(d)) & (0u - cheaper)));
        const bool near = through < next_limit;
        near_items[near_count] = next;
        far_items[far_count] = next;
        near_count += cheaper & near;
        far_count += cheaper & !near;
      }
      pending += near_count - next_bucket.count + far_count - after_next.count;
      next_bucket.count = near_count;
      after_next.count = far_count;
    }
    pending -= bucket.count;
    bucket.count = 0;
  }
  finish(m, true);
  return true;
}

void field_memory_free(FieldMemory& m) {
  pool_array_free(m.cost);
  pool_array_free(m.toward);
  pool_array_free(m.touched);
  pool_array_free(m.reached);
  pool_array_free(m.heap);
  for (PoolArray<uint32_t>& b : m.buckets) pool_array_free(b);
  m = FieldMemory{};
}
