#include "pathfinding/engine/any_angle/any_angle_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pathfinding/engine/any_angle/corner_geometry.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/huge_pages.h"
#include "pathfinding/engine/grid/populate_pages.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace {

struct Search {
  const Grid& grid;
  AnyAngleMemory& m;
  const SearchTrace* trace;
  const CornerGraph* graph;  // or null: every expansion sweeps
  int32_t columns;           // grid points per row: width + 1
  int32_t start, goal;
  AnyAnglePoint start_point, goal_point;
  uint32_t stamp;
  // The node being expanded and what its successors must satisfy.
  int32_t from = 0;
  AnyAnglePoint from_point{};
  double from_g = 0;
  bool bent = false;  // the node has a parent: successors must keep the path taut
  AnyAnglePoint incoming{}, wall{};
  int32_t turn = 0;
  bool out_of_memory = false;
  // No path longer than this (doubled units) is of use: a known path's
  // length, then the goal's cost once it has one.
  double bound = HUGE_VAL;
};

AnyAnglePoint point_of(const Search& s, int32_t node) {
  if (node == s.start) return s.start_point;
  if (node == s.goal) return s.goal_point;
  return {2 * (node % s.columns), 2 * (node / s.columns)};
}

// A node's tag: the query's stamp above two flags.
constexpr uint32_t kClosed = 1;
// In the goal's block's list (CornerGraph::block_first): the only corners
// from which the goal's segment can be clear and taut.
constexpr uint32_t kSeesGoal = 2;
constexpr int kFlagBits = 2;
bool touched(const Search& s, int32_t node) { return (s.m.nodes[node].tag >> kFlagBits) == s.stamp; }
bool closed(const Search& s, int32_t node) { return touched(s, node) && (s.m.nodes[node].tag & kClosed); }
// The tag of a node given a cost now: the flags it was given for this query stay.
uint32_t reached_tag(const Search& s, int32_t node) {
  return (s.stamp << kFlagBits) | (touched(s, node) ? s.m.nodes[node].tag & kSeesGoal : 0);
}

// Ties taken by node, and equal costs kept from the lower-numbered parent
// (relax), so that the order in which successors are found cannot change
// the answer: a query gives the same path whether its corners are expanded
// from the corner graph or by sweeps, before and after the graph is built.
// An untested entry comes before a settled one of the same node and f, so
// that its parent is weighed as the tie rule says (settle). The order as
// one integer: f's bits (f is positive, so they order as f does), then the
// node, then `via`, compared without branches.
inline unsigned __int128 order_key(const AnyAngleEntry& e) {
  const uint64_t tie =
      (static_cast<uint64_t>(static_cast<uint32_t>(e.node)) << 32) | static_cast<uint32_t>(e.via);
  uint64_t bits;
  std::memcpy(&bits, &e.f, sizeof bits);
  return (static_cast<unsigned __int128>(bits) << 64) | tie;
}

// The open list: a 4-ary heap on order_key, half as deep as a binary one
// (the expansions' pops dominate on mazes).
constexpr size_t kArity = 4;

void sift_down(AnyAngleEntry* heap, size_t count, size_t i, AnyAngleEntry e) {
  const unsigned __int128 key = order_key(e);
  for (;;) {
    const size_t first = kArity * i + 1;
    if (first >= count) break;
    size_t best = first;
    unsigned __int128 best_key = order_key(heap[first]);
    const size_t end = std::min(first + kArity, count);
    for (size_t c = first + 1; c < end; ++c) {
      const unsigned __int128 k = order_key(heap[c]);
      if (k < best_key) {
        best = c;
        best_key = k;
      }
    }
    if (best_key >= key) break;
    heap[i] = heap[best];
    i = best;
  }
  heap[i] = e;
}

void heap_push_last(PoolArray<AnyAngleEntry>& open) {
  AnyAngleEntry* heap = open.items;
  size_t i = open.count - 1;
  const AnyAngleEntry e = heap[i];
  const unsigned __int128 key = order_key(e);
  while (i > 0) {
    const size_t parent = (i - 1) / kArity;
    if (order_key(heap[parent]) <= key) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = e;
}

AnyAngleEntry heap_pop(PoolArray<AnyAngleEntry>& open) {
  const AnyAngleEntry top = open.items[0];
  const AnyAngleEntry last = open.items[--open.count];
  if (open.count > 0) sift_down(open.items, open.count, 0, last);
  return top;
}

void heap_make(PoolArray<AnyAngleEntry>& open) {
  for (size_t i = open.count / kArity + 1; i-- > 0;)
    if (i < open.count) sift_down(open.items, open.count, i, open.items[i]);
}

void push_open(Search& s, int32_t node, double f, int32_t via = kSettled) {
  if (!pool_array_push(s.m.open, AnyAngleEntry{f, node, via})) {
    s.out_of_memory = true;
    return;
  }
  heap_push_last(s.m.open);
}

// What is known of the segment to a successor.
enum class Sight {
  kUnknown,  // the full segment test
  kSwept,    // a sweep reported it: it meets no wall's interior
  kClear,    // an edge of the graph
};

void relax(Search& s, int32_t node, AnyAnglePoint p, bool is_goal, Sight sight = Sight::kUnknown) {
  const AnyAnglePoint step{p.x - s.from_point.x, p.y - s.from_point.y};
  if (s.bent) {
    if (sign_of(cross(s.incoming, step)) != s.turn || sign_of(cross(step, s.wall)) != s.turn) return;
  }
  // A corner no taut path can go on from when it comes in this way (the
  // graph keeps no such edge).
  if (!is_goal && sight != Sight::kClear &&
      !taut_direction(wall_side(s.grid, p), AnyAnglePoint{-step.x, -step.y}))
    return;
  if (closed(s, node)) return;
  const double g = s.from_g + distance(s.from_point, p);
  AnyAngleNode& n = s.m.nodes[node];
  const bool tie = touched(s, node) && g == n.g;
  if (touched(s, node) && (g > n.g || (tie && s.from >= n.parent))) return;
  const double f = g + distance(p, s.goal_point);
  if (f > s.bound) return;
  if (sight == Sight::kUnknown ? !segment_clear(s.grid, s.from_point, p)
      : sight == Sight::kSwept ? !swept_segment_clear(s.grid, s.from_point, p)
                               : false)
    return;
  if (is_goal) s.bound = std::min(s.bound, g * (1 + 1e-12));
  n.tag = reached_tag(s, node);
  n.g = g;
  n.parent = s.from;
  if (s.trace)
    s.trace->record(s.trace->context, TraceKind::Scan, s.from_point.x / 2, s.from_point.y / 2, p.x / 2,
                    p.y / 2);
  if (!tie) push_open(s, node, f);  // a tie leaves the node's entry as it is
  if (s.graph && !is_goal) __builtin_prefetch(s.graph->first + node);
}

// An untested entry at the front: true when its segment is clear, with
// the node's record then holding what relax() would have left there had
// the segment been tested when the entry was made.
bool settle(Search& s, const AnyAngleEntry& e) {
  if (closed(s, e.node)) return false;
  const AnyAnglePoint from = point_of(s, e.via), p = point_of(s, e.node);
  if (!segment_clear(s.grid, from, p)) return false;
  const double g = s.m.nodes[e.via].g + distance(from, p);
  AnyAngleNode& n = s.m.nodes[e.node];
  if (touched(s, e.node) && (n.g < g || (n.g == g && n.parent < e.via))) return true;
  n.tag = reached_tag(s, e.node);
  n.g = g;
  n.parent = e.via;
  if (s.trace) s.trace->record(s.trace->context, TraceKind::Scan, from.x / 2, from.y / 2, p.x / 2, p.y / 2);
  return true;
}

void found_corner(void* context, AnyAnglePoint p) {
  auto* s = static_cast<Search*>(context);
  const int32_t node = (p.y / 2) * s->columns + p.x / 2;
  relax(*s, node, p, node == s->goal, Sight::kSwept);
}

// The start's first turns from its block's list instead of a sweep: the
// corners that may see it in their quadrants, each entered at the f its
// segment would give, the segment tested only when the entry comes to the
// front (settle): most never do.
bool join_start(Search& s) {
  const CornerGraph& graph = *s.graph;
  for_each_block_corner(graph, s.from_point.x / 2, s.from_point.y / 2, [&](uint32_t packed) {
    const int32_t x = corner_x(packed), y = corner_y(packed);
    const int32_t node = y * s.columns + x;
    // The goal's segment from the start is known to be blocked.
    if (node == s.start || node == s.goal || graph.first[node] == kNoCorner) return;
    const AnyAnglePoint p{2 * x, 2 * y};
    if (!taut_direction(wall_side(s.grid, p), AnyAnglePoint{s.from_point.x - p.x, s.from_point.y - p.y}))
      return;
    const double f = distance(s.from_point, p) + distance(p, s.goal_point);
    if (f > s.bound) return;
    if (!pool_array_push(s.m.open, AnyAngleEntry{f, node, s.start})) s.out_of_memory = true;
  });
  heap_make(s.m.open);
  return !s.out_of_memory;
}

// The goal's block's corners marked (kSeesGoal) for the query.
void mark_goal_sight(Search& s) {
  for_each_block_corner(*s.graph, s.goal_point.x / 2, s.goal_point.y / 2, [&](uint32_t packed) {
    const int32_t node = corner_y(packed) * s.columns + corner_x(packed);
    s.m.nodes[node] = AnyAngleNode{HUGE_VAL, -1, (s.stamp << kFlagBits) | kSeesGoal};
  });
}

bool expand(Search& s, int32_t node) {
  const AnyAngleNode& n = s.m.nodes[node];
  s.from = node;
  s.from_point = point_of(s, node);
  s.from_g = n.g;
  s.bent = n.parent >= 0;
  SweepWedge wedge;
  if (s.bent) {
    const AnyAnglePoint before = point_of(s, n.parent);
    s.incoming = {s.from_point.x - before.x, s.from_point.y - before.y};
    s.wall = wall_side(s.grid, s.from_point);
    s.turn = sign_of(cross(s.incoming, s.wall));
    // Heading straight at the corner's wall: no taut way on.
    if (s.turn == 0) return true;
    wedge.bounds[0] = {s.incoming, s.turn};
    wedge.bounds[1] = {s.wall, -s.turn};
    wedge.count = 2;
  }
  // The start's own segment to the goal was tested before the search.
  const bool lists = s.graph && s.graph->block_first;
  if (s.bent && (!lists || (n.tag & kSeesGoal))) relax(s, s.goal, s.goal_point, true);
  if (s.out_of_memory) return false;
  if (!s.bent && lists) return join_start(s);
  if (s.bent && s.graph) {
    // A corner (only the start is not): its edges hold every corner the
    // sweep could report that a path may bend round in turn. Those of the
    // turn's quadrant, from the wall outwards, while they turn the way
    // the path does (corner_graph.h).
    const uint32_t at = s.graph->first[node], begin = at + kHeader;
    const uint32_t turning = begin + s.graph->targets[at], end = begin + s.graph->targets[at + 1];
    // Where the turning run ends is found first, the run's records
    // fetched on the way: they lie at random over a grid-sized array, and
    // so their misses overlap instead of coming one per edge.
    const uint32_t first_edge = s.turn > 0 ? begin : end - 1;
    uint32_t stop = first_edge;
    for (; s.turn > 0 ? stop < turning : stop >= turning; stop += s.turn) {
      const uint32_t packed = s.graph->targets[stop];
      const AnyAnglePoint step{2 * corner_x(packed) - s.from_point.x, 2 * corner_y(packed) - s.from_point.y};
      if (sign_of(cross(s.incoming, step)) != s.turn) break;
      __builtin_prefetch(&s.m.nodes[corner_y(packed) * s.columns + corner_x(packed)]);
    }
    for (uint32_t k = first_edge; k != stop; k += s.turn) {
      const uint32_t packed = s.graph->targets[k];
      const int32_t to = corner_y(packed) * s.columns + corner_x(packed);
      relax(s, to, AnyAnglePoint{2 * corner_x(packed), 2 * corner_y(packed)}, to == s.goal, Sight::kClear);
    }
    return !s.out_of_memory;
  }
  wedge.goal = s.goal_point;
  wedge.reach = s.bound - s.from_g;
  return sweep_visible_corners(s.grid, s.from_point, wedge, s.m.sweep, found_corner, &s) && !s.out_of_memory;
}

bool take_path(Search& s) {
  size_t count = 0;
  for (int32_t node = s.goal; node >= 0; node = s.m.nodes[node].parent) ++count;
  if (!pool_array_reserve(s.m.waypoints, count)) return false;
  s.m.waypoints.count = count;
  size_t i = count;
  for (int32_t node = s.goal; node >= 0; node = s.m.nodes[node].parent)
    s.m.waypoints[--i] = point_of(s, node);
  double length = 0;
  for (size_t k = 1; k < count; ++k) length += distance(s.m.waypoints[k - 1], s.m.waypoints[k]);
  s.m.length = length / 2;
  return true;
}

// The cells a query's point touches: any of them may start the path.
int32_t point_cells(const AnyAngleQuery& q, bool goal, int32_t cells[4][2]) {
  const int32_t x = goal ? q.goal_x : q.start_x, y = goal ? q.goal_y : q.start_y;
  if (q.centres) {
    cells[0][0] = x;
    cells[0][1] = y;
    return 1;
  }
  int32_t count = 0;
  for (int32_t dy = -1; dy <= 0; ++dy)
    for (int32_t dx = -1; dx <= 0; ++dx) {
      cells[count][0] = x + dx;
      cells[count][1] = y + dy;
      ++count;
    }
  return count;
}

// True when the region labels prove that no path joins the two points.
bool regions_apart(const Grid& grid, const AnyAngleQuery& q) {
  int32_t a[4][2], b[4][2];
  const int32_t na = point_cells(q, false, a), nb = point_cells(q, true, b);
  bool any_pair = false;
  for (int32_t i = 0; i < na; ++i) {
    if (wall_at(grid, a[i][0], a[i][1])) continue;
    for (int32_t j = 0; j < nb; ++j) {
      if (wall_at(grid, b[j][0], b[j][1])) continue;
      if (!region_labels_apart(grid, a[i][0], a[i][1], b[j][0], b[j][1])) return false;
      any_pair = true;
    }
  }
  return any_pair;
}

}  // namespace

double pulled_length(const Grid& grid, const AnyAnglePoint* points, size_t count) {
  if (count < 2) return 0;
  double length = 0;
  size_t kept = 0;
  for (size_t i = 1; i + 1 < count; ++i) {
    if (segment_clear(grid, points[kept], points[i + 1])) continue;
    length += distance(points[kept], points[i]);
    kept = i;
  }
  return (length + distance(points[kept], points[count - 1])) / 2;
}

void any_angle_clear(AnyAngleMemory& memory) {
  memory.waypoints.clear();
  memory.length = 0;
  memory.expanded = 0;
  memory.straight = false;
}

void any_angle_memory_free(AnyAngleMemory& memory) {
  pool_array_free(memory.nodes);
  pool_array_free(memory.open);
  pool_array_free(memory.waypoints);
  sweep_memory_free(memory.sweep);
  memory = AnyAngleMemory{};
}

AnyAngleStatus any_angle_path(const Grid& grid, AnyAngleMemory& memory, const AnyAngleQuery& q,
                              const SearchTrace* trace) {
  any_angle_clear(memory);
  const auto inner = [&](int32_t x, int32_t y) {
    return x >= 1 && y >= 1 && x <= grid.width - 2 && y <= grid.height - 2;
  };
  if (!inner(q.start_x, q.start_y) || !inner(q.goal_x, q.goal_y)) return AnyAngleStatus::kOutOfRange;
  if (wall_bit(grid, q.start_x, q.start_y) || wall_bit(grid, q.goal_x, q.goal_y))
    return AnyAngleStatus::kNoPath;
  const int32_t offset = q.centres ? 1 : 0;
  const AnyAnglePoint start_point{2 * q.start_x + offset, 2 * q.start_y + offset};
  const AnyAnglePoint goal_point{2 * q.goal_x + offset, 2 * q.goal_y + offset};
  if (!pool_array_reserve(memory.waypoints, 2)) return AnyAngleStatus::kNoMemory;
  if (start_point == goal_point) {
    memory.waypoints[memory.waypoints.count++] = start_point;
    return AnyAngleStatus::kFound;
  }
  if (segment_clear(grid, start_point, goal_point)) {
    memory.waypoints[memory.waypoints.count++] = start_point;
    memory.waypoints[memory.waypoints.count++] = goal_point;
    memory.length = distance(start_point, goal_point) / 2;
    memory.straight = true;
    return AnyAngleStatus::kFound;
  }
  if (regions_apart(grid, q)) return AnyAngleStatus::kNoPath;

  const int32_t columns = grid.width + 1;
  const int64_t points = static_cast<int64_t>(columns) * (grid.height + 1);
  const size_t records = static_cast<size_t>(points + 2);
  if (memory.nodes.capacity < records) {
    // Made afresh rather than grown, and mapped in at once (populate_pages.h);
    // past kMostPopulatedBytes calloc's zero pages are faulted in only where
    // queries go, so a huge grid's memory holds what they touch.
    pool_array_free(memory.nodes);
    memory.stamp = 0;
    if (!pool_array_reserve_exact(memory.nodes, records)) return AnyAngleStatus::kNoMemory;
    const size_t bytes = records * sizeof(AnyAngleNode);
    // On huge pages where the kernel allows: the records are read at random.
    advise_huge_pages(memory.nodes.items, bytes);
    if (bytes <= kMostPopulatedBytes) populate_pages(memory.nodes.items, bytes);
  }
  memory.nodes.count = records;
  if (++memory.stamp >= (1u << 30)) {
    for (AnyAngleNode& n : memory.nodes) n.tag = 0;
    memory.stamp = 1;
  }
  const auto index = [&](AnyAnglePoint p) { return (p.y / 2) * columns + p.x / 2; };
  const int32_t start = q.centres ? static_cast<int32_t>(points) : index(start_point);
  const int32_t goal = q.centres ? static_cast<int32_t>(points + 1) : index(goal_point);
  Search s{grid, memory, trace, q.graph, columns, start, goal, start_point, goal_point, memory.stamp};
  // Doubled, with room for the rounding of the lengths summed.
  if (q.bound > 0) s.bound = 2 * q.bound * (1 + 1e-9) + 1e-9;
  memory.open.clear();
  if (q.graph && q.graph->block_first) mark_goal_sight(s);
  memory.nodes[start] = AnyAngleNode{0, -1, memory.stamp << kFlagBits};
  push_open(s, start, distance(start_point, goal_point));
  while (!memory.open.empty() && !s.out_of_memory) {
    const AnyAngleEntry top = heap_pop(memory.open);
    if (top.via != kSettled && !settle(s, top)) continue;
    const int32_t node = top.node;
    if (closed(s, node)) continue;
    memory.nodes[node].tag |= kClosed;
    ++memory.expanded;
    const AnyAnglePoint p = point_of(s, node);
    if (trace) trace->record(trace->context, TraceKind::Expand, p.x / 2, p.y / 2, p.x / 2, p.y / 2);
    if (node == goal) {
      if (take_path(s)) return AnyAngleStatus::kFound;
      s.out_of_memory = true;
      break;
    }
    // The next corner's edges are fetched while this one is expanded: the
    // graph is larger than the caches on big maps.
    if (s.graph && !memory.open.empty()) {
      const int32_t next = memory.open[0].node;
      if (next < static_cast<int32_t>(points)) {
        const uint32_t at = s.graph->first[next];
        if (at != kNoCorner) __builtin_prefetch(s.graph->targets + at);
      }
    }
    if (!expand(s, node)) s.out_of_memory = true;
  }
  const uint64_t expanded = memory.expanded;
  any_angle_clear(memory);
  memory.expanded = expanded;
  return s.out_of_memory ? AnyAngleStatus::kNoMemory : AnyAngleStatus::kNoPath;
}
