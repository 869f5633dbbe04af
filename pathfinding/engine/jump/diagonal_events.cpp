#include "pathfinding/engine/jump/diagonal_events.h"

#include <chrono>

#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/engine/jump/diagonal_event_tiles.h"
#include "pathfinding/engine/jump/diagonal_events_state.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/jump_scan.h"
#include "pathfinding/engine/grid/wall_changes.h"

namespace {

// More edits than this since the last update: voiding every tile is
// cheaper than the lines around each of them.
constexpr uint64_t kMostEditsPatched = 64;

// Above this share of free cells being events the walks step cell by cell:
// measured on the benchmark maps, a leaping walk gains where up to 40 % of
// the free cells are events and loses where 87 % and more are.
constexpr double kMostEventsForLeaping = 2.0 / 3.0;

constexpr int kSouthEast = event_map_index(+1, +1);
constexpr int kNorthWest = event_map_index(-1, -1);
constexpr int kNorthEast = event_map_index(+1, -1);
constexpr int kSouthWest = event_map_index(-1, +1);
constexpr uint32_t kAllMaps = 0xF;

void release_state(DiagonalEventsState& e);
const int kSlot = derived_map_register(DerivedMapOf<DiagonalEventsState, release_state>::kind);

// The grid's state, once bring_up_to_date() has made it.
inline DiagonalEventsState& events_of(const Grid& grid) {
  return *static_cast<DiagonalEventsState*>(derived_map_existing(grid.derived, kSlot));
}

inline bool wall(const Grid& grid, int32_t x, int32_t y) { return wall_bit(grid, x, y) != 0; }

inline bool on_border(const Grid& grid, int32_t x, int32_t y) {
  return x <= 0 || y <= 0 || x >= grid.width - 1 || y >= grid.height - 1;
}

inline uint64_t* word_of(const Grid& grid, int map, int32_t x, int32_t y) {
  const DiagonalEventsState& e = events_of(grid);
  const int32_t line = event_map_line(map, x, y, e.height);
  return e.block + (static_cast<int64_t>(map) * e.height + line) * e.words + (x >> 6);
}

// No search runs while edits are brought in, but the words are written the
// way a tile build writes them.
inline void put(const Grid& grid, int map, int32_t x, int32_t y, bool on) {
  uint64_t* w = word_of(grid, map, x, y);
  const uint64_t bit = uint64_t{1} << (x & 63);
  const uint64_t old = __atomic_load_n(w, __ATOMIC_RELAXED);
  __atomic_store_n(w, on ? (old | bit) : (old & ~bit), __ATOMIC_RELAXED);
}

inline uint32_t* stamp_of(const Grid& grid, int32_t tx, int32_t ty) {
  return events_of(grid).stamps + static_cast<int64_t>(ty) * events_of(grid).tiles_per_row + tx;
}

inline bool tile_built(const Grid& grid, int32_t tx, int32_t ty) {
  return __atomic_load_n(stamp_of(grid, tx, ty), __ATOMIC_ACQUIRE) == events_of(grid).epoch;
}

// A scan from a free cell with no goal anywhere: a jump point or nothing.
// `stride` and `length` are those of the map the line belongs to.
template <int kStep>
bool finds_jump_point(const uint8_t* line, int32_t pos, int32_t line_index, int32_t stride, int32_t length) {
  return jump_scan::found_cell(
      jump_scan::scan<kStep>(line, static_cast<uint32_t>(pos), line_index, stride, length, -1, -1), length);
}

uint32_t events_from_parts(const Grid& grid, bool row_higher, bool row_lower, bool column_higher,
                           bool column_lower, int32_t x, int32_t y) {
  uint32_t e = 0;
  if (row_higher || column_higher || (wall(grid, x + 1, y) && wall(grid, x, y + 1))) e |= 1u << kSouthEast;
  if (row_lower || column_lower || (wall(grid, x - 1, y) && wall(grid, x, y - 1))) e |= 1u << kNorthWest;
  if (row_higher || column_lower || (wall(grid, x + 1, y) && wall(grid, x, y - 1))) e |= 1u << kNorthEast;
  if (row_lower || column_higher || (wall(grid, x - 1, y) && wall(grid, x, y + 1))) e |= 1u << kSouthWest;
  return e;
}

// Cells of tiles not built are left alone: their tiles are worked out from
// the walls as they are when a walk reaches them.
void refresh_cell(const Grid& grid, int32_t x, int32_t y) {
  if (!tile_built(grid, x >> kEventTileShift, y >> kEventTileShift)) return;
  const uint32_t e = diagonal_events_of_cell(grid, x, y);
  for (int m = 0; m < 4; ++m) put(grid, m, x, y, (e >> m) & 1);
}

// The cells whose scans or corner tests can read (x, y): in rows y - 1 ..
// y + 1 those between the walls just beyond x - 1 and x + 1, and likewise
// in columns x - 1 .. x + 1. Scans from farther cells stop at a wall before
// reaching the edited cell or its neighbours.
void refresh_around(const Grid& grid, int32_t x, int32_t y) {
  const int32_t last_x = grid.width - 1, last_y = grid.height - 1;
  for (int32_t row = y - 1; row <= y + 1; ++row) {
    int32_t from = x - 2, to = x + 2;
    while (from > 0 && !wall(grid, from, row)) --from;
    while (to < last_x && !wall(grid, to, row)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last_x ? last_x : to); ++c) refresh_cell(grid, c, row);
  }
  for (int32_t column = x - 1; column <= x + 1; ++column) {
    int32_t from = y - 2, to = y + 2;
    while (from > 0 && !wall(grid, column, from)) --from;
    while (to < last_y && !wall(grid, column, to)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last_y ? last_y : to); ++c)
      refresh_cell(grid, column, c);
  }
}

void free_block(DiagonalEventsState& e) {
  if (e.block) pool_free(bitmap_pool(), e.block);
  e.block = nullptr;
  e.stamps = nullptr;
  e.width = 0;
  e.height = 0;
  e.words = 0;
  e.tiles_per_row = 0;
  e.tile_rows = 0;
  e.epoch = 0;
  e.tiles_built.store(0, std::memory_order_relaxed);
}

// The maps and the stamps in one zero-filled block: every tile stamped 0,
// which no epoch is.
bool ensure_block(const Grid& grid) {
  DiagonalEventsState& e = events_of(grid);
  if (e.block && e.width == grid.width && e.height == grid.height) return true;
  free_block(e);
  const int32_t words = (grid.width + 63) / 64;
  const int32_t tiles_per_row = (grid.width + kEventTileSide - 1) >> kEventTileShift;
  const int32_t tile_rows = (grid.height + kEventTileSide - 1) >> kEventTileShift;
  const size_t map_words =
      static_cast<size_t>(4) * static_cast<size_t>(grid.height) * static_cast<size_t>(words);
  const size_t stamp_count = static_cast<size_t>(tiles_per_row) * static_cast<size_t>(tile_rows);
  auto* block = static_cast<uint64_t*>(
      pool_alloc(bitmap_pool(), map_words * sizeof(uint64_t) + stamp_count * sizeof(uint32_t)));
  if (!block) return false;
  e.block = block;
  e.stamps = reinterpret_cast<uint32_t*>(block + map_words);
  e.width = grid.width;
  e.height = grid.height;
  e.words = words;
  e.tiles_per_row = tiles_per_row;
  e.tile_rows = tile_rows;
  e.epoch = 0;
  return true;
}

// Voids every tile. An epoch is never reused while a stamp could still hold
// it: on wrapping round, every stamp goes back to 0.
void new_epoch(const Grid& grid) {
  DiagonalEventsState& e = events_of(grid);
  if (++e.epoch == 0) {
    const int64_t tiles = static_cast<int64_t>(e.tiles_per_row) * e.tile_rows;
    for (int64_t t = 0; t < tiles; ++t) __atomic_store_n(e.stamps + t, 0u, __ATOMIC_RELAXED);
    e.epoch = 1;
  }
  e.tiles_built.store(0, std::memory_order_relaxed);
  e.next_tile = 0;
  e.cells_seen.store(0, std::memory_order_relaxed);
  e.walls_seen.store(0, std::memory_order_relaxed);
  e.events_seen.store(0, std::memory_order_relaxed);
}

// Under the tile lock.
void build_tile_locked(const Grid& grid, int32_t tx, int32_t ty) {
  DiagonalEventsState& e = events_of(grid);
  const EventTileCounts c = event_tile_build(grid, e, tx, ty);
  e.cells_seen.fetch_add(c.cells, std::memory_order_relaxed);
  e.walls_seen.fetch_add(c.walls, std::memory_order_relaxed);
  e.events_seen.fetch_add(c.events, std::memory_order_relaxed);
  __atomic_store_n(stamp_of(grid, tx, ty), e.epoch, __ATOMIC_RELEASE);
  e.tiles_built.fetch_add(1, std::memory_order_release);
}

uint32_t tile_count(const Grid& grid) {
  return static_cast<uint32_t>(events_of(grid).tiles_per_row) *
         static_cast<uint32_t>(events_of(grid).tile_rows);
}

bool all_tiles_built(const Grid& grid) {
  return events_of(grid).tiles_built.load(std::memory_order_acquire) == tile_count(grid);
}

void build_every_tile(const Grid& grid) {
  if (all_tiles_built(grid)) return;
  std::lock_guard<std::mutex> hold(events_of(grid).tile_lock);
  const DiagonalEventsState& e = events_of(grid);
  for (int32_t ty = 0; ty < e.tile_rows; ++ty)
    for (int32_t tx = 0; tx < e.tiles_per_row; ++tx)
      if (!tile_built(grid, tx, ty)) build_tile_locked(grid, tx, ty);
}

// The share of free cells that are events, over the four maps and the
// tiles built; leaping until a tile tells otherwise.
bool worth_leaping(const Grid& grid) {
  const DiagonalEventsState& e = events_of(grid);
  const double cells = static_cast<double>(e.cells_seen.load(std::memory_order_relaxed));
  if (cells == 0) return true;
  const double walls = static_cast<double>(e.walls_seen.load(std::memory_order_relaxed));
  const double events = static_cast<double>(e.events_seen.load(std::memory_order_relaxed));
  const double free_cells = cells - walls;
  const double free_events = events / 4.0 - walls;
  return free_cells > 0 && free_events <= kMostEventsForLeaping * free_cells;
}

DerivedUpdate update(const Grid& grid, uint64_t built) {
  if (grid.width < 8 || grid.height < 8 || !grid.wall_rows) return DerivedUpdate::NoMemory;
  const DiagonalEventsState& e = events_of(grid);
  if (!e.block || e.width != grid.width || e.height != grid.height) built = 0;
  if (!ensure_block(grid)) return DerivedUpdate::NoMemory;
  bool full = built == 0;
  if (!full) {
    uint64_t edits = 0;
    bool border = false;
    full = !wall_changes_since(grid.changes, built,
                               [&](const WallChange& c) {
                                 ++edits;
                                 border = border || on_border(grid, c.x, c.y);
                               }) ||
           edits > kMostEditsPatched || border;
  }
  if (full) {
    // With a border cell free the scans would not stop on it; the maps are
    // then of no use (the outcome says unusable until the walls change).
    if (!area_border_walled(grid)) return DerivedUpdate::NoMemory;
    new_epoch(grid);
    return DerivedUpdate::Current;
  }
  wall_changes_since(grid.changes, built, [&](const WallChange& c) { refresh_around(grid, c.x, c.y); });
  return DerivedUpdate::Current;
}

bool bring_up_to_date(const Grid& grid) {
  if (!derived_map_state(grid.derived, kSlot)) return false;
  return derived_current(events_of(grid).sync, wall_version(grid.changes),
                         [&](uint64_t built) { return update(grid, built); });
}

void describe(const Grid& grid, DiagonalEvents* out) {
  const DiagonalEventsState& e = events_of(grid);
  out->maps = e.block;
  out->width = e.width;
  out->height = e.height;
  out->words = e.words;
  out->worth_leaping = worth_leaping(grid);
  out->tiles = all_tiles_built(grid) ? nullptr : e.stamps;
  out->epoch = e.epoch;
  out->tiles_per_row = e.tiles_per_row;
}

}  // namespace

uint32_t diagonal_events_of_cell(const Grid& grid, int32_t x, int32_t y) {
  if (on_border(grid, x, y) || wall(grid, x, y)) return kAllMaps;
  const int32_t rs = grid.row_stride, cs = grid.column_stride;
  const uint8_t* row = grid.wall_rows + static_cast<int64_t>(y) * rs;
  const uint8_t* column = grid.wall_columns + static_cast<int64_t>(x) * cs;
  const int32_t w = grid.width, h = grid.height;
  return events_from_parts(grid, finds_jump_point<+1>(row, x, y, rs, w),
                           finds_jump_point<-1>(row, x, y, rs, w), finds_jump_point<+1>(column, y, x, cs, h),
                           finds_jump_point<-1>(column, y, x, cs, h), x, y);
}

bool diagonal_events_current(const Grid& grid, DiagonalEvents* out) {
  if (!bring_up_to_date(grid)) return false;
  build_every_tile(grid);
  describe(grid, out);
  return true;
}

bool diagonal_events_for_search(const Grid& grid, DiagonalEvents* out) {
  if (!bring_up_to_date(grid)) return false;
  describe(grid, out);
  return true;
}

void diagonal_events_build_tile(const Grid& grid, int32_t tx, int32_t ty) {
  if (tile_built(grid, tx, ty)) return;
  std::lock_guard<std::mutex> hold(events_of(grid).tile_lock);
  if (!tile_built(grid, tx, ty)) build_tile_locked(grid, tx, ty);
}

void diagonal_events_build_more(const Grid& grid, uint64_t nanoseconds) {
  if (all_tiles_built(grid)) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
  std::lock_guard<std::mutex> hold(events_of(grid).tile_lock);
  DiagonalEventsState& e = events_of(grid);
  const uint32_t tiles = tile_count(grid);
  for (bool first = true; e.next_tile < tiles; ++e.next_tile) {
    const int32_t tx = static_cast<int32_t>(e.next_tile % static_cast<uint32_t>(e.tiles_per_row));
    const int32_t ty = static_cast<int32_t>(e.next_tile / static_cast<uint32_t>(e.tiles_per_row));
    if (tile_built(grid, tx, ty)) continue;
    if (!first && std::chrono::steady_clock::now() >= until) return;
    build_tile_locked(grid, tx, ty);
    first = false;
  }
}

namespace {

void release_state(DiagonalEventsState& e) {
  free_block(e);
  derived_forget(e.sync);
}

}  // namespace

void diagonal_events_release(const Grid& grid) {
  if (void* state = derived_map_existing(grid.derived, kSlot))
    release_state(*static_cast<DiagonalEventsState*>(state));
}

const DiagonalEventsState* diagonal_events_state(const Grid& grid) {
  return static_cast<const DiagonalEventsState*>(derived_map_existing(grid.derived, kSlot));
}
