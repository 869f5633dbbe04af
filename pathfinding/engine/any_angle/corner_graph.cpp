#include "pathfinding/engine/any_angle/corner_graph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "pathfinding/engine/any_angle/corner_geometry.h"
#include "pathfinding/engine/any_angle/visible_corners.h"
#include "pathfinding/engine/grid/derived_maps.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/huge_pages.h"
#include "pathfinding/engine/grid/pool_array.h"

namespace {

constexpr int64_t kLeastStepNs = 50000;
// A graph given up for its size is tried again by queries only after this
// many single-cell edits, twice as many after each further time in a row
// (up to kLongestRetrySpan); a bulk edit or corvath_grid_prepare tries at
// once.
constexpr uint64_t kFirstRetrySpan = 16;
constexpr uint64_t kLongestRetrySpan = 1 << 14;
// The blocks' lists are dropped past this many entries per grid point.
constexpr uint64_t kMostBlockEntriesPerPoint = 8;
constexpr uint32_t kNoEdges = kNoCorner;

// A corner of the graph: its grid point (packed; kDead once it is no
// corner) and the box of grid points its sweeps read (SweepExtent), which
// holds every cell whose change can touch its edges.
struct CornerRecord {
  uint32_t packed;
  uint16_t x0, y0, x1, y1;
};

constexpr uint32_t kDead = UINT32_MAX;

struct CornerGraphState {
  // Per grid point the place of its header in `targets` (kNoEdges: no
  // corner); (width + 1) x (height + 1) entries.
  PoolArray<uint32_t> first;
  // Per corner a header (kHeader entries: the first quadrant's count, the
  // count, the corner's record) and its edges. A patched corner's edges go
  // to the end; the old ones stay until the next build.
  PoolArray<uint32_t> targets;
  PoolArray<CornerRecord> records;
  size_t live = 0;    // entries of `targets` in use
  int32_t width = 0;  // the area the graph was made for
  int32_t height = 0;
  // Complete and matching the walls of version `ready_at`.
  std::atomic<bool> ready{false};
  std::atomic<uint64_t> ready_at{0};
  std::mutex lock;  // held by the query taking a build step

  bool building = false;
  // A patch under way, for the single-cell edits since the graph was
  // complete: those up to `patched_to` have had their corners marked in
  // `stale`, of which `stale_done` are recomputed.
  bool patching = false;
  uint64_t patched_to = 0;
  PoolArray<uint32_t> stale;  // packed grid points
  size_t stale_done = 0;
  uint64_t build_for = 0;  // the wall version the build under way reads
  uint64_t seen_for = 0;   // the version the latest query saw; a build starts at the second
  bool given_up = false;   // for `build_for`: too many edges, or no memory
  bool lacked_memory = false;
  uint64_t retry_span = 0;  // after a give-up for size (kFirstRetrySpan); 0 once a build completes
  uint32_t cursor = 0;      // the next grid point to take
  uint64_t corners = 0;
  // Per build step: the corners one sweep found, and the sweep's rows.
  PoolArray<uint32_t> found;
  SweepMemory sweep;
  // The blocks' lists (CornerGraph::block_first): while building, a
  // (block << 32) | corner pair per block a corner's sweeps read, then
  // sorted into `block_first` and `block_corners`; a patch links the
  // corners it recomputes into `block_more` and `more`. `block_seen` holds
  // per block the latest `marking` that listed the corner being swept.
  PoolArray<uint64_t> pairs;
  PoolArray<uint32_t> block_first;
  PoolArray<uint32_t> block_corners;
  PoolArray<uint32_t> block_more;
  PoolArray<CornerLink> more;
  PoolArray<uint32_t> block_seen;
  uint32_t marking = 0;
  bool no_blocks = false;  // dropped for their size (kMostBlockEntriesPerPoint)
  int32_t blocks_across = 0;
  int32_t blocks_down = 0;
  std::atomic<uint64_t> search_ns{0};
  std::atomic<bool> off{false};
  std::atomic<uint64_t> most_edges_per_point{kMostEdgesPerPoint};
  std::atomic<uint64_t> builds{0};
  std::atomic<uint64_t> patches{0};
  std::atomic<uint64_t> steps{0};
};

void free_blocks(CornerGraphState& st) {
  pool_array_free(st.pairs);
  pool_array_free(st.block_first);
  pool_array_free(st.block_corners);
  pool_array_free(st.block_more);
  pool_array_free(st.more);
  pool_array_free(st.block_seen);
}

void free_graph(CornerGraphState& st) {
  pool_array_free(st.first);
  pool_array_free(st.targets);
  pool_array_free(st.records);
  pool_array_free(st.stale);
  pool_array_free(st.found);
  sweep_memory_free(st.sweep);
  free_blocks(st);
}

void release_state(CornerGraphState& st) {
  free_graph(st);
  st.ready.store(false, std::memory_order_relaxed);
  st.ready_at.store(0, std::memory_order_relaxed);
  st.building = false;
  st.patching = false;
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

uint16_t clamp_to(int64_t v, int64_t most) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, most)); }

// The corner being swept goes to the list of each block within a cell of
// the cells read: a pair while building, a link while patching.
struct BlockCollect {
  const Grid& grid;
  CornerGraphState& st;
  uint32_t packed;
  bool out_of_memory = false;
};

void note_blocks(void* context, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  auto* b = static_cast<BlockCollect*>(context);
  CornerGraphState& st = b->st;
  if (st.no_blocks) return;
  const int64_t bx0 = std::max<int64_t>(x0 - 1, 0) >> kBlockShift;
  const int64_t by0 = std::max<int64_t>(y0 - 1, 0) >> kBlockShift;
  const int64_t bx1 = std::min<int64_t>(x1 + 1, b->grid.width - 1) >> kBlockShift;
  const int64_t by1 = std::min<int64_t>(y1 + 1, b->grid.height - 1) >> kBlockShift;
  for (int64_t by = by0; by <= by1; ++by)
    for (int64_t bx = bx0; bx <= bx1; ++bx) {
      const size_t block = static_cast<size_t>(by * st.blocks_across + bx);
      if (st.block_seen[block] == st.marking) continue;
      st.block_seen[block] = st.marking;
      const bool added = st.building ? pool_array_push(st.pairs, (uint64_t{block} << 32) | b->packed)
                                     : pool_array_push(st.more, CornerLink{b->packed, st.block_more[block]});
      if (!added) {
        b->out_of_memory = true;
        return;
      }
      if (!st.building) st.block_more[block] = static_cast<uint32_t>(st.more.count - 1);
    }
  if (st.building && st.pairs.count > kMostBlockEntriesPerPoint * grid_points(b->grid)) {
    // Corners that see far over open ground: the lists would outweigh the
    // graph; the start sweeps instead.
    st.no_blocks = true;
    pool_array_free(st.pairs);
    pool_array_free(st.block_first);
    pool_array_free(st.block_corners);
  }
}

// A new marking for the next corner's blocks.
void next_marking(CornerGraphState& st) {
  if (++st.marking == 0) {
    std::fill(st.block_seen.begin(), st.block_seen.end(), 0u);
    st.marking = 1;
  }
}

// The edges of the corner at grid point (x, y), appended to the targets
// with their header; `record` is the corner's record, kDead for a new one.
// False without memory.
bool add_edges(const Grid& grid, CornerGraphState& st, int32_t x, int32_t y, uint32_t record) {
  const AnyAnglePoint origin{2 * x, 2 * y};
  const AnyAnglePoint wall = wall_side(grid, origin);
  Collect c{grid, st, origin, wall};
  BlockCollect blocks{grid, st, pack_corner(x, y)};
  SweepExtent extent;
  extent.cells = note_blocks;
  extent.cells_context = &blocks;
  next_marking(st);
  st.found.clear();
  // The two quadrants beside the wall (taut_direction), each a wedge of
  // two closed half-planes: x * wall.x >= 0 and y * wall.y <= 0, then the
  // mirror.
  for (int32_t side : {1, -1}) {
    SweepWedge wedge;
    wedge.bounds[0] = {AnyAnglePoint{0, -side * wall.x}, 1};
    wedge.bounds[1] = {AnyAnglePoint{-side * wall.y, 0}, 1};
    wedge.count = 2;
    if (!sweep_visible_corners(grid, origin, wedge, st.sweep, found_corner, &c, &extent) || c.out_of_memory ||
        blocks.out_of_memory)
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
  if (record == kDead) {
    if (!pool_array_push(st.records, CornerRecord{pack_corner(x, y), 0, 0, 0, 0})) return false;
    record = static_cast<uint32_t>(st.records.count - 1);
  }
  // The cells read, as grid points: each cell's four corners.
  CornerRecord& r = st.records[record];
  r.x0 = clamp_to(extent.x0, grid.width);
  r.y0 = clamp_to(extent.y0, grid.height);
  r.x1 = clamp_to(extent.x1 + 1, grid.width);
  r.y1 = clamp_to(extent.y1 + 1, grid.height);
  if (!pool_array_reserve(st.targets, st.targets.count + count + kHeader)) return false;
  st.first[static_cast<size_t>(y) * (grid.width + 1) + x] = static_cast<uint32_t>(st.targets.count);
  st.targets.items[st.targets.count++] = static_cast<uint32_t>(split - st.found.begin());
  st.targets.items[st.targets.count++] = static_cast<uint32_t>(count);
  st.targets.items[st.targets.count++] = record;
  std::copy(st.found.begin(), end, st.targets.end());
  st.targets.count += count;
  st.live += count + kHeader;
  return true;
}

// The corner's edges in use now, to be replaced: no longer live.
void retire_edges(CornerGraphState& st, size_t point) {
  const uint32_t at = st.first[point];
  if (at == kNoEdges) return;
  st.live -= st.targets[at + 1] + kHeader;
  st.first[point] = kNoEdges;
}

bool give_up(CornerGraphState& st, bool no_memory) {
  if (!no_memory) st.retry_span = std::clamp(2 * st.retry_span, kFirstRetrySpan, kLongestRetrySpan);
  st.building = false;
  st.patching = false;
  st.given_up = true;
  st.lacked_memory = no_memory;
  pool_array_free(st.targets);
  pool_array_free(st.first);
  pool_array_free(st.records);
  pool_array_free(st.stale);
  free_blocks(st);
  return false;
}

bool start_build(const Grid& grid, CornerGraphState& st) {
  st.ready.store(false, std::memory_order_relaxed);
  st.building = true;
  st.patching = false;
  st.build_for = grid.changes.version;
  st.given_up = false;
  st.lacked_memory = false;
  st.cursor = 0;
  st.corners = 0;
  st.targets.clear();
  st.records.clear();
  st.live = 0;
  const uint64_t points = grid_points(grid);
  if (points >= UINT32_MAX) return give_up(st, false);
  if (!pool_array_reserve_exact(st.first, static_cast<size_t>(points))) return give_up(st, true);
  st.first.count = static_cast<size_t>(points);
  advise_huge_pages(st.first.items, st.first.count * sizeof(uint32_t));
  st.blocks_across = ((grid.width - 1) >> kBlockShift) + 1;
  st.blocks_down = ((grid.height - 1) >> kBlockShift) + 1;
  const size_t blocks = static_cast<size_t>(st.blocks_across) * static_cast<size_t>(st.blocks_down);
  st.pairs.clear();
  st.more.clear();
  if (!pool_array_reserve_exact(st.block_seen, blocks) || !pool_array_reserve_exact(st.block_more, blocks))
    return give_up(st, true);
  st.block_seen.count = st.block_more.count = blocks;
  std::fill(st.block_seen.begin(), st.block_seen.end(), 0u);
  std::fill(st.block_more.begin(), st.block_more.end(), kNoLink);
  st.marking = 0;
  st.no_blocks = false;
  st.width = grid.width;
  st.height = grid.height;
  return true;
}

bool past(const std::chrono::steady_clock::time_point* deadline, uint32_t& taken) {
  // The clock is read every few corners: a sweep is a few microseconds.
  return deadline && (++taken & 7) == 0 && std::chrono::steady_clock::now() >= *deadline;
}

uint64_t most_edges(const Grid& grid, const CornerGraphState& st) {
  return std::min<uint64_t>(st.most_edges_per_point.load(std::memory_order_relaxed) * grid_points(grid),
                            UINT32_MAX);
}

// Takes grid points until `deadline` (none: to the end). True when the
// graph is complete.
bool build_until(const Grid& grid, CornerGraphState& st,
                 const std::chrono::steady_clock::time_point* deadline) {
  const uint32_t columns = static_cast<uint32_t>(grid.width + 1);
  const uint64_t points = grid_points(grid);
  uint32_t taken = 0;
  while (st.cursor < points) {
    const uint32_t p = st.cursor++;
    const auto x = static_cast<int32_t>(p % columns), y = static_cast<int32_t>(p / columns);
    st.first[p] = kNoEdges;
    if (!convex_corner(grid, x, y)) continue;
    if (!add_edges(grid, st, x, y, kDead)) return give_up(st, true);
    ++st.corners;
    if (st.targets.count > most_edges(grid, st)) return give_up(st, false);
    if (past(deadline, taken)) return false;
  }
  return true;
}

// The build's pairs sorted by block into the blocks' lists. False without
// memory.
bool finish_blocks(CornerGraphState& st) {
  if (st.no_blocks) return true;
  const size_t blocks = st.block_more.count;
  if (!pool_array_reserve_exact(st.block_first, blocks + 1) ||
      !pool_array_reserve_exact(st.block_corners, std::max<size_t>(st.pairs.count, 1)))
    return false;
  st.block_first.count = blocks + 1;
  std::fill(st.block_first.begin(), st.block_first.end(), 0u);
  // Each block's end, then filled from the ends backwards, which leaves
  // each block's start.
  for (uint64_t pair : st.pairs) ++st.block_first[pair >> 32];
  for (size_t b = 1; b < blocks; ++b) st.block_first[b] += st.block_first[b - 1];
  st.block_first[blocks] = static_cast<uint32_t>(st.pairs.count);
  st.block_corners.count = st.pairs.count;
  for (size_t k = st.pairs.count; k-- > 0;) {
    const uint64_t pair = st.pairs[k];
    st.block_corners[--st.block_first[pair >> 32]] = static_cast<uint32_t>(pair);
  }
  pool_array_free(st.pairs);
  return true;
}

// A large built graph's edges and blocks' lists moved to blocks of their
// exact size on huge pages where the kernel allows (huge_pages.h): the
// search reads them at random. Kept where they are without the memory.
void settle_on_huge_pages(PoolArray<uint32_t>& a) {
  constexpr size_t kLeast = size_t{4} << 20;
  if (a.count * sizeof(uint32_t) < kLeast) return;
  PoolArray<uint32_t> moved;
  if (!pool_array_reserve_exact(moved, a.count)) return;
  advise_huge_pages(moved.items, a.count * sizeof(uint32_t));
  std::copy(a.begin(), a.end(), moved.items);
  moved.count = a.count;
  pool_array_free(a);
  a = moved;
}

// Marks what a single-cell change can touch: the corners whose sweeps read
// the cell (a sight line that the cell now stops, or that now passes it,
// met the cell before), and the cell's own four corners, which may have
// become or stopped being corners. False without memory.
void ignore_corner(void*, AnyAnglePoint) {}

// Whether the corner's sight reaches the cell: a sweep of the narrow wedge
// from the corner to the cell's square, kept to a thin ellipse round the
// segments to it, that reads cells within a cell of it. It runs on the
// walls after the change (after every change being patched in): a sight
// line of the walls before that met the cell first at p is clear to p on
// both, so the sweep comes to p. Several cells are exact; a cell's wide
// margins make it err towards reaching. False in `memory` when memory ran out.
bool sight_reaches(const Grid& grid, CornerGraphState& st, uint32_t packed, int32_t cx, int32_t cy,
                   bool& memory) {
  const AnyAnglePoint c{2 * corner_x(packed), 2 * corner_y(packed)};
  AnyAnglePoint q[4];
  for (int k = 0; k < 4; ++k) q[k] = {2 * cx + 2 * (k & 1) - c.x, 2 * cy + (k & 2) - c.y};
  // The square's two extreme directions as seen from the corner (outside
  // it, so less than a half-turn apart).
  int lo = 0, hi = 0;
  for (int i = 0; i < 4; ++i) {
    bool all_left = true, all_right = true;
    for (int k = 0; k < 4; ++k) {
      all_left = all_left && cross(q[i], q[k]) >= 0;
      all_right = all_right && cross(q[i], q[k]) <= 0;
    }
    if (all_left) lo = i;
    if (all_right) hi = i;
  }
  SweepWedge wedge;
  wedge.bounds[0] = {q[lo], 1};
  wedge.bounds[1] = {q[hi], -1};
  wedge.count = 2;
  wedge.goal = {2 * cx + 1, 2 * cy + 1};
  wedge.reach = distance(c, wedge.goal) + 8;
  SweepExtent probe;
  probe.probe = true;
  probe.px = cx;
  probe.py = cy;
  if (!sweep_visible_corners(grid, c, wedge, st.sweep, ignore_corner, nullptr, &probe)) memory = false;
  return probe.touched || !memory;
}

bool mark_stale(const Grid& grid, CornerGraphState& st, const WallChange& change) {
  const int64_t x = change.x, y = change.y;
  bool memory = true;
  for (const CornerRecord& r : st.records) {
    if (r.packed == kDead || x > r.x1 || x + 1 < r.x0 || y > r.y1 || y + 1 < r.y0) continue;
    const int64_t px = corner_x(r.packed), py = corner_y(r.packed);
    const bool own = px >= x && px <= x + 1 && py >= y && py <= y + 1;
    if (!own && !sight_reaches(grid, st, r.packed, change.x, change.y, memory)) continue;
    if (!memory || !pool_array_push(st.stale, r.packed)) return false;
  }
  for (int32_t dy = 0; dy <= 1; ++dy)
    for (int32_t dx = 0; dx <= 1; ++dx)
      if (!pool_array_push(st.stale, pack_corner(change.x + dx, change.y + dy))) return false;
  return true;
}

// Recomputes a grid point marked stale: its edges anew where it is a
// corner, none where it is not.
bool recompute(const Grid& grid, CornerGraphState& st, uint32_t packed) {
  const int32_t x = corner_x(packed), y = corner_y(packed);
  if (x > grid.width || y > grid.height) return true;
  const size_t point = static_cast<size_t>(y) * (grid.width + 1) + x;
  const uint32_t at = st.first[point];
  uint32_t record = at == kNoEdges ? kDead : st.targets[at + 2];
  retire_edges(st, point);
  if (!convex_corner(grid, x, y)) {
    if (record != kDead) {
      st.records[record].packed = kDead;
      --st.corners;
    }
    return true;
  }
  if (record == kDead) ++st.corners;
  return add_edges(grid, st, x, y, record);
}

// Under the lock, for a graph that was complete for earlier walls (or is
// being patched): marks the corners the single-cell edits since touch and
// recomputes them until `deadline`. True when the graph is complete for
// the current walls; false while the patch is under way (`patching` set)
// or when it cannot be made (`patching` cleared: the graph is rebuilt).
bool patch(const Grid& grid, CornerGraphState& st, const std::chrono::steady_clock::time_point* deadline) {
  const bool complete =
      st.ready.load(std::memory_order_relaxed) && st.width == grid.width && st.height == grid.height;
  if (!(st.patching || complete) || st.building) return false;
  const uint64_t now = grid.changes.version;
  if (!st.patching) {
    st.ready.store(false, std::memory_order_relaxed);
    st.patching = true;
    st.patched_to = st.ready_at.load(std::memory_order_relaxed);
    st.stale.clear();
    st.stale_done = 0;
  }
  // Recomputing more than the graph holds again is no patch.
  if (st.targets.count > 2 * st.live + (size_t{1} << 16) ||
      st.more.count > st.block_corners.count + (size_t{1} << 16)) {
    st.patching = false;
    return false;
  }
  if (st.patched_to != now) {
    bool memory = true;
    const bool single = wall_changes_since(grid.changes, st.patched_to, [&](const WallChange& change) {
      memory = memory && mark_stale(grid, st, change);
    });
    if (!memory) {
      st.build_for = now;
      return give_up(st, true);
    }
    if (!single) {
      st.patching = false;
      return false;
    }
    st.patched_to = now;
    // Not yet recomputed, each once.
    std::sort(st.stale.begin() + st.stale_done, st.stale.end());
    st.stale.count =
        static_cast<size_t>(std::unique(st.stale.begin() + st.stale_done, st.stale.end()) - st.stale.begin());
  }
  uint32_t taken = 0;
  while (st.stale_done < st.stale.count) {
    const bool memory = recompute(grid, st, st.stale[st.stale_done++]);
    if (!memory || st.live > most_edges(grid, st)) {
      st.build_for = now;
      return give_up(st, !memory);
    }
    if (past(deadline, taken)) return false;
  }
  st.patching = false;
  st.stale.clear();
  st.stale_done = 0;
  return true;
}

// Whether the graph stays given up for the current walls: for the walls it
// was given up on, and for queries after a give-up for size while only a
// few single-cell edits have come since (they seldom shrink it enough).
bool still_given_up(const Grid& grid, const CornerGraphState& st, bool to_the_end) {
  if (!st.given_up) return false;
  const uint64_t now = grid.changes.version;
  if (st.build_for == now) return true;
  return !to_the_end && !st.lacked_memory && grid.changes.area_version <= st.build_for &&
         now - st.build_for < st.retry_span;
}

// Under the lock: true when the graph is complete for the current walls.
bool advance(const Grid& grid, CornerGraphState& st, bool to_the_end) {
  if (usable(grid, st)) return true;
  const uint64_t now = grid.changes.version;
  if (still_given_up(grid, st, to_the_end)) return false;
  if (!to_the_end && st.seen_for != now) {
    st.seen_for = now;
    return false;
  }
  st.steps.fetch_add(1, std::memory_order_relaxed);
  const int64_t step_ns = std::max<int64_t>(kLeastStepNs, static_cast<int64_t>(st.search_ns.load() / 4));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(step_ns);
  const auto* until = to_the_end ? nullptr : &deadline;
  if (patch(grid, st, until)) {
    st.patches.fetch_add(1, std::memory_order_relaxed);
  } else {
    if (st.patching || (st.given_up && st.build_for == now)) return false;
    if ((!st.building || st.build_for != now) && !start_build(grid, st)) return false;
    if (!build_until(grid, st, until)) return false;
    if (!finish_blocks(st)) return give_up(st, true);
    settle_on_huge_pages(st.targets);
    settle_on_huge_pages(st.block_corners);
    st.building = false;
    st.retry_span = 0;
    st.builds.fetch_add(1, std::memory_order_relaxed);
  }
  // The build's scratch goes back; the graph stays.
  pool_array_free(st.found);
  sweep_memory_free(st.sweep);
  pool_array_free(st.stale);
  st.ready_at.store(now, std::memory_order_relaxed);
  st.ready.store(true, std::memory_order_release);
  return true;
}

void give(const CornerGraphState& st, CornerGraph* out) {
  out->first = st.first.data();
  out->targets = st.targets.data();
  out->sees_far = st.live > (kFarSightEdges + kHeader) * st.corners;
  out->block_first = st.no_blocks ? nullptr : st.block_first.data();
  out->block_corners = st.block_corners.data();
  out->block_more = st.block_more.data();
  out->more = st.more.data();
  out->blocks_across = st.blocks_across;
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

void corner_graph_set_most_edges(const Grid& grid, uint64_t per_point) {
  if (CornerGraphState* st = graph_made(grid))
    st->most_edges_per_point.store(per_point, std::memory_order_relaxed);
}

CornerGraphStats corner_graph_stats(const Grid& grid) {
  CornerGraphStats s;
  CornerGraphState* st = graph_existing(grid);
  if (!st) return s;
  std::lock_guard<std::mutex> hold(st->lock);
  s.builds = st->builds.load(std::memory_order_relaxed);
  s.patches = st->patches.load(std::memory_order_relaxed);
  s.steps = st->steps.load(std::memory_order_relaxed);
  s.ready = usable(grid, *st);
  s.given_up = still_given_up(grid, *st, false);
  if (s.ready) {
    s.corners = st->corners;
    s.edges = st->live - kHeader * st->corners;
    s.block_entries = st->no_blocks ? 0 : st->block_corners.count + st->more.count;
  }
  s.bytes = (st->first.capacity + st->targets.capacity + st->found.capacity + st->stale.capacity) *
                sizeof(uint32_t) +
            (st->block_first.capacity + st->block_corners.capacity + st->block_more.capacity +
             st->block_seen.capacity) *
                sizeof(uint32_t) +
            st->pairs.capacity * sizeof(uint64_t) + st->more.capacity * sizeof(CornerLink) +
            st->records.capacity * sizeof(CornerRecord) +
            (st->sweep.current.capacity + st->sweep.next.capacity) * sizeof(SlopeInterval);
  return s;
}
