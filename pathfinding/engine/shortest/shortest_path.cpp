#include "pathfinding/engine/shortest/shortest_path.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "pathfinding/engine/grid/huge_pages.h"
#include "pathfinding/engine/grid/populate_pages.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/shortest/octile_probe.h"
#include "pathfinding/engine/shortest/shortest_landmarks_state.h"
#include "pathfinding/engine/shortest/shortest_queue.h"
#include "pathfinding/engine/shortest/shortest_scan.h"
#include "pathfinding/engine/jump/event_line.h"

namespace {

constexpr uint64_t kStraight = kShortestStraight;
constexpr uint64_t kDiagonal = kShortestDiagonal;
constexpr uint32_t kClosed = 1u << 8;
constexpr uint32_t kArrivals = 0xFF;
constexpr int kStampShift = 9;
constexpr int kActiveLandmarks = 6;
// The octile probe runs before the search on boxes of up to
// kProbeFirstWords words of sets; on larger ones once the search has
// expanded a node per kProbeWordsPerNode words (a node's expansion costs
// about as much as that many words of the probe).
constexpr uint64_t kProbeFirstWords = uint64_t{1} << 13;
constexpr uint64_t kProbeWordsPerNode = 32;
constexpr uint32_t kStampLimit = 1u << (32 - kStampShift);

// Directions, as bits of a node's arrivals and of its successors.
enum Direction : int { kEast, kWest, kSouth, kNorth, kSouthEast, kNorthEast, kSouthWest, kNorthWest };
constexpr int straight_x(int dx) { return dx > 0 ? kEast : kWest; }
constexpr int straight_y(int dy) { return dy > 0 ? kSouth : kNorth; }
constexpr int diagonal(int dx, int dy) {
  return dx > 0 ? (dy > 0 ? kSouthEast : kNorthEast) : (dy > 0 ? kSouthWest : kNorthWest);
}
constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

uint64_t octile(int32_t dx, int32_t dy) {
  const uint64_t ax = static_cast<uint64_t>(std::abs(dx)), ay = static_cast<uint64_t>(std::abs(dy));
  const uint64_t lo = std::min(ax, ay), hi = std::max(ax, ay);
  return (hi - lo) * kStraight + lo * kDiagonal;
}

// Among equal f the nearer to the goal as the crow flies first (the lower
// octile distance `near`), then by cell, so that the order never depends on
// the open list's layout. Where landmarks lift the estimate, the octile
// distance still tells the cells along the way apart, and fewer ties are
// expanded than by the lower estimate (a fifth fewer nodes on 40% random
// walls, a twentieth on rooms).
constexpr uint64_t order_of(uint64_t near, int32_t x, int32_t y) {
  return ((near >> 29) << 32) | (static_cast<uint64_t>(y) << 16) | static_cast<uint64_t>(x);
}

// The untraced search's tracer: nothing, and no code.
struct NoTrace {
  void expanded(int32_t, int32_t) const {}
  void line(int32_t, int32_t, int32_t, int32_t) const {}
};

// The traced search's: every expansion, and every straight or diagonal
// line scanned, from its first to its last cell, to the sink.
struct TraceTo {
  const SearchTrace* sink;
  void expanded(int32_t x, int32_t y) const { sink->record(sink->context, TraceKind::Expand, x, y, x, y); }
  void line(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    sink->record(sink->context, TraceKind::Scan, ax, ay, bx, by);
  }
};

// kNarrow: with kLeap, the area is no wider than high (event_line_narrow).
template <MoveRule kRule, bool kLeap, class Tracer = NoTrace, bool kNarrow = false>
struct Search {
  ShortestNode* nodes;
  ShortestQueue* open;
  bool out_of_memory;
  const uint8_t* rows;
  const uint8_t* columns;
  int64_t row_stride;
  int64_t column_stride;
  int32_t width;
  int32_t height;
  int32_t goal_x;
  int32_t goal_y;
  uint32_t stamp;
  const uint64_t* events;  // with kLeap: the rule's event maps
  int32_t event_words;
  Tracer tracer;
  // Landmark distances (null: none): per cell `mark_count`, of which the
  // estimate reads the `active` ones, with the goal's distances as costs.
  const uint32_t* marks = nullptr;
  const uint16_t* scaled = nullptr;  // or scaled ones (goal_marks: the goal's units)
  uint64_t scales[kActiveLandmarks] = {};
  int mark_count = 0;
  int active_count = 0;
  int active[kActiveLandmarks] = {};
  uint64_t goal_marks[kActiveLandmarks] = {};
  struct Pending {
    uint64_t g;
    int32_t x, y;
    uint32_t parent;
    int dir;
  };
  static constexpr int kMostPending = 32;
  Pending pending[kMostPending] = {};
  int pending_count = 0;
  // The octile probe put off on a large box (see shortest_path): run once
  // the search has expanded `probe_after` nodes without taking the goal.
  uint64_t probe_after = 0;  // 0: none
  ShortestMemory* probe_memory = nullptr;
  const WallView* probe_walls = nullptr;
  int32_t start_x = 0, start_y = 0;
  bool probed = false;  // the probe answered: the path is in probe_memory's waypoints

  // The estimate at (x, y): its octile distance `straight_line`, or an active landmark's bound where
  // that is larger.
  uint64_t estimate(int32_t x, int32_t y, uint64_t straight_line) const {
    uint64_t h = straight_line;
    if (scaled) return scaled_estimate(x, y, h);
    if (!marks) return h;
    const uint32_t* at = marks + static_cast<size_t>(index(x, y)) * mark_count;
    for (int j = 0; j < active_count; ++j) {
      const uint32_t v = at[active[j]];
      if (v == kLandmarkUnreached) continue;
      const uint64_t d = landmark_cost(v), gd = goal_marks[j];
      const uint64_t bound = d > gd ? d - gd : gd - d;
      if (bound > h) h = bound;
    }
    return h;
  }

  [[gnu::noinline]] uint64_t scaled_estimate(int32_t x, int32_t y, uint64_t h) const {
    const uint16_t* at = scaled + static_cast<size_t>(index(x, y)) * mark_count;
    for (int j = 0; j < active_count; ++j) {
      const uint32_t v = at[active[j]];
      if (v == kScaledUnreached) continue;
      const uint64_t gv = goal_marks[j];
      const uint64_t apart = v > gv ? v - gv : gv - v;
      const uint64_t bound = apart > 1 ? (apart - 1) * scales[j] : 0;
      if (bound > h) h = bound;
    }
    return h;
  }

  // A scaled table's landmarks are all active, the goal's units kept.
  void use_scaled(const ShortestLandmarks* l) {
    scaled = l->scaled;
    mark_count = l->count;
    const uint16_t* to = scaled + static_cast<size_t>(index(goal_x, goal_y)) * mark_count;
    for (int k = 0; k < mark_count; ++k) {
      if (to[k] == kScaledUnreached) continue;
      active[active_count] = k;
      scales[active_count] = l->scales[k];
      goal_marks[active_count++] = to[k];
    }
  }

  // The landmarks whose bounds between start and goal are the largest
  // become the active ones: they are the ones likely to bound the cells in
  // between best, and reading a few keeps the estimate cheap.
  void use_landmarks(const ShortestLandmarks* l, int32_t start_x, int32_t start_y) {
    if (l && l->scaled && l->count >= 1 && l->count <= kMostScaledLandmarks) return use_scaled(l);
    if (!l || !l->table || l->count < 1 || l->count > kMostLandmarks) return;
    marks = l->table;
    mark_count = l->count;
    const uint32_t* to = marks + static_cast<size_t>(index(goal_x, goal_y)) * mark_count;
    const uint32_t* from = marks + static_cast<size_t>(index(start_x, start_y)) * mark_count;
    uint64_t bound[kMostLandmarks] = {};
    bool usable[kMostLandmarks] = {};
    for (int k = 0; k < mark_count; ++k) {
      usable[k] = to[k] != kLandmarkUnreached && from[k] != kLandmarkUnreached;
      const uint64_t a = landmark_cost(to[k]), b = landmark_cost(from[k]);
      bound[k] = a > b ? a - b : b - a;
    }
    while (active_count < kActiveLandmarks) {
      int best = -1;
      for (int k = 0; k < mark_count; ++k)
        if (usable[k] && (best < 0 || bound[k] > bound[best])) best = k;
      if (best < 0) break;
      usable[best] = false;
      active[active_count] = best;
      goal_marks[active_count++] = landmark_cost(to[best]);
    }
  }

  bool wall(int32_t x, int32_t y) const { return wall_view_bit(rows, row_stride, x, y); }
  uint32_t index(int32_t x, int32_t y) const {
    return static_cast<uint32_t>(y) * static_cast<uint32_t>(width) + static_cast<uint32_t>(x);
  }

  void push(const ShortestHeapEntry& e) {
    if (!shortest_queue_push(*open, e)) out_of_memory = true;
  }

  ShortestHeapEntry entry(int32_t x, int32_t y, uint64_t g) const {
    const uint64_t straight_line = octile(goal_x - x, goal_y - y);
    return ShortestHeapEntry{g + estimate(x, y, straight_line), order_of(straight_line, x, y)};
  }

  // A node reached at cost g from `parent` by a last move in direction `dir`:
  // kept until the expansion's scans are done, its memory fetched meanwhile,
  // so that the cache misses of an expansion's nodes overlap. The scans
  // never read what a relaxation writes, so the order of events is kept.
  void relax(int32_t x, int32_t y, uint64_t g, uint32_t parent, int dir) {
    const uint32_t cell = index(x, y);
    __builtin_prefetch(nodes + cell, 1);
    if (marks) __builtin_prefetch(marks + static_cast<size_t>(cell) * mark_count);
    if (scaled) __builtin_prefetch(scaled + static_cast<size_t>(cell) * mark_count);
    pending[pending_count++] = Pending{g, x, y, parent, dir};
    if (pending_count == kMostPending) flush();
  }

  void flush() {
    for (int i = 0; i < pending_count; ++i) {
      const Pending& p = pending[i];
      relax_now(p.x, p.y, p.g, p.parent, p.dir);
    }
    pending_count = 0;
  }

  [[gnu::always_inline]] void relax_now(int32_t x, int32_t y, uint64_t g, uint32_t parent, int dir) {
    const uint32_t cell = index(x, y);
    ShortestNode& n = nodes[cell];
    uint32_t& tag = n.tag;
    const uint32_t arrival = 1u << dir;
    if ((tag >> kStampShift) == stamp) {
      // A closed node is reached at a lower cost only under the scaled
      // landmarks' estimate, which is not consistent: it is opened again.
      if (g > n.g) return;
      if (g == n.g) {
        if (!(tag & kClosed)) tag |= arrival;
        return;
      }
    }
    n.g = g;
    n.parent = parent;
    tag = (stamp << kStampShift) | arrival;
    push(entry(x, y, g));
  }

  template <int kStep>
  void scan_row(int32_t x, int32_t y, uint64_t g, uint32_t parent) {
    const int32_t r = shortest_scan::scan<kRule, kStep>(
        rows + y * row_stride, static_cast<uint32_t>(x + kStep), row_stride, y == goal_y ? goal_x : -1);
    if constexpr (!std::is_same_v<Tracer, NoTrace>) trace_scan(x, y, kStep, 0, r);
    if (r >= 0)
      relax(r, y, g + static_cast<uint64_t>(std::abs(r - x)) * kStraight, parent, straight_x(kStep));
  }

  template <int kStep>
  void scan_column(int32_t x, int32_t y, uint64_t g, uint32_t parent) {
    const int32_t r =
        shortest_scan::scan<kRule, kStep>(columns + x * column_stride, static_cast<uint32_t>(y + kStep),
                                          column_stride, x == goal_x ? goal_y : -1);
    if constexpr (!std::is_same_v<Tracer, NoTrace>) trace_scan(x, y, 0, kStep, r);
    if (r >= 0)
      relax(x, r, g + static_cast<uint64_t>(std::abs(r - y)) * kStraight, parent, straight_y(kStep));
  }

  // A straight scan from the cell after (x, y) along (dx, dy) that answered
  // r: it ran to the cell found, or up to the wall that stopped it.
  void trace_scan(int32_t x, int32_t y, int dx, int dy, int32_t r) const {
    if (wall(x + dx, y + dy)) return;
    int32_t ex = x + dx, ey = y + dy;
    if (r >= 0) {
      (dx != 0 ? ex : ey) = r;
    } else {
      while (!wall(ex + dx, ey + dy)) {
        ex += dx;
        ey += dy;
      }
    }
    tracer.line(x + dx, y + dy, ex, ey);
  }

  // A diagonal walk from the node at (x, y): at every cell it reaches, the
  // straight scans along both axes; points they find get the node as parent.
  // It ends at a wall, at a step the rule refuses, at the goal, and (toolkit
  // rule) at a cell where passing a wall's corner opens another diagonal,
  // which becomes a node of its own. With kLeap it goes straight to the cell
  // before the next event (or the goal's row or column): the cells passed
  // would have done nothing.
  template <int kDx, int kDy>
  void walk(int32_t x, int32_t y, uint64_t g, uint32_t parent) {
    if constexpr (std::is_same_v<Tracer, NoTrace>) {
      walk_to<kDx, kDy>(x, y, g, parent);
    } else {
      const int32_t steps = walk_to<kDx, kDy>(x, y, g, parent);
      if (steps > 0) tracer.line(x, y, x + steps * kDx, y + steps * kDy);
    }
  }

  // The walk itself; the number of diagonal steps it took.
  template <int kDx, int kDy>
  int32_t walk_to(int32_t x, int32_t y, uint64_t g, uint32_t parent) {
    const int32_t from_x = x;
    [[maybe_unused]] const uint64_t* line = nullptr;
    [[maybe_unused]] int32_t goal_stop = 0;
    // The goal's column and row, as the x at which the walk crosses them.
    [[maybe_unused]] const int32_t goal_row_x = x + (goal_y - y) * kDx * kDy;
    [[maybe_unused]] const auto goal_stop_after = [&](int32_t at) {
      int32_t stop = kDx > 0 ? width : -1;
      if ((goal_x - at) * kDx > 0) stop = goal_x;
      if ((goal_row_x - at) * kDx > 0 && (goal_row_x - stop) * kDx < 0) stop = goal_row_x;
      return stop;
    };
    if constexpr (kLeap) {
      const int32_t l =
          kNarrow ? event_line_narrow(kDx == kDy, x, y, height) : event_line_any(kDx == kDy, x, y, height);
      line = events + (static_cast<int64_t>(event_map_index(kDx, kDy)) * height + l) * event_words;
      goal_stop = goal_stop_after(x);
    }
    for (;;) {
      bool side_x = wall(x + kDx, y), side_y = wall(x, y + kDy);
      if (kRule == MoveRule::kNoCornerCut ? (side_x || side_y) : (side_x && side_y))
        return (x - from_x) * kDx;
      if (wall(x + kDx, y + kDy)) return (x - from_x) * kDx;
      if constexpr (kLeap) {
        int32_t next = next_event<kDx>(line, x);
        if ((next - goal_stop) * kDx >= 0) {
          next = goal_stop;
          goal_stop = goal_stop_after(next);
        }
        // cppcheck takes the template's integers for pointers here.
        // cppcheck-suppress AssignmentAddressToInteger
        const int32_t quiet = (next - x) * kDx - 1;  // cells before `next`, all quiet
        if (quiet > 0) {
          x += quiet * kDx;
          y += quiet * kDy;
          g += static_cast<uint64_t>(quiet) * kDiagonal;
          // A quiet cell passes the step tests; they run all the same, and
          // the arrival's corner test below reads their sides.
          side_x = wall(x + kDx, y);
          side_y = wall(x, y + kDy);
          if (kRule == MoveRule::kNoCornerCut ? (side_x || side_y) : (side_x && side_y))
            return (x - from_x) * kDx;
          if (wall(x + kDx, y + kDy)) return (x - from_x) * kDx;
        }
      }
      x += kDx;
      y += kDy;
      g += kDiagonal;
      if (x == goal_x && y == goal_y) {
        relax(x, y, g, parent, diagonal(kDx, kDy));
        return (x - from_x) * kDx;
      }
      if constexpr (kRule == MoveRule::kToolkit) {
        if ((side_y && !wall(x - kDx, y + kDy)) || (side_x && !wall(x + kDx, y - kDy))) {
          relax(x, y, g, parent, diagonal(kDx, kDy));
          return (x - from_x) * kDx;
        }
      }
      scan_row<kDx>(x, y, g, parent);
      scan_column<kDy>(x, y, g, parent);
    }
  }

  // The directions worth following from (x, y), reached from `arrivals`.
  uint32_t successors(int32_t x, int32_t y, uint32_t arrivals) const {
    if (arrivals == 0) return 0xFF;
    uint32_t out = 0;
    for (int d = 0; d < 8; ++d) {
      if (!(arrivals & (1u << d))) continue;
      const int dx = kDx[d], dy = kDy[d];
      if (d < 4) {
        out |= 1u << d;
        // The two sides of the move: (px, py) across it.
        const int px = dy, py = dx;
        for (int s = -1; s <= 1; s += 2) {
          const int sx = px * s, sy = py * s;
          if constexpr (kRule == MoveRule::kToolkit) {
            if (wall(x + sx, y + sy) && !wall(x + dx + sx, y + dy + sy))
              out |= 1u << diagonal(dx + sx, dy + sy);
          } else {
            if (wall(x - dx + sx, y - dy + sy) && !wall(x + sx, y + sy)) {
              out |= 1u << diagonal(dx + sx, dy + sy);
              out |= 1u << (sx != 0 ? straight_x(sx) : straight_y(sy));
            }
          }
        }
      } else {
        out |= (1u << straight_x(dx)) | (1u << straight_y(dy)) | (1u << d);
        if constexpr (kRule == MoveRule::kToolkit) {
          if (wall(x - dx, y) && !wall(x - dx, y + dy)) out |= 1u << diagonal(-dx, dy);
          if (wall(x, y - dy) && !wall(x + dx, y - dy)) out |= 1u << diagonal(dx, -dy);
        }
      }
    }
    return out;
  }

  void expand(int32_t x, int32_t y, uint64_t g, uint32_t cell, uint32_t arrivals) {
    const uint32_t next = successors(x, y, arrivals);
    if (next & (1u << kEast)) scan_row<+1>(x, y, g, cell);
    if (next & (1u << kWest)) scan_row<-1>(x, y, g, cell);
    if (next & (1u << kSouth)) scan_column<+1>(x, y, g, cell);
    if (next & (1u << kNorth)) scan_column<-1>(x, y, g, cell);
    if (next & (1u << kSouthEast)) walk<+1, +1>(x, y, g, cell);
    if (next & (1u << kNorthEast)) walk<+1, -1>(x, y, g, cell);
    if (next & (1u << kSouthWest)) walk<-1, +1>(x, y, g, cell);
    if (next & (1u << kNorthWest)) walk<-1, -1>(x, y, g, cell);
    flush();
  }

  // Best first from the start; true when the goal was taken from the open list.
  bool run(int32_t start_x, int32_t start_y, uint64_t& expanded) {
    const uint32_t start = index(start_x, start_y), goal = index(goal_x, goal_y);
    ShortestNode& s = nodes[start];
    s.g = 0;
    s.parent = start;
    s.tag = stamp << kStampShift;
    const ShortestHeapEntry first = entry(start_x, start_y, 0);
    if (!shortest_queue_reset(*open, first.f)) {
      out_of_memory = true;
      return false;
    }
    push(first);
    ShortestHeapEntry top;
    while (!out_of_memory && shortest_queue_pop(*open, &top, &out_of_memory)) {
      const int32_t x = static_cast<int32_t>(top.order & 0xFFFF);
      const int32_t y = static_cast<int32_t>((top.order >> 16) & 0xFFFF);
      const uint32_t cell = index(x, y);
      ShortestNode& n = nodes[cell];
      uint32_t& tag = n.tag;
      if (tag & kClosed) continue;  // a costlier entry of a node already expanded
      tag |= kClosed;
      if (cell == goal) return true;
      if (++expanded == probe_after &&
          octile_probe(*probe_walls, kRule, ShortestCell{start_x, start_y}, ShortestCell{goal_x, goal_y},
                       probe_memory->probe, probe_memory->waypoints)) {
        probed = true;
        return true;
      }
      tracer.expanded(x, y);
      expand(x, y, n.g, cell, tag & kArrivals);
    }
    return false;
  }
};

int sign(int32_t v) { return (v > 0) - (v < 0); }

bool finish_answer(ShortestMemory& m, bool want_cells);

// Waypoints from the parent chain, with the turn of every diagonal-then-
// straight leg put back, then the length and, if asked, every cell. False
// without memory for them.
bool write_answer(ShortestMemory& m, int32_t width, uint32_t start, uint32_t goal, bool want_cells) {
  const auto cell_of = [&](uint32_t c) {
    return ShortestCell{static_cast<int32_t>(c % static_cast<uint32_t>(width)),
                        static_cast<int32_t>(c / static_cast<uint32_t>(width))};
  };
  // Nodes and turns, counted before anything is written.
  size_t nodes = 1, turns = 0;
  for (uint32_t c = goal; c != start; c = m.nodes[c].parent) {
    const ShortestCell q = cell_of(c), p = cell_of(m.nodes[c].parent);
    const int32_t ax = std::abs(q.x - p.x), ay = std::abs(q.y - p.y);
    ++nodes;
    if (ax != 0 && ay != 0 && ax != ay) ++turns;
  }
  PoolArray<ShortestCell>& out = m.waypoints;
  if (!pool_array_reserve(out, nodes + turns)) return false;
  out.count = nodes + turns;
  // From the goal back, into the array's end first: each leg's turn goes
  // between its two nodes.
  size_t at = out.count;
  for (uint32_t c = goal;; c = m.nodes[c].parent) {
    const ShortestCell q = cell_of(c);
    out[--at] = q;
    if (c == start) break;
    const ShortestCell p = cell_of(m.nodes[c].parent);
    const int32_t dx = q.x - p.x, dy = q.y - p.y;
    const int32_t k = std::min(std::abs(dx), std::abs(dy));
    if (k != 0 && std::abs(dx) != std::abs(dy))
      out[--at] = ShortestCell{p.x + k * sign(dx), p.y + k * sign(dy)};
  }
  return finish_answer(m, want_cells);
}

// The length and, if asked, every cell, from the waypoints. False without
// memory for the cells.
bool finish_answer(ShortestMemory& m, bool want_cells) {
  const PoolArray<ShortestCell>& out = m.waypoints;
  int64_t straight = 0, diagonal_steps = 0;
  for (size_t i = 1; i < out.size(); ++i) {
    const int32_t ax = std::abs(out[i].x - out[i - 1].x), ay = std::abs(out[i].y - out[i - 1].y);
    straight += std::max(ax, ay) - std::min(ax, ay);
    diagonal_steps += std::min(ax, ay);
  }
  m.length = static_cast<double>(straight) + static_cast<double>(diagonal_steps) * M_SQRT2;
  if (!want_cells) return true;
  if (!pool_array_reserve(m.cells, static_cast<size_t>(straight + diagonal_steps) + 1)) return false;
  m.cells.items[m.cells.count++] = out[0];
  for (size_t i = 1; i < out.size(); ++i) {
    ShortestCell c = out[i - 1];
    const int32_t sx = sign(out[i].x - c.x), sy = sign(out[i].y - c.y);
    while (!(c == out[i])) {
      c.x += sx;
      c.y += sy;
      m.cells.items[m.cells.count++] = c;
    }
  }
  return true;
}

// 1: the goal reached, 2: the probe put off answered (the path in the
// waypoints), 0: out of reach, -1: no memory for the open list.
template <MoveRule kRule, bool kLeap, class Tracer, bool kNarrow = false>
int search_with(ShortestMemory& m, const WallView& w, const ShortestQuery& q, const ShortestEvents* e,
                const ShortestLandmarks* l, uint64_t probe_after, Tracer tracer) {
  Search<kRule, kLeap, Tracer, kNarrow> s{m.nodes.data(),
                                          &m.open,
                                          false,
                                          w.rows,
                                          w.columns,
                                          w.row_stride,
                                          w.column_stride,
                                          w.width,
                                          w.height,
                                          q.goal_x,
                                          q.goal_y,
                                          m.stamp,
                                          kLeap ? e->maps : nullptr,
                                          kLeap ? e->words : 0,
                                          tracer};
  s.use_landmarks(l, q.start_x, q.start_y);
  s.probe_after = probe_after;
  s.probe_memory = &m;
  s.probe_walls = &w;
  s.start_x = q.start_x;
  s.start_y = q.start_y;
  const bool found = s.run(q.start_x, q.start_y, m.expanded);
  return s.out_of_memory ? -1 : s.probed ? 2 : found ? 1 : 0;
}

// The traced search is kept apart, so that the untraced one has no test for
// it; it finds map lines as on any area.
template <MoveRule kRule>
int search_rule(ShortestMemory& m, const WallView& w, const ShortestQuery& q, const ShortestEvents* e,
                const ShortestLandmarks* l, const SearchTrace* trace, uint64_t probe_after) {
  const bool leap = e && e->maps;
  if (trace)
    return leap ? search_with<kRule, true>(m, w, q, e, l, 0, TraceTo{trace})
                : search_with<kRule, false>(m, w, q, e, l, 0, TraceTo{trace});
  if (!leap) return search_with<kRule, false>(m, w, q, e, l, probe_after, NoTrace{});
  // Squares and tall areas find a walk's map line without the wide areas' test.
  return w.width <= w.height
             ? search_with<kRule, true, NoTrace, true>(m, w, q, e, l, probe_after, NoTrace{})
             : search_with<kRule, true, NoTrace, false>(m, w, q, e, l, probe_after, NoTrace{});
}

bool scaled_rule_out_octile(const ShortestLandmarks& l, int32_t width, const ShortestQuery& q) {
  const auto at = [&](int32_t x, int32_t y) {
    return l.scaled + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                          static_cast<size_t>(l.count);
  };
  const uint16_t* s = at(q.start_x, q.start_y);
  const uint16_t* g = at(q.goal_x, q.goal_y);
  const uint64_t direct = octile(q.goal_x - q.start_x, q.goal_y - q.start_y);
  for (int k = 0; k < l.count; ++k) {
    if (s[k] == kScaledUnreached || g[k] == kScaledUnreached) continue;
    const uint64_t apart = s[k] > g[k] ? s[k] - g[k] : g[k] - s[k];
    if (apart > 1 && (apart - 1) * l.scales[k] > direct) return true;
  }
  return false;
}

// True when a landmark's bound shows the goal farther from the start than
// the octile distance, so that no path that short exists.
bool landmarks_rule_out_octile(const ShortestLandmarks* l, int32_t width, const ShortestQuery& q) {
  if (l && l->scaled && l->count >= 1 && l->count <= kMostScaledLandmarks)
    return scaled_rule_out_octile(*l, width, q);
  if (!l || !l->table || l->count < 1 || l->count > kMostLandmarks) return false;
  const auto at = [&](int32_t x, int32_t y) {
    return l->table + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                          static_cast<size_t>(l->count);
  };
  const uint32_t* s = at(q.start_x, q.start_y);
  const uint32_t* g = at(q.goal_x, q.goal_y);
  const uint64_t direct = octile(q.goal_x - q.start_x, q.goal_y - q.start_y);
  for (int k = 0; k < l->count; ++k) {
    if (s[k] == kLandmarkUnreached || g[k] == kLandmarkUnreached) continue;
    const uint64_t a = landmark_cost(s[k]), b = landmark_cost(g[k]);
    if ((a > b ? a - b : b - a) > direct) return true;
  }
  return false;
}

}  // namespace

void shortest_clear(ShortestMemory& m) {
  m.waypoints.clear();
  m.cells.clear();
  m.length = 0;
  m.expanded = 0;
}

void shortest_memory_free(ShortestMemory& m) {
  pool_array_free(m.nodes);
  shortest_queue_free(m.open);
  pool_array_free(m.waypoints);
  pool_array_free(m.cells);
  pool_array_free(m.probe);
  m.stamp = 0;
  shortest_clear(m);
}

ShortestStatus shortest_path(ShortestMemory& m, const WallView& w, const ShortestQuery& q,
                             const ShortestEvents* events, const SearchTrace* trace,
                             const ShortestLandmarks* landmarks) {
  shortest_clear(m);
  const auto side_fits = [](int32_t side) { return side >= 8 && side <= kMostShortestSide && side % 8 == 0; };
  if (!w.rows || !w.columns || !side_fits(w.width) || !side_fits(w.height) || w.row_stride != w.width / 8 ||
      w.column_stride != w.height / 8)
    return ShortestStatus::kBadArgument;
  const auto inner = [](int32_t v, int32_t side) { return v >= 1 && v <= side - 2; };
  if (!inner(q.start_x, w.width) || !inner(q.start_y, w.height) || !inner(q.goal_x, w.width) ||
      !inner(q.goal_y, w.height))
    return ShortestStatus::kOutOfRange;
  if (wall_view_wall(w, q.start_x, q.start_y) || wall_view_wall(w, q.goal_x, q.goal_y))
    return ShortestStatus::kNoPath;
  const auto no_memory = [&] {
    shortest_clear(m);
    return ShortestStatus::kNoMemory;
  };
  const size_t cells = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
  if (m.nodes.size() < cells) {
    // Fresh records come zeroed: no query's stamp.
    pool_array_free(m.nodes);
    m.stamp = 0;
    if (!pool_array_reserve_exact(m.nodes, cells)) return no_memory();
    m.nodes.count = cells;
    // Mapped in now, in one call: left to the search, each thread's first
    // queries would take a page fault per page, each flushing every
    // thread's TLB (up to kMostPopulatedBytes).
    const size_t bytes = cells * sizeof(ShortestNode);
    advise_huge_pages(m.nodes.items, bytes);
    if (bytes <= kMostPopulatedBytes) populate_pages(m.nodes.items, bytes);
  }
  if (++m.stamp == kStampLimit) {
    for (ShortestNode& n : m.nodes) n.tag = 0;
    m.stamp = 1;
  }
  if (q.start_x == q.goal_x && q.start_y == q.goal_y) {
    if (!pool_array_push(m.waypoints, ShortestCell{q.start_x, q.start_y})) return no_memory();
    if (q.want_cells && !pool_array_push(m.cells, ShortestCell{q.start_x, q.start_y})) return no_memory();
    return ShortestStatus::kFound;
  }
  // Where a path as short as the octile distance exists, it is the answer
  // without a search. A traced query shows the search's own work instead;
  // where a landmark shows the way longer, the probe would find nothing.
  // The probe's cost grows with the box's area, the search's far more
  // slowly: on a large box the probe waits until the search has expanded
  // a node per kProbeWordsPerNode words of its sets (about as long as the
  // probe would take), and runs then, once. A search that ends sooner pays
  // nothing for it; one that would run long pays at most about twice.
  const ShortestCell start{q.start_x, q.start_y}, goal{q.goal_x, q.goal_y};
  const uint64_t probe_words =
      trace || landmarks_rule_out_octile(landmarks, w.width, q) ? 0 : octile_probe_words(start, goal);
  if (probe_words != 0 && probe_words <= kProbeFirstWords &&
      octile_probe(w, q.rule, start, goal, m.probe, m.waypoints))
    return finish_answer(m, q.want_cells) ? ShortestStatus::kFound : no_memory();
  const uint64_t probe_after = probe_words > kProbeFirstWords ? probe_words / kProbeWordsPerNode : 0;
  const int found = q.rule == MoveRule::kNoCornerCut
                        ? search_rule<MoveRule::kNoCornerCut>(m, w, q, events, landmarks, trace, probe_after)
                        : search_rule<MoveRule::kToolkit>(m, w, q, events, landmarks, trace, probe_after);
  if (found < 0) return no_memory();
  if (found == 0) return ShortestStatus::kNoPath;
  if (found == 2) return finish_answer(m, q.want_cells) ? ShortestStatus::kFound : no_memory();
  const uint32_t width = static_cast<uint32_t>(w.width);
  if (!write_answer(m, w.width, static_cast<uint32_t>(q.start_y) * width + static_cast<uint32_t>(q.start_x),
                    static_cast<uint32_t>(q.goal_y) * width + static_cast<uint32_t>(q.goal_x), q.want_cells))
    return no_memory();
  return ShortestStatus::kFound;
}
