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
// about as much as that many words of the probe). On areas of more than
// kCachedAreaCells cells the probe's lines mostly come from memory rather
// than the caches, and the probe goes first only on boxes of up to
// kLargeAreaProbeFirstWords words (on Berlin_0_1024 scaled by 4, 2^11
// rather than 2^13 made queries about 13 % faster; on the 1024 x 1024
// maps 2^13 was the better one).
constexpr uint64_t kProbeFirstWords = uint64_t{1} << 13;
constexpr uint64_t kLargeAreaProbeFirstWords = uint64_t{1} << 11;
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

// The goals of a search for the nearest of several, and per goal its
// distances to the active landmarks (kLandmarkUnreached: none).
// With `by_box`, the estimate reads the goals' bounding box and, per
// landmark, the span of the goals' distances instead: a weaker bound (the
// distance to the box, and to the span), but as cheap as one goal's, for
// goals that lie close together.
struct GoalSet {
  int count = 0;
  // Filled for the goals and active landmarks in use only.
  int32_t x[kMostShortestGoals];
  int32_t y[kMostShortestGoals];
  uint64_t marks[kMostShortestGoals][kActiveLandmarks];
  bool marked[kMostShortestGoals][kActiveLandmarks];
  bool by_box = false;
  // Bit x % 64 (y % 64) set for every goal's column (row): most lines
  // hold no goal, and a test of one bit says so.
  uint64_t columns = 0, rows = 0;
  int32_t low_x = 0, high_x = 0, low_y = 0, high_y = 0;
  uint64_t low_mark[kActiveLandmarks] = {}, high_mark[kActiveLandmarks] = {};
};

// kNarrow: with kLeap, the area is no wider than high (event_line_narrow).
// kMany: toward the nearest of `goal_set`'s goals instead of (goal_x, goal_y).
// kFetch: with kLeap, the walks ask for their next lines early (an area of
// more than kCachedAreaCells cells; on smaller ones even the unused code
// cost about 2 % a query).
template <MoveRule kRule, bool kLeap, class Tracer = NoTrace, bool kNarrow = false, bool kMany = false,
          bool kFetch = false>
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
  bool probed = false;             // the probe answered: the path is in probe_memory's waypoints
  GoalSet* goal_set = nullptr;     // with kMany
  uint64_t cutoff = ~uint64_t{0};  // with kMany: entries above it are left out

  // With kMany: the goal at (x, y), or -1.
  int goal_at(int32_t x, int32_t y) const {
    if (!(goal_set->columns >> (x & 63) & 1) || !(goal_set->rows >> (y & 63) & 1)) return -1;
    for (int i = 0; i < goal_set->count; ++i)
      if (goal_set->x[i] == x && goal_set->y[i] == y) return i;
    return -1;
  }

  // With kMany: the nearest goal's position on the line through (x, y)
  // along a row (kAlongRow) or a column, past (x, y) in direction kStep; -1
  // for none.
  template <bool kAlongRow, int kStep>
  int32_t goal_on_line(int32_t x, int32_t y) const {
    const int32_t line = kAlongRow ? y : x;
    if (!((kAlongRow ? goal_set->rows : goal_set->columns) >> (line & 63) & 1)) return -1;
    int32_t best = -1;
    for (int i = 0; i < goal_set->count; ++i) {
      const int32_t across = kAlongRow ? goal_set->y[i] : goal_set->x[i];
      const int32_t along = kAlongRow ? goal_set->x[i] : goal_set->y[i];
      const int32_t from = kAlongRow ? x : y;
      if (across != (kAlongRow ? y : x) || (along - from) * kStep <= 0) continue;
      if (best < 0 || (along - best) * kStep < 0) best = along;
    }
    return best;
  }

  // With kMany: the least over the goals of each goal's estimate, and the
  // least octile distance (`near`, for the order among equal f).
  uint64_t many_estimate(int32_t x, int32_t y, uint64_t* near) const {
    if (goal_set->by_box) return box_estimate(x, y, near);
    uint64_t at_cell[kActiveLandmarks] = {};
    bool reached[kActiveLandmarks] = {};
    if (marks) {
      const uint32_t* at = marks + static_cast<size_t>(index(x, y)) * mark_count;
      for (int j = 0; j < active_count; ++j) {
        reached[j] = at[active[j]] != kLandmarkUnreached;
        at_cell[j] = landmark_cost(at[active[j]]);
      }
    }
    uint64_t least = ~uint64_t{0}, nearest = ~uint64_t{0};
    for (int i = 0; i < goal_set->count; ++i) {
      const uint64_t straight_line = octile(goal_set->x[i] - x, goal_set->y[i] - y);
      nearest = std::min(nearest, straight_line);
      if (straight_line >= least) continue;  // its landmarks only raise it
      uint64_t h = straight_line;
      for (int j = 0; j < active_count; ++j) {
        if (!reached[j] || !goal_set->marked[i][j]) continue;
        const uint64_t d = at_cell[j], gd = goal_set->marks[i][j];
        h = std::max(h, d > gd ? d - gd : gd - d);
      }
      least = std::min(least, h);
    }
    *near = nearest;
    return least;
  }

  uint64_t box_estimate(int32_t x, int32_t y, uint64_t* near) const {
    const GoalSet& b = *goal_set;
    const int32_t dx = std::max({b.low_x - x, x - b.high_x, 0}),
                  dy = std::max({b.low_y - y, y - b.high_y, 0});
    uint64_t h = octile(dx, dy);
    *near = h;
    if (!marks) return h;
    const uint32_t* at = marks + static_cast<size_t>(index(x, y)) * mark_count;
    for (int j = 0; j < active_count; ++j) {
      const uint32_t v = at[active[j]];
      if (v == kLandmarkUnreached) continue;
      const uint64_t d = landmark_cost(v);
      if (d < b.low_mark[j]) h = std::max(h, b.low_mark[j] - d);
      if (d > b.high_mark[j]) h = std::max(h, d - b.high_mark[j]);
    }
    return h;
  }

  // With kMany: the landmarks whose bounds between the start and the goals,
  // summed over the goals, are the largest become the active ones (exact
  // tables only: with scaled ones the estimate is the octile distance).
  void use_goal_landmarks(const ShortestLandmarks* l, int32_t start_x, int32_t start_y) {
    if (!l || !l->table || l->count < 1 || l->count > kMostLandmarks) return;
    marks = l->table;
    mark_count = l->count;
    const uint32_t* from = marks + static_cast<size_t>(index(start_x, start_y)) * mark_count;
    uint64_t score[kMostLandmarks] = {};
    bool usable[kMostLandmarks] = {};
    for (int k = 0; k < mark_count; ++k) {
      usable[k] = from[k] != kLandmarkUnreached;
      for (int i = 0; i < goal_set->count && usable[k]; ++i) {
        const uint32_t to =
            marks[static_cast<size_t>(index(goal_set->x[i], goal_set->y[i])) * mark_count + k];
        if (to == kLandmarkUnreached) continue;
        const uint64_t a = landmark_cost(to), b = landmark_cost(from[k]);
        score[k] += (a > b ? a - b : b - a) >> 8;
      }
    }
    // Fewer than a single goal's where each is read once per goal.
    const int most = goal_set->by_box || goal_set->count <= 2 ? kActiveLandmarks : 4;
    while (active_count < most) {
      int best = -1;
      for (int k = 0; k < mark_count; ++k)
        if (usable[k] && (best < 0 || score[k] > score[best])) best = k;
      if (best < 0) break;
      usable[best] = false;
      uint64_t low = ~uint64_t{0}, high = 0;
      bool all = true;
      for (int i = 0; i < goal_set->count; ++i) {
        const uint32_t to =
            marks[static_cast<size_t>(index(goal_set->x[i], goal_set->y[i])) * mark_count + best];
        goal_set->marked[i][active_count] = to != kLandmarkUnreached;
        goal_set->marks[i][active_count] = landmark_cost(to);
        all = all && to != kLandmarkUnreached;
        low = std::min(low, landmark_cost(to));
        high = std::max(high, landmark_cost(to));
      }
      // A goal the landmark misses leaves the span unbounded.
      if (goal_set->by_box && !all) continue;
      goal_set->low_mark[active_count] = low;
      goal_set->high_mark[active_count] = high;
      active[active_count++] = best;
    }
  }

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
    if (kMany && e.f > cutoff) return;
    if (!shortest_queue_push(*open, e)) out_of_memory = true;
  }

  ShortestHeapEntry entry(int32_t x, int32_t y, uint64_t g) const {
    if constexpr (kMany) {
      uint64_t near = 0;
      const uint64_t h = many_estimate(x, y, &near);
      return ShortestHeapEntry{g + h, order_of(near, x, y)};
    }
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
    int32_t goal_pos = y == goal_y ? goal_x : -1;
    if constexpr (kMany) goal_pos = goal_on_line<true, kStep>(x, y);
    const int32_t r = shortest_scan::scan<kRule, kStep>(
        rows + y * row_stride, static_cast<uint32_t>(x + kStep), row_stride, goal_pos);
    if constexpr (!std::is_same_v<Tracer, NoTrace>) trace_scan(x, y, kStep, 0, r);
    if (r >= 0)
      relax(r, y, g + static_cast<uint64_t>(std::abs(r - x)) * kStraight, parent, straight_x(kStep));
  }

  template <int kStep>
  void scan_column(int32_t x, int32_t y, uint64_t g, uint32_t parent) {
    int32_t goal_pos = x == goal_x ? goal_y : -1;
    if constexpr (kMany) goal_pos = goal_on_line<false, kStep>(x, y);
    const int32_t r = shortest_scan::scan<kRule, kStep>(
        columns + x * column_stride, static_cast<uint32_t>(y + kStep), column_stride, goal_pos);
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

  // Asks early for the wall words that the walk's stop after (x, y) will
  // read (its step tests and both scans), the event line being at hand:
  // each stop's words are cache lines of their own, and fetched only once
  // the walk is there they would follow one another's misses. Only on a
  // large area (`fetch`): on one the caches hold it costs more than it
  // saves. Inlined by force: a function of prefetches alone has no effect
  // the compiler keeps a call for.
  template <int kDx, int kDy>
  [[gnu::always_inline]] void fetch_after(const uint64_t* line, int32_t x, int32_t y) const {
    if (kDx > 0 ? x >= width - 1 : x <= 0) return;  // the border: nothing after it
    const int32_t ax = next_event<kDx>(line, x);
    const int32_t ay = y + (ax - x) * kDx * kDy;
    if (ay < 1 || ay > height - 2) return;
    const uint8_t* row = rows + static_cast<int64_t>(ay) * row_stride + (ax >> 3);
    __builtin_prefetch(row - row_stride);
    __builtin_prefetch(row);
    __builtin_prefetch(row + row_stride);
    const uint8_t* column = columns + static_cast<int64_t>(ax) * column_stride + (ay >> 3);
    __builtin_prefetch(column - column_stride);
    __builtin_prefetch(column);
    __builtin_prefetch(column + column_stride);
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
      if constexpr (kMany) {
        for (int i = 0; i < goal_set->count; ++i) {
          const int32_t column_x = goal_set->x[i], row_x = x + (goal_set->y[i] - y) * kDx * kDy;
          if ((column_x - at) * kDx > 0 && (column_x - stop) * kDx < 0) stop = column_x;
          if ((row_x - at) * kDx > 0 && (row_x - stop) * kDx < 0) stop = row_x;
        }
        return stop;
      }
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
        if constexpr (kFetch) fetch_after<kDx, kDy>(line, next, y + (next - x) * kDx * kDy);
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
      if (kMany ? goal_at(x, y) >= 0 : x == goal_x && y == goal_y) {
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

  // The event word a walk from (x, y) reads first: asked for before the
  // expansion's scans, so that its miss overlaps theirs and the other
  // walks'.
  template <int kDx, int kDy>
  [[gnu::always_inline]] void fetch_walk_start(int32_t x, int32_t y) const {
    if constexpr (kLeap && kFetch) {
      const int32_t l =
          kNarrow ? event_line_narrow(kDx == kDy, x, y, height) : event_line_any(kDx == kDy, x, y, height);
      const uint64_t* line =
          events + (static_cast<int64_t>(event_map_index(kDx, kDy)) * height + l) * event_words;
      __builtin_prefetch(line + ((x + kDx) >> 6));
    }
  }

  void expand(int32_t x, int32_t y, uint64_t g, uint32_t cell, uint32_t arrivals) {
    const uint32_t next = successors(x, y, arrivals);
    if (next & (1u << kSouthEast)) fetch_walk_start<+1, +1>(x, y);
    if (next & (1u << kNorthEast)) fetch_walk_start<+1, -1>(x, y);
    if (next & (1u << kSouthWest)) fetch_walk_start<-1, +1>(x, y);
    if (next & (1u << kNorthWest)) fetch_walk_start<-1, -1>(x, y);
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

  // The start as the open list's only entry; false when the list's memory
  // could not be had.
  bool open_at(int32_t start_x, int32_t start_y) {
    const uint32_t start = index(start_x, start_y);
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
    return true;
  }

  // Best first from the start; true when the goal was taken from the open list.
  bool run(int32_t start_x, int32_t start_y, uint64_t& expanded) {
    const uint32_t goal = index(goal_x, goal_y);
    if (!open_at(start_x, start_y)) return false;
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

  // With kMany: best first from the start until f passes the first goal
  // taken by the margin; `taken[i]` gets goal i's cost when it was taken
  // within that (~0 else). False when no goal was taken.
  bool run_many(int32_t start_x, int32_t start_y, uint64_t& expanded, uint64_t (&taken)[kMostShortestGoals],
                uint64_t* limit) {
    if (!open_at(start_x, start_y)) return false;
    *limit = ~uint64_t{0};
    bool any = false;
    int left = goal_set->count;
    ShortestHeapEntry top;
    while (!out_of_memory && shortest_queue_pop(*open, &top, &out_of_memory)) {
      if (top.f > *limit) break;
      const int32_t x = static_cast<int32_t>(top.order & 0xFFFF);
      const int32_t y = static_cast<int32_t>((top.order >> 16) & 0xFFFF);
      const uint32_t cell = index(x, y);
      ShortestNode& n = nodes[cell];
      uint32_t& tag = n.tag;
      if (tag & kClosed) continue;
      tag |= kClosed;
      const int goal = goal_at(x, y);
      if (goal >= 0) {
        // Costs of equal length are equal in fixed point; the margin takes in
        // those within the callers' tolerance of 1e-9 (and rounding).
        if (!any) *limit = n.g + ((n.g + kStraight) >> 27);
        any = true;
        cutoff = std::min(cutoff, *limit);
        if (taken[goal] == ~uint64_t{0}) --left;
        taken[goal] = n.g;
        if (left == 0) break;
      }
      ++expanded;
      expand(x, y, n.g, cell, tag & kArrivals);
    }
    return any;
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
template <MoveRule kRule, bool kLeap, class Tracer, bool kNarrow = false, bool kFetch = false>
int search_with(ShortestMemory& m, const WallView& w, const ShortestQuery& q, const ShortestEvents* e,
                const ShortestLandmarks* l, uint64_t probe_after, Tracer tracer) {
  Search<kRule, kLeap, Tracer, kNarrow, false, kFetch> s{m.nodes.data(),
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

// The nearest of the goal set: 1 a goal taken, 0 none, -1 no memory.
template <MoveRule kRule, bool kLeap, bool kNarrow>
int search_many_with(ShortestMemory& m, const WallView& w, const ShortestGoalsQuery& q,
                     const ShortestEvents* e, const ShortestLandmarks* l, GoalSet& goals,
                     uint64_t (&taken)[kMostShortestGoals], uint64_t* limit) {
  Search<kRule, kLeap, NoTrace, kNarrow, true> s{m.nodes.data(),
                                                 &m.open,
                                                 false,
                                                 w.rows,
                                                 w.columns,
                                                 w.row_stride,
                                                 w.column_stride,
                                                 w.width,
                                                 w.height,
                                                 -1,
                                                 -1,
                                                 m.stamp,
                                                 kLeap ? e->maps : nullptr,
                                                 kLeap ? e->words : 0,
                                                 NoTrace{}};
  s.goal_set = &goals;
  if (q.cutoff < 0x1p29) {
    const uint64_t c = static_cast<uint64_t>(std::ceil(q.cutoff * static_cast<double>(kStraight)));
    s.cutoff = c + ((c + kStraight) >> 27);
  }
  s.use_goal_landmarks(l, q.start_x, q.start_y);
  const bool found = s.run_many(q.start_x, q.start_y, m.expanded, taken, limit);
  return s.out_of_memory ? -1 : found ? 1 : 0;
}

template <MoveRule kRule>
int search_many_rule(ShortestMemory& m, const WallView& w, const ShortestGoalsQuery& q,
                     const ShortestEvents* e, const ShortestLandmarks* l, GoalSet& goals,
                     uint64_t (&taken)[kMostShortestGoals], uint64_t* limit) {
  if (!e || !e->maps) return search_many_with<kRule, false, false>(m, w, q, e, l, goals, taken, limit);
  return w.width <= w.height ? search_many_with<kRule, true, true>(m, w, q, e, l, goals, taken, limit)
                             : search_many_with<kRule, true, false>(m, w, q, e, l, goals, taken, limit);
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
  if (static_cast<uint64_t>(w.width) * static_cast<uint64_t>(w.height) > kCachedAreaCells)
    return w.width <= w.height
               ? search_with<kRule, true, NoTrace, true, true>(m, w, q, e, l, probe_after, NoTrace{})
               : search_with<kRule, true, NoTrace, false, true>(m, w, q, e, l, probe_after, NoTrace{});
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

// Node records for the view's area, and a fresh stamp. False without memory.
bool nodes_ready(ShortestMemory& m, const WallView& w) {
  const size_t cells = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
  if (m.nodes.size() < cells) {
    // Fresh records come zeroed: no query's stamp.
    pool_array_free(m.nodes);
    m.stamp = 0;
    if (!pool_array_reserve_exact(m.nodes, cells)) return false;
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
  return true;
}

bool view_fits(const WallView& w) {
  const auto side_fits = [](int32_t side) { return side >= 8 && side <= kMostShortestSide && side % 8 == 0; };
  return w.rows && w.columns && side_fits(w.width) && side_fits(w.height) && w.row_stride == w.width / 8 &&
         w.column_stride == w.height / 8;
}

bool inner_cell(const WallView& w, int32_t x, int32_t y) {
  return x >= 1 && x <= w.width - 2 && y >= 1 && y <= w.height - 2;
}

// The length of the path the parent chain holds from `start` to `goal`.
double chain_length(const ShortestMemory& m, uint32_t width, uint32_t start, uint32_t goal) {
  int64_t straight = 0, diagonal_steps = 0;
  for (uint32_t c = goal; c != start; c = m.nodes[c].parent) {
    const uint32_t p = m.nodes[c].parent;
    const int64_t ax = std::abs(static_cast<int64_t>(c % width) - static_cast<int64_t>(p % width));
    const int64_t ay = std::abs(static_cast<int64_t>(c / width) - static_cast<int64_t>(p / width));
    straight += std::max(ax, ay) - std::min(ax, ay);
    diagonal_steps += std::min(ax, ay);
  }
  return static_cast<double>(straight) + static_cast<double>(diagonal_steps) * M_SQRT2;
}

}  // namespace

ShortestStatus shortest_path_to_nearest(ShortestMemory& m, const WallView& w, const ShortestGoalsQuery& q,
                                        const ShortestEvents* events, const ShortestLandmarks* landmarks,
                                        ShortestReachedGoal (&reached)[kMostShortestGoals],
                                        int* reached_count) {
  shortest_clear(m);
  *reached_count = 0;
  if (!view_fits(w) || !q.goals || q.goal_count < 1 || q.goal_count > kMostShortestGoals ||
      std::isnan(q.cutoff))
    return ShortestStatus::kBadArgument;
  if (!inner_cell(w, q.start_x, q.start_y)) return ShortestStatus::kOutOfRange;
  GoalSet goals;
  for (int i = 0; i < q.goal_count; ++i) {
    if (!inner_cell(w, q.goals[i].x, q.goals[i].y)) return ShortestStatus::kOutOfRange;
    if (wall_view_wall(w, q.goals[i].x, q.goals[i].y)) return ShortestStatus::kBadArgument;
    goals.x[i] = q.goals[i].x;
    goals.y[i] = q.goals[i].y;
  }
  goals.count = q.goal_count;
  goals.by_box = q.box_estimate;
  for (int i = 0; i < goals.count; ++i) {
    goals.columns |= uint64_t{1} << (goals.x[i] & 63);
    goals.rows |= uint64_t{1} << (goals.y[i] & 63);
  }
  goals.low_x = *std::min_element(goals.x, goals.x + goals.count);
  goals.high_x = *std::max_element(goals.x, goals.x + goals.count);
  goals.low_y = *std::min_element(goals.y, goals.y + goals.count);
  goals.high_y = *std::max_element(goals.y, goals.y + goals.count);
  if (wall_view_wall(w, q.start_x, q.start_y) || q.cutoff < 0) return ShortestStatus::kNoPath;
  if (!nodes_ready(m, w)) {
    shortest_clear(m);
    return ShortestStatus::kNoMemory;
  }
  uint64_t taken[kMostShortestGoals];
  std::fill(std::begin(taken), std::end(taken), ~uint64_t{0});
  uint64_t limit = 0;
  const int found =
      q.rule == MoveRule::kNoCornerCut
          ? search_many_rule<MoveRule::kNoCornerCut>(m, w, q, events, landmarks, goals, taken, &limit)
          : search_many_rule<MoveRule::kToolkit>(m, w, q, events, landmarks, goals, taken, &limit);
  if (found < 0) {
    shortest_clear(m);
    return ShortestStatus::kNoMemory;
  }
  if (found == 0) return ShortestStatus::kNoPath;
  const uint32_t width = static_cast<uint32_t>(w.width);
  const uint32_t start = static_cast<uint32_t>(q.start_y) * width + static_cast<uint32_t>(q.start_x);
  int count = 0;
  for (int i = 0; i < q.goal_count; ++i) {
    if (taken[i] > limit) continue;
    const uint32_t goal = static_cast<uint32_t>(goals.y[i]) * width + static_cast<uint32_t>(goals.x[i]);
    reached[count++] = ShortestReachedGoal{i, chain_length(m, width, start, goal)};
  }
  std::sort(reached, reached + count, [&](const ShortestReachedGoal& a, const ShortestReachedGoal& b) {
    return taken[a.goal] != taken[b.goal] ? taken[a.goal] < taken[b.goal] : a.goal < b.goal;
  });
  *reached_count = count;
  return ShortestStatus::kFound;
}

bool shortest_take_path(ShortestMemory& m, int32_t width, ShortestCell start, ShortestCell goal,
                        bool want_cells) {
  shortest_clear(m);
  const uint32_t w = static_cast<uint32_t>(width);
  if (write_answer(m, width, static_cast<uint32_t>(start.y) * w + static_cast<uint32_t>(start.x),
                   static_cast<uint32_t>(goal.y) * w + static_cast<uint32_t>(goal.x), want_cells))
    return true;
  shortest_clear(m);
  return false;
}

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
  if (!view_fits(w)) return ShortestStatus::kBadArgument;
  if (!inner_cell(w, q.start_x, q.start_y) || !inner_cell(w, q.goal_x, q.goal_y))
    return ShortestStatus::kOutOfRange;
  if (wall_view_wall(w, q.start_x, q.start_y) || wall_view_wall(w, q.goal_x, q.goal_y))
    return ShortestStatus::kNoPath;
  const auto no_memory = [&] {
    shortest_clear(m);
    return ShortestStatus::kNoMemory;
  };
  if (!nodes_ready(m, w)) return no_memory();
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
  const uint64_t area = static_cast<uint64_t>(w.width) * static_cast<uint64_t>(w.height);
  const uint64_t probe_first = area > kCachedAreaCells ? kLargeAreaProbeFirstWords : kProbeFirstWords;
  if (probe_words != 0 && probe_words <= probe_first &&
      octile_probe(w, q.rule, start, goal, m.probe, m.waypoints))
    return finish_answer(m, q.want_cells) ? ShortestStatus::kFound : no_memory();
  const uint64_t probe_after = probe_words > probe_first ? probe_words / kProbeWordsPerNode : 0;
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
