#include "pathfinding/engine/costs/cost_search.h"

#include "pathfinding/engine/costs/cost_landmarks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pathfinding/engine/grid/cell_costs.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/huge_pages.h"
#include "pathfinding/engine/grid/populate_pages.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace {

constexpr double kDiagonal = M_SQRT2;
constexpr uint32_t kClosed = 8;
constexpr uint32_t kStepBits = 7;

// The eight steps, straight ones first; bit d of a neighbourhood mask is
// the cell one step d away.
constexpr int32_t kStepX[8] = {1, -1, 0, 0, 1, -1, 1, -1};
constexpr int32_t kStepY[8] = {0, 0, 1, -1, 1, 1, -1, -1};
constexpr double kStepLength[8] = {1, 1, 1, 1, kDiagonal, kDiagonal, kDiagonal, kDiagonal};
// Halving is exact, so (a + b) x (length / 2) is length x ((a + b) / 2) to
// the last bit.
constexpr double kHalfStepLength[8] = {0.5,           0.5,           0.5,           0.5,
                                       kDiagonal / 2, kDiagonal / 2, kDiagonal / 2, kDiagonal / 2};
enum : uint32_t { kEast = 1, kWest = 2, kSouth = 4, kNorth = 8 };
// The two straight neighbours beside each diagonal step (4 to 7).
constexpr uint32_t kSides[8] = {0, 0, 0, 0, kEast | kSouth, kWest | kSouth, kEast | kNorth, kWest | kNorth};

// The open list (shortest_queue.h) orders entries by f, then by the
// estimate (the smaller first, towards the goal).
//
// Without costs f is kept in fixed point, 2^32 units per unit of length
// (rounded down; f stays below 2^17), in buckets 2^-5 wide. Entries whose f
// differ by less than 2^-32 may leave out of order, so an answer is within
// 2^-32 of the shortest.
//
// With costs f may be as large as costs make it, so the key is the bit
// pattern of 1 + f, which orders as the value does for any f >= 0: the
// order is exact to a unit in the last place of f, whatever the costs. A
// bucket then spans 2^-15 of f's magnitude (a 32nd of a unit of cost where
// f is about 1000, a 32nd of a cell's cost where f is a path of 1000 such
// cells), about 2^15 buckets per doubling of f; entries past the list's
// window wait in its overflow, so that large costs cannot make the bucket
// heads grow.
constexpr double kFixedUnit = 0x1.0p32;
constexpr int kFixedBucketShift = 27;
constexpr int kValueBucketShift = 37;

template <bool kCosts>
ShortestHeapEntry queue_entry(double f, double h, uint32_t cell) {
  const float h_rank = static_cast<float>(h);
  uint32_t h_bits;
  std::memcpy(&h_bits, &h_rank, sizeof h_bits);  // a float >= 0 orders as its bits
  uint64_t key;
  if constexpr (kCosts) {
    const double shifted = 1.0 + f;
    std::memcpy(&key, &shifted, sizeof key);
  } else {
    key = static_cast<uint64_t>(f * kFixedUnit);
  }
  return ShortestHeapEntry{key, (uint64_t{h_bits} << 32) | cell};
}

template <bool kCosts>
bool push_entry(ShortestQueue& open, const ShortestHeapEntry& e) {
  constexpr int kShift = kCosts ? kValueBucketShift : kFixedBucketShift;
  return shortest_queue_push<false, kShift>(open, e);
}

uint32_t entry_cell(const ShortestHeapEntry& e) { return static_cast<uint32_t>(e.order); }

// A node record per cell, mapped in at once when it grows: left to the
// search, a thread's first queries would read each page as the zero page
// and swap it at the first write, each swap flushing every thread's TLB.
bool reserve_nodes(CostMemory& m, const Grid& grid) {
  const size_t cells = static_cast<size_t>(grid_cells(grid));
  if (m.nodes.capacity >= cells) return true;
  if (!pool_array_reserve_exact(m.nodes, cells)) return false;
  const size_t bytes = cells * sizeof(CostNode);
  advise_huge_pages(m.nodes.items, bytes);
  if (bytes <= kMostPopulatedBytes) populate_pages(m.nodes.items, bytes);
  return true;
}

// A fresh stamp; every record is cleared when the stamps wrap.
uint32_t next_stamp(CostMemory& m) {
  if (++m.stamp >= (1u << 28)) {
    std::fill_n(m.nodes.items, m.nodes.capacity, CostNode{});
    m.stamp = 1;
  }
  return m.stamp << 4;
}

// The steps a move rule allows from a cell, by the walls of its 3 x 3
// neighbourhood: nine bits, the row above in bits 6-8, its own row in 3-5
// and the row below in 0-2, each row west to east from its high bit.
constexpr uint32_t neighbourhood_steps(MoveRule rule, uint32_t walls) {
  const uint32_t up = walls >> 6 & 7, row = walls >> 3 & 7, down = walls & 7;
  const uint32_t wall_at[8] = {row & 1,  row >> 2 & 1, down >> 1 & 1, up >> 1 & 1,
                               down & 1, down >> 2,    up & 1,        up >> 2};
  uint32_t free = 0;
  for (int d = 0; d < 8; ++d) free |= (wall_at[d] ^ 1) << d;
  uint32_t steps = free & 0x0fu;
  if (rule == MoveRule::kFourWay) return steps;
  for (int d = 4; d < 8; ++d) {
    if (!(free >> d & 1)) continue;
    const uint32_t sides = free & kSides[d];
    const bool ok = rule == MoveRule::kFreeDiagonal  ? true
                    : rule == MoveRule::kNoCornerCut ? sides == kSides[d]
                                                     : sides != 0;
    if (ok) steps |= 1u << d;
  }
  return steps;
}

struct StepTable {
  uint8_t steps[512];
};

constexpr StepTable step_table(MoveRule rule) {
  StepTable t{};
  for (uint32_t walls = 0; walls < 512; ++walls)
    t.steps[walls] = static_cast<uint8_t>(neighbourhood_steps(rule, walls));
  return t;
}

template <MoveRule kRule>
constexpr StepTable kStepTable = step_table(kRule);

// Walls of x - 1, x and x + 1 on line y, west in bit 2. The two bytes read
// stay inside the map: x is inside the border, and a guard follows the
// last line.
inline uint32_t wall_triple(const uint8_t* line, uint32_t byte, uint32_t shift) {
  return ((uint32_t{line[byte]} << 8 | line[byte + 1]) >> shift) & 7;
}

// Free neighbours of (x, y), inside the border, that a step may reach under
// the rule, as a mask of the steps of kStepX/kStepY: one table read for the
// walls of the three lines around it.
template <MoveRule kRule>
uint32_t open_steps(const Grid& grid, int32_t x, int32_t y) {
  const int64_t stride = grid.row_stride;
  const uint8_t* line = grid.wall_rows + static_cast<int64_t>(y) * stride;
  const uint32_t byte = static_cast<uint32_t>(x - 1) >> 3;
  const uint32_t shift = 13 - (static_cast<uint32_t>(x - 1) & 7);
  const uint32_t walls = wall_triple(line - stride, byte, shift) << 6 | wall_triple(line, byte, shift) << 3 |
                         wall_triple(line + stride, byte, shift);
  return kStepTable<kRule>.steps[walls];
}

// x and y of a cell index by one multiplication: with m = floor(2^64 /
// width) + 1 (2^64 / width for a power of two), (cell x m) >> 64 is the
// quotient for every cell of an area (cell x width < 2^64).
struct CellDivider {
  uint64_t m;
  uint32_t width;
};

CellDivider cell_divider(int32_t width) {
  const uint32_t w = static_cast<uint32_t>(width);
  return CellDivider{~uint64_t{0} / w + 1, w};
}

inline uint32_t cell_row(const CellDivider& d, uint32_t cell) {
  return static_cast<uint32_t>((static_cast<unsigned __int128>(cell) * d.m) >> 64);
}

// What the search knows of the cost still to go: least cost x the octile
// (or Manhattan) distance, sharpened by landmark distances when there are
// any. A flood (no goal) has no estimate.
//
// Each landmark bounds by its packed distances (cost_landmarks.h): with u
// at the goal and v here, d(L, goal) - d(L, here) >= (u - v - 1.01) x
// quantum, and under the mean rule (costs the same both ways) d(here,
// goal) >= (v - u - 1.01) x quantum as well; the estimate takes the largest
// difference, once, in integers. Under the enter rule with four-way steps
// the second bound holds in a form of its own: a path's cost and its
// reverse's differ by the costs of its ends (each crosses the same cells,
// one step each, and leaves out the other end), so d(here, goal) =
// d(goal, here) + cost(goal) - cost(here) >= (v - u - 1.01) x quantum +
// cost(goal) - cost(here), with the costs of now (the tables' distances,
// of the walls and costs they were built for, less the slack, still bound
// d(goal, here) of now from below). A landmark that does not reach the goal
// reaches no cell the search meets either, so its differences are 0: steps
// are reversible under every move rule, so a landmark reaches all of a
// connected stretch of free cells or none of it, and the walls added since
// the tables were made only cut stretches apart (a freed cell voids the
// tables). A start that one of them reaches and the goal not, or the other
// way round, is cut off from the goal (landmarks_part_start_and_goal).
struct Estimate {
  double least = 1;
  bool four_way = false;
  bool none = false;
  int32_t gx = 0, gy = 0;
  const uint16_t* marks = nullptr;  // per cell, `count` packed distances
  int32_t count = 0;
  bool both_ways = false;
  const float* costs = nullptr;  // enter rule, four-way: the reverse bound with the costs of its ends
  double goal_cost = 0;
  double quantum = 0;  // with the margins of the bound and its rounding
  double slack = 0;
  uint16_t at_goal[kMostCostLandmarks] = {};

  // Inlined into the search, which makes it once per new node.
  [[gnu::always_inline]] double operator()(int32_t x, int32_t y, uint32_t cell) const {
    if (none) return 0;
    const int32_t dx = std::abs(x - gx), dy = std::abs(y - gy);
    const int32_t low = dx < dy ? dx : dy, high = dx < dy ? dy : dx;
    const double h = four_way ? least * (dx + dy) : least * ((high - low) + low * kDiagonal);
    if (count == 0) return h;
    const uint16_t* here = marks + static_cast<size_t>(cell) * static_cast<size_t>(count);
    uint16_t most = 0;
    if (both_ways) {
      for (int32_t i = 0; i < count; ++i) {
        const uint16_t g = at_goal[i], v = here[i];
        const uint16_t size = static_cast<uint16_t>(g > v ? g - v : v - g);
        most = size > most ? size : most;
      }
    } else if (costs) {
      uint16_t most_behind = 0;
      for (int32_t i = 0; i < count; ++i) {
        const uint16_t g = at_goal[i], v = here[i];
        const uint16_t ahead = static_cast<uint16_t>(g > v ? g - v : 0);
        const uint16_t behind = static_cast<uint16_t>(v > g ? v - g : 0);
        most = ahead > most ? ahead : most;
        most_behind = behind > most_behind ? behind : most_behind;
      }
      const double reverse = (most_behind - 1.01) * quantum - slack + (goal_cost - costs[cell]);
      const double bound = (most - 1.01) * quantum - slack;
      const double sharper = reverse > bound ? reverse : bound;
      return sharper > h ? sharper : h;
    } else {
      for (int32_t i = 0; i < count; ++i) {
        const uint16_t g = at_goal[i], v = here[i];
        const uint16_t ahead = static_cast<uint16_t>(g > v ? g - v : 0);
        most = ahead > most ? ahead : most;
      }
    }
    const double bound = (most - 1.01) * quantum - slack;
    return bound > h ? bound : h;
  }
};

void use_landmarks(Estimate& e, const CostLandmarks& marks, uint32_t goal) {
  e.marks = marks.table;
  e.count = marks.count;
  e.both_ways = marks.both_ways;
  e.quantum = marks.quantum * (1 - 0x1.0p-40);  // the product's rounding
  e.slack = marks.slack;
  const uint16_t* at_goal = marks.table + static_cast<size_t>(goal) * static_cast<size_t>(marks.count);
  for (int32_t i = 0; i < marks.count; ++i) e.at_goal[i] = at_goal[i];
}

bool landmarks_part_start_and_goal(const CostLandmarks& marks, uint32_t start, uint32_t goal) {
  const uint16_t* a = marks.table + static_cast<size_t>(start) * static_cast<size_t>(marks.count);
  const uint16_t* b = marks.table + static_cast<size_t>(goal) * static_cast<size_t>(marks.count);
  for (int32_t i = 0; i < marks.count; ++i)
    if ((a[i] == kCostLandmarkUnreached) != (b[i] == kCostLandmarkUnreached)) return true;
  return false;
}

// The estimate as kept in a node record: rounded down to a float, so still
// below the cost to go.
float kept_estimate(double h) {
  float f = static_cast<float>(h);
  if (static_cast<double>(f) > h) {  // h >= 0, so f > 0: the float below it is one less in its bits
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    --bits;
    std::memcpy(&f, &bits, sizeof f);
  }
  return f;
}

// The waypoints, every cell on request, the length and the cost from the
// goal's parents.
bool take_answer(const Grid& grid, CostMemory& m, uint32_t start, uint32_t goal, bool want_cells) {
  const int32_t width = grid.width;
  m.cells.count = 0;
  for (int32_t x = static_cast<int32_t>(goal % width), y = static_cast<int32_t>(goal / width);;) {
    if (!pool_array_push(m.cells, ShortestCell{x, y})) return false;
    const uint32_t at = static_cast<uint32_t>(y * width + x);
    if (at == start) break;
    const uint32_t d = m.nodes.items[at].tag & kStepBits;
    x -= kStepX[d];
    y -= kStepY[d];
  }
  ShortestCell* c = m.cells.items;
  const size_t n = m.cells.count;
  for (size_t i = 0, j = n - 1; i < j; ++i, --j) {
    const ShortestCell t = c[i];
    c[i] = c[j];
    c[j] = t;
  }
  int64_t straight = 0, diagonal = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) (c[i].x != c[i - 1].x && c[i].y != c[i - 1].y ? diagonal : straight) += 1;
    const bool turn =
        i > 0 && i + 1 < n &&
        (c[i + 1].x - c[i].x != c[i].x - c[i - 1].x || c[i + 1].y - c[i].y != c[i].y - c[i - 1].y);
    if ((i == 0 || i + 1 == n || turn) && !pool_array_push(m.waypoints, c[i])) return false;
  }
  m.length = static_cast<double>(straight) + static_cast<double>(diagonal) * kDiagonal;
  m.cost = m.nodes.items[goal].g;
  if (!want_cells) m.cells.count = 0;
  return true;
}

// With costs the estimate is made once per node (kept rounded down) and a
// closed node that a cheaper way reaches opens again: the rounding, the
// landmarks' float distances and entries in the same unit of the open list
// make it slightly inconsistent, never inadmissible, so the answer stays the
// least cost. Without costs the octile estimate is consistent and the search
// is the plain one. Flattened, so that the open list's pop is inlined too
// (a tenth of the time a node).
template <MoveRule kRule, bool kCosts, CostRule kCostRule, bool kTraced>
[[gnu::flatten]] ShortestStatus search(const Grid& grid, CostMemory& m, const CostQuery& q,
                                       const Estimate& estimate, const SearchTrace* trace) {
  const int32_t width = grid.width;
  const uint32_t stamp = next_stamp(m);
  const float* costs = grid.costs.values;
  const CellDivider divider = cell_divider(width);
  int64_t step_index[8];
  for (int d = 0; d < 8; ++d) step_index[d] = static_cast<int64_t>(kStepY[d]) * width + kStepX[d];

  const uint32_t start = static_cast<uint32_t>(q.start_y * width + q.start_x);
  // A flood has no goal: no cell index reaches this one.
  const uint32_t goal = estimate.none ? UINT32_MAX : static_cast<uint32_t>(q.goal_y * width + q.goal_x);
  CostNode* nodes = m.nodes.items;
  const double start_h =
      kCosts ? kept_estimate(estimate(q.start_x, q.start_y, start)) : estimate(q.start_x, q.start_y, start);
  nodes[start] = CostNode{0.0, stamp, static_cast<float>(start_h)};
  const ShortestHeapEntry first = queue_entry<kCosts>(start_h, start_h, start);
  if (!shortest_queue_reset(m.open, first.f) || !push_entry<kCosts>(m.open, first))
    return ShortestStatus::kNoMemory;
  ShortestHeapEntry top;
  bool out_of_memory = false;
  while (shortest_queue_pop(m.open, &top, &out_of_memory)) {
    const uint32_t at = entry_cell(top);
    CostNode& node = nodes[at];
    if (node.tag & kClosed) continue;  // an entry of a node since reached cheaper
    node.tag |= kClosed;
    ++m.expanded;
    const uint32_t row = cell_row(divider, at);
    const int32_t x = static_cast<int32_t>(at - row * divider.width);
    const int32_t y = static_cast<int32_t>(row);
    if constexpr (kTraced) trace->record(trace->context, TraceKind::Expand, x, y, x, y);
    if (at == goal)
      return take_answer(grid, m, start, goal, q.want_cells) ? ShortestStatus::kFound
                                                             : ShortestStatus::kNoMemory;
    uint32_t steps = open_steps<kRule>(grid, x, y);
    const double here = kCosts ? costs[at] : 1.0;
    const double g_here = node.g;
    while (steps) {
      const int d = __builtin_ctz(steps);
      steps &= steps - 1;
      const uint32_t next = static_cast<uint32_t>(at + step_index[d]);
      CostNode& to = nodes[next];
      const uint32_t to_stamp = to.tag & ~(kClosed | kStepBits);
      const bool seen = to_stamp == stamp;
      if (seen && (to.tag & kClosed) && !kCosts) continue;
      double step = kStepLength[d];
      if constexpr (kCosts) {
        const double there = costs[next];
        step = kCostRule == CostRule::kMean ? (here + there) * kHalfStepLength[d] : kStepLength[d] * there;
      }
      const double g = g_here + step;
      if (seen && g >= to.g) continue;
      double h;
      if constexpr (kCosts) {
        if (!seen) to.h = kept_estimate(estimate(x + kStepX[d], y + kStepY[d], next));
        h = to.h;
      } else {
        h = estimate(x + kStepX[d], y + kStepY[d], next);
      }
      to.g = g;
      to.tag = stamp | static_cast<uint32_t>(d);
      if (!push_entry<kCosts>(m.open, queue_entry<kCosts>(g + h, h, next))) return ShortestStatus::kNoMemory;
    }
  }
  return out_of_memory ? ShortestStatus::kNoMemory : ShortestStatus::kNoPath;
}

template <MoveRule kRule, bool kTraced>
ShortestStatus search_costs(const Grid& grid, CostMemory& m, const CostQuery& q, const Estimate& e,
                            const SearchTrace* trace) {
  if (!grid_has_costs(grid)) return search<kRule, false, CostRule::kMean, kTraced>(grid, m, q, e, trace);
  if (q.cost_rule == CostRule::kEnter)
    return search<kRule, true, CostRule::kEnter, kTraced>(grid, m, q, e, trace);
  return search<kRule, true, CostRule::kMean, kTraced>(grid, m, q, e, trace);
}

template <bool kTraced>
ShortestStatus search_rule(const Grid& grid, CostMemory& m, const CostQuery& q, const Estimate& e,
                           const SearchTrace* trace) {
  switch (q.rule) {
    case MoveRule::kToolkit: return search_costs<MoveRule::kToolkit, kTraced>(grid, m, q, e, trace);
    case MoveRule::kNoCornerCut: return search_costs<MoveRule::kNoCornerCut, kTraced>(grid, m, q, e, trace);
    case MoveRule::kFourWay: return search_costs<MoveRule::kFourWay, kTraced>(grid, m, q, e, trace);
    case MoveRule::kFreeDiagonal: return search_costs<MoveRule::kFreeDiagonal, kTraced>(grid, m, q, e, trace);
  }
  return ShortestStatus::kBadArgument;
}

}  // namespace

void cost_clear(CostMemory& m) {
  m.waypoints.count = 0;
  m.cells.count = 0;
  m.length = 0;
  m.cost = 0;
  m.expanded = 0;
}

void cost_memory_free(CostMemory& m) {
  pool_array_free(m.nodes);
  shortest_queue_free(m.open);
  pool_array_free(m.waypoints);
  pool_array_free(m.cells);
  m = CostMemory{};
}

ShortestStatus cost_search(const Grid& grid, CostMemory& m, const CostQuery& q, const SearchTrace* trace) {
  cost_clear(m);
  const auto inner = [&](int32_t x, int32_t y) {
    return x >= 1 && y >= 1 && x <= grid.width - 2 && y <= grid.height - 2;
  };
  if (!inner(q.start_x, q.start_y) || !inner(q.goal_x, q.goal_y)) return ShortestStatus::kOutOfRange;
  if (wall_bit(grid, q.start_x, q.start_y) || wall_bit(grid, q.goal_x, q.goal_y))
    return ShortestStatus::kNoPath;
  // A free diagonal step may join two 4-connected regions; under the other
  // rules no step does.
  if (q.rule != MoveRule::kFreeDiagonal &&
      region_labels_apart(grid, q.start_x, q.start_y, q.goal_x, q.goal_y))
    return ShortestStatus::kNoPath;
  if (!reserve_nodes(m, grid)) return ShortestStatus::kNoMemory;
  Estimate e;
  e.least = grid_least_cost(grid);
  e.four_way = q.rule == MoveRule::kFourWay;
  e.gx = q.goal_x;
  e.gy = q.goal_y;
  CostLandmarks marks;
  if (grid_has_costs(grid) && cost_landmarks_current(grid, q.rule, q.cost_rule, &marks)) {
    const uint32_t start = static_cast<uint32_t>(q.start_y * grid.width + q.start_x);
    const uint32_t goal = static_cast<uint32_t>(q.goal_y * grid.width + q.goal_x);
    if (landmarks_part_start_and_goal(marks, start, goal)) return ShortestStatus::kNoPath;
    use_landmarks(e, marks, goal);
    if (q.rule == MoveRule::kFourWay && q.cost_rule == CostRule::kEnter) {
      e.costs = grid.costs.values;
      e.goal_cost = grid.costs.values[goal];
    }
  }
  const ShortestStatus status =
      trace ? search_rule<true>(grid, m, q, e, trace) : search_rule<false>(grid, m, q, e, nullptr);
  if (status != ShortestStatus::kFound) {
    const uint64_t expanded = m.expanded;
    cost_clear(m);
    m.expanded = expanded;
  }
  return status;
}

bool cost_flood(const Grid& grid, CostMemory& m, int32_t x, int32_t y, MoveRule rule, CostRule cost_rule) {
  cost_clear(m);
  if (!reserve_nodes(m, grid)) return false;
  Estimate none;
  none.none = true;
  const CostQuery q{x, y, x, y, rule, cost_rule, false};
  return search_rule<false>(grid, m, q, none, nullptr) != ShortestStatus::kNoMemory;
}

double cost_flood_distance(const CostMemory& m, uint32_t cell) {
  const CostNode& node = m.nodes.items[cell];
  return (node.tag & ~(kClosed | kStepBits)) == m.stamp << 4 ? node.g : INFINITY;
}

double cost_of_step(const Grid& grid, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y,
                    CostRule rule) {
  const double length = from_x != to_x && from_y != to_y ? kDiagonal : 1.0;
  const double there = cell_cost(grid, to_x, to_y);
  return rule == CostRule::kMean ? length * ((cell_cost(grid, from_x, from_y) + there) * 0.5)
                                 : length * there;
}
