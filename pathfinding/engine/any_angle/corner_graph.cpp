#include "pathfinding/engine/any_angle/corner_graph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "pathfinding/engine/any_angle/corner_geometry.h"
#include "pathfinding/engine/any_angle/visible_corners.h"
#include "pathfinding/engine/grid/derived_maps.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/pool_array.h"

namespace {

constexpr int64_t kLeastStepNs = 50000;

struct CornerGraphState {
  PoolArray<uint32_t> first;    // (width + 1) x (height + 1) + 1 entries once complete
  PoolArray<uint32_t> targets;  // the edges
  int32_t width = 0;            // the area the graph was made for
  int32_t height = 0;
  // Complete and matching the walls of version `ready_at`.
  std::atomic<bool> ready{false};
  std::atomic<uint64_t> ready_at{0};
  std::mutex lock;  // held by the query taking a build step

  bool building = false;
  uint64_t build_for = 0;  // the wall version the build under way reads
  uint64_t seen_for = 0;   // the version the latest query saw; a build starts at the second
  bool given_up = false;   // for `build_for`: too many edges, or no memory
  bool lacked_memory = false;
  uint32_t cursor = 0;  // the next grid point to take
  uint64_t corners = 0;
  // Per build step: the corners one sweep found, and the sweep's rows.
  PoolArray<uint32_t> found;
  SweepMemory sweep;
  std::atomic<uint64_t> search_ns{0};
  std::atomic<bool> off{false};
  std::atomic<uint64_t> builds{0};
  std::atomic<uint64_t> steps{0};
};

void free_graph(CornerGraphState& st) {
  pool_array_free(st.first);
  pool_array_free(st.targets);
  pool_array_free(st.found);
  sweep_memory_free(st.sweep);
}

void release_state(CornerGraphState& st) {
  free_graph(st);
  st.ready.store(false, std::memory_order_relaxed);
  st.ready_at.store(0, std::memory_order_relaxed);
  st.building = false;
  st.given_up = false;
  st.lacked_memory = false;
  st.seen_for = 0;
  st.width = st.height = 0;
}

const int kSlot = derived_map_register(DerivedMapOf<CornerGraphState, release_state>::kind);

CornerGraphState* graph_made(const Grid& grid) {
  return static_cast<CornerGraphState*>(derived_map_state(grid.derived, kSlot));
}

CornerGraphState* graph_existing(const Grid& grid) {
  return static_cast<CornerGraphState*>(derived_map_existing(grid.derived, kSlot));
}

uint64_t grid_points(const Grid& grid) {
  return static_cast<uint64_t>(grid.width + 1) * static_cast<uint64_t>(grid.height + 1);
}

bool usable(const Grid& grid, const CornerGraphState& st) {
  return st.ready.load(std::memory_order_acquire) &&
         st.ready_at.load(std::memory_order_relaxed) == grid.changes.version && st.width == grid.width &&
         st.height == grid.height;
}

struct Collect {
  const Grid& grid;
  CornerGraphState& st;
  AnyAnglePoint origin;
  AnyAnglePoint wall;
  bool out_of_memory = false;
};

// A corner the sweep saw from the origin: kept when the segment may be part
// of a taut path at both its ends and is clear.
void found_corner(void* context, AnyAnglePoint p) {
  auto* c = static_cast<Collect*>(context);
  if (p == c->origin) return;
  const AnyAnglePoint step{p.x - c->origin.x, p.y - c->origin.y};
  if (!taut_direction(c->wall, step)) return;
  if (!taut_direction(wall_side(c->grid, p), AnyAnglePoint{-step.x, -step.y})) return;
  if (!swept_segment_clear(c->grid, c->origin, p)) return;
  if (!pool_array_push(c->st.found, pack_corner(p.x / 2, p.y / 2))) c->out_of_memory = true;
}

// The edges of the corner at grid point (x, y), appended to the targets.
// False without memory.
bool add_edges(const Grid& grid, CornerGraphState& st, int32_t x, int32_t y) {
  const AnyAnglePoint origin{2 * x, 2 * y};
  const AnyAnglePoint wall = wall_side(grid, origin);
  Collect c{grid, st, origin, wall};
  st.found.clear();
  // The two quadrants beside the wall (taut_direction), each a wedge of
  // two closed half-planes: x * wall.x >= 0 and y * wall.y <= 0, then the
  // mirror.
  for (int32_t side : {1, -1}) {
    SweepWedge wedge;
    wedge.bounds[0] = {AnyAnglePoint{0, -side * wall.x}, 1};
    wedge.bounds[1] = {AnyAnglePoint{-side * wall.y, 0}, 1};
    wedge.count = 2;
    if (!sweep_visible_corners(grid, origin, wedge, st.sweep, found_corner, &c) || c.out_of_memory)
      return false;
  }
  std::sort(st.found.begin(), st.found.end());
  uint32_t* end = std::unique(st.found.begin(), st.found.end());
  const size_t count = static_cast<size_t>(end - st.found.begin());
  // The quadrant a path turning towards the wall's side leaves by first,
  // then the other; each in the order of its directions from the wall's
  // diagonal outwards, the first quadrant's forwards and the second's
  // backwards, so that the search stops at the first that does not turn.
  const auto step_to = [&](uint32_t packed) {
    return AnyAnglePoint{2 * corner_x(packed) - origin.x, 2 * corner_y(packed) - origin.y};
  };
  uint32_t* split =
      std::partition(st.found.begin(), end, [&](uint32_t index) { return cross(step_to(index), wall) > 0; });
  const auto clockwise = [&](uint32_t a, uint32_t b) { return cross(step_to(a), step_to(b)) < 0; };
  std::sort(st.found.begin(), split, clockwise);
  std::sort(split, end, clockwise);
  if (!pool_array_reserve(st.targets, st.targets.count + count + 1)) return false;
  st.targets.items[st.targets.count++] = static_cast<uint32_t>(split - st.found.begin());
  std::copy(st.found.begin(), end, st.targets.end());
  st.targets.count += count;
  ++st.corners;
  return true;
}

bool give_up(CornerGraphState& st, bool no_memory) {
  st.building = false;
  st.given_up = true;
  st.lacked_memory = no_memory;
  pool_array_free(st.targets);
  pool_array_free(st.first);
  return false;
}

bool start_build(const Grid& grid, CornerGraphState& st) {
  st.ready.store(false, std::memory_order_relaxed);
  st.building = true;
  st.build_for = grid.changes.version;
  st.given_up = false;
  st.lacked_memory = false;
  st.cursor = 0;
  st.corners = 0;
  st.targets.clear();
  const uint64_t points = grid_points(grid);
  if (points + 1 > UINT32_MAX) return give_up(st, false);
  if (!pool_array_reserve_exact(st.first, static_cast<size_t>(points + 1))) return give_up(st, true);
  st.first.count = static_cast<size_t>(points + 1);
  st.width = grid.width;
  st.height = grid.height;
  return true;
}

// Takes grid points until `deadline` (none: to the end). True when the
// graph is complete.
bool build_until(const Grid& grid, CornerGraphState& st,
                 const std::chrono::steady_clock::time_point* deadline) {
  const uint32_t columns = static_cast<uint32_t>(grid.width + 1);
  const uint64_t points = grid_points(grid);
  const uint64_t most_edges = std::min<uint64_t>(kMostEdgesPerPoint * points, UINT32_MAX);
  uint32_t taken = 0;
  while (st.cursor < points) {
    const uint32_t p = st.cursor;
    const auto x = static_cast<int32_t>(p % columns), y = static_cast<int32_t>(p / columns);
    st.first[p] = static_cast<uint32_t>(st.targets.count);
    if (convex_corner(grid, x, y)) {
      if (!add_edges(grid, st, x, y)) return give_up(st, true);
      if (st.targets.count > most_edges) return give_up(st, false);
      // The clock is read every few corners: a sweep is a few microseconds.
      if (deadline && (++taken & 7) == 0 && std::chrono::steady_clock::now() >= *deadline) {
        ++st.cursor;
        return false;
      }
    }
    ++st.cursor;
  }
  st.first[points] = static_cast<uint32_t>(st.targets.count);
  // The build's scratch goes back; the graph stays.
  pool_array_free(st.found);
  sweep_memory_free(st.sweep);
  return true;
}

// Under the lock: true when the graph is complete for the current walls.
bool advance(const Grid& grid, CornerGraphState& st, bool to_the_end) {
  if (usable(grid, st)) return true;
  const uint64_t now = grid.changes.version;
  if (st.given_up && st.build_for == now) return false;
  if (!to_the_end && st.seen_for != now) {
    st.seen_for = now;
    return false;
  }
  if ((!st.building || st.build_for != now) && !start_build(grid, st)) return false;
  st.steps.fetch_add(1, std::memory_order_relaxed);
  const int64_t step_ns = std::max<int64_t>(kLeastStepNs, static_cast<int64_t>(st.search_ns.load() / 4));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(step_ns);
  if (!build_until(grid, st, to_the_end ? nullptr : &deadline)) return false;
  st.building = false;
  st.ready_at.store(now, std::memory_order_relaxed);
  st.ready.store(true, std::memory_order_release);
  st.builds.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void give(const CornerGraphState& st, CornerGraph* out) {
  out->first = st.first.data();
  out->targets = st.targets.data();
  out->sees_far = st.targets.count > kFarSightEdges * st.corners;
}

}  // namespace

bool corner_graph_current(const Grid& grid, CornerGraph* out) {
  if (grid.width <= 0) return false;
  CornerGraphState* st = graph_made(grid);
  if (!st || st->off.load(std::memory_order_relaxed)) return false;
  if (usable(grid, *st)) {
    give(*st, out);
    return true;
  }
  std::unique_lock<std::mutex> hold(st->lock, std::try_to_lock);
  if (!hold.owns_lock()) return false;  // another query is taking the step
  if (!advance(grid, *st, false)) return false;
  give(*st, out);
  return true;
}

bool corner_graph_finish(const Grid& grid) {
  if (grid.width <= 0) return true;
  CornerGraphState* st = graph_made(grid);
  if (!st) return false;
  if (st->off.load(std::memory_order_relaxed)) return true;
  std::lock_guard<std::mutex> hold(st->lock);
  if (st->given_up && st->lacked_memory && st->build_for == grid.changes.version) st->given_up = false;
  return advance(grid, *st, true) || !st->lacked_memory;
}

void corner_graph_note_search_time(const Grid& grid, uint64_t nanoseconds) {
  if (CornerGraphState* st = graph_existing(grid))
    st->search_ns.store(nanoseconds, std::memory_order_relaxed);
}

void corner_graph_set_off(const Grid& grid, bool off) {
  if (CornerGraphState* st = graph_made(grid)) st->off.store(off, std::memory_order_relaxed);
}

CornerGraphStats corner_graph_stats(const Grid& grid) {
  CornerGraphStats s;
  CornerGraphState* st = graph_existing(grid);
  if (!st) return s;
  std::lock_guard<std::mutex> hold(st->lock);
  s.builds = st->builds.load(std::memory_order_relaxed);
  s.steps = st->steps.load(std::memory_order_relaxed);
  s.ready = usable(grid, *st);
  s.given_up = st->given_up && st->build_for == grid.changes.version;
  if (s.ready) {
    s.corners = st->corners;
    s.edges = st->targets.count;
  }
  s.bytes = (st->first.capacity + st->targets.capacity + st->found.capacity) * sizeof(uint32_t) +
            (st->sweep.current.capacity + st->sweep.next.capacity) * sizeof(SlopeInterval);
  return s;
}
