#include "pathfinding/engine/diagonal_events.h"

#include <cstring>

#include "pathfinding/engine/grid.h"
#include "pathfinding/engine/derived_sync.h"
#include "pathfinding/engine/jump_scan.h"
#include "pathfinding/engine/wall_changes.h"

namespace {

// More edits than this since the last update: one pass over the whole area
// is cheaper than the lines around each of them.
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

inline bool wall(const Grid& grid, int32_t x, int32_t y) { return wall_bit(grid, grid.wall_rows, x, y) != 0; }

// Cell `pos` of a line of a wall map.
inline bool line_bit(const uint8_t* line, int32_t pos) { return (line[pos >> 3] >> (7 - (pos & 7))) & 1; }

inline bool on_border(const Grid& grid, int32_t x, int32_t y) {
  const int32_t last = grid.area_size - 1;
  return x <= 0 || y <= 0 || x >= last || y >= last;
}

inline uint64_t* word_of(const Grid& grid, int map, int32_t x, int32_t y) {
  const int32_t n = grid.events.size;
  const int32_t line = map < 2 ? (x < y ? x - y + n : x - y) : (x + y >= n ? x + y - n : x + y);
  return grid.events.block + (static_cast<int64_t>(map) * n + line) * grid.events.words + (x >> 6);
}

inline void mark(const Grid& grid, int map, int32_t x, int32_t y) {
  *word_of(grid, map, x, y) |= uint64_t{1} << (x & 63);
}

inline void put(const Grid& grid, int map, int32_t x, int32_t y, bool on) {
  uint64_t* w = word_of(grid, map, x, y);
  const uint64_t bit = uint64_t{1} << (x & 63);
  *w = on ? (*w | bit) : (*w & ~bit);
}

inline void mark_all(const Grid& grid, int32_t x, int32_t y, uint32_t maps) {
  for (int m = 0; m < 4; ++m)
    if ((maps >> m) & 1) mark(grid, m, x, y);
}

// A scan from a free cell with no goal anywhere: a jump point or nothing.
template <int kStep>
bool finds_jump_point(const Grid& grid, const uint8_t* line, int32_t pos, int32_t line_index) {
  const int32_t n = grid.area_size;
  return jump_scan::found_cell(
      jump_scan::scan<kStep>(line, static_cast<uint32_t>(pos), line_index, grid.row_stride, n, -1, -1), n);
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

// Positions 1 .. n - 2 of the word holding positions base .. base + 63.
inline uint64_t interior_of_word(int32_t base, int32_t n) {
  uint64_t inside = ~uint64_t{0};
  if (base == 0) inside &= ~(uint64_t{1} << 63);
  const int32_t last = n - 2 - base;  // bit index (from the top) of position n - 2
  if (last < 63) inside &= last < 0 ? 0 : ~(~uint64_t{0} >> (last + 1));
  return inside;
}

// Sets `map` for every set bit of `bits` (big endian: position base + i at
// bit 63 - i), positions along `line` of a row (a column when `columns`).
inline void mark_word(const Grid& grid, int map, uint64_t bits, int32_t base, int32_t line, bool columns) {
  for (; bits != 0; bits &= bits - 1) {
    const int32_t pos = base + 63 - __builtin_ctzll(bits);
    if (columns)
      mark(grid, map, line, pos);
    else
      mark(grid, map, pos, line);
  }
}

// Spreads `g` toward higher bits (lower positions) through the cells of
// `p`: the occluded fill, in six steps for 64 cells.
inline uint64_t fill_up(uint64_t g, uint64_t p) {
  g |= p & (g << 1);
  p &= p << 1;
  g |= p & (g << 2);
  p &= p << 2;
  g |= p & (g << 4);
  p &= p << 4;
  g |= p & (g << 8);
  p &= p << 8;
  g |= p & (g << 16);
  p &= p << 16;
  return g | (p & (g << 32));
}

inline uint64_t fill_down(uint64_t g, uint64_t p) {
  g |= p & (g >> 1);
  p &= p >> 1;
  g |= p & (g >> 2);
  p &= p >> 2;
  g |= p & (g >> 4);
  p &= p >> 4;
  g |= p & (g >> 8);
  p &= p >> 8;
  g |= p & (g >> 16);
  p &= p >> 16;
  return g | (p & (g >> 32));
}

// The jump points of both scans along one interior line of a wall map,
// 64 cells a word. Toward higher positions a free cell c is one when a
// side event (side cell e - 1 wall, e free, e itself free: a wall wins a
// tie) lies after c with only free cells from c up to it: seeded at e - 1
// and spread toward lower positions through free cells, carried from word
// to word. Toward lower positions the mirror image.
void mark_line_jump_points(const Grid& grid, const uint8_t* map, int32_t line, bool columns) {
  const int32_t n = grid.area_size;
  const int64_t stride = grid.row_stride;
  const uint8_t* mid = map + line * stride;
  const uint8_t* up = mid - stride;
  const uint8_t* down = mid + stride;
  const int higher_a = kSouthEast, higher_b = columns ? kSouthWest : kNorthEast;
  const int lower_a = columns ? kNorthEast : kNorthWest, lower_b = columns ? kNorthWest : kSouthWest;
  const int32_t last_base = (n - 1) & ~63;
  auto bit_at = [&](const uint8_t* l, int32_t pos) -> uint64_t {
    return pos >= 0 && pos < n ? static_cast<uint64_t>(line_bit(l, pos)) : 0;
  };

  uint64_t carry = 0;  // position base + 64 starts or continues a jump: bit 0
  for (int32_t base = last_base; base >= 0; base -= 64) {
    const int64_t byte = base >> 3;
    const uint64_t m = jump_scan::load_be64(mid + byte), u = jump_scan::load_be64(up + byte),
                   d = jump_scan::load_be64(down + byte);
    const uint64_t side =
        (((u >> 1) | (bit_at(up, base - 1) << 63)) & ~u) | (((d >> 1) | (bit_at(down, base - 1) << 63)) & ~d);
    const uint64_t events = side & ~m;
    const uint64_t jumps = fill_up(((events << 1) | carry) & ~m, ~m);
    mark_word(grid, higher_a, jumps & interior_of_word(base, n), base, line, columns);
    mark_word(grid, higher_b, jumps & interior_of_word(base, n), base, line, columns);
    carry = (events | jumps) >> 63;
  }
  carry = 0;  // position base - 1 ends or continues a jump: bit 63
  for (int32_t base = 0; base <= last_base; base += 64) {
    const int64_t byte = base >> 3;
    const uint64_t m = jump_scan::load_be64(mid + byte), u = jump_scan::load_be64(up + byte),
                   d = jump_scan::load_be64(down + byte);
    const uint64_t side =
        (((u << 1) | bit_at(up, base + 64)) & ~u) | (((d << 1) | bit_at(down, base + 64)) & ~d);
    const uint64_t events = side & ~m;
    const uint64_t jumps = fill_down(((events >> 1) | carry) & ~m, ~m);
    mark_word(grid, lower_a, jumps & interior_of_word(base, n), base, line, columns);
    mark_word(grid, lower_b, jumps & interior_of_word(base, n), base, line, columns);
    carry = ((events | jumps) & 1) << 63;
  }
}

// The walls and the corners that end a walk, for the interior cells of row
// y, 64 cells a word (big endian: position 64k + i at bit 63 - i).
void mark_row_walls_and_corners(const Grid& grid, int32_t y) {
  const int32_t n = grid.area_size;
  const int64_t stride = grid.row_stride;
  const uint8_t* mid = grid.wall_rows + y * stride;
  const uint8_t* up = mid - stride;
  const uint8_t* down = mid + stride;
  for (int32_t base = 0; base < n; base += 64) {
    const int64_t byte = base >> 3;
    const uint64_t m = jump_scan::load_be64(mid + byte), u = jump_scan::load_be64(up + byte),
                   d = jump_scan::load_be64(down + byte);
    const uint64_t east = (m << 1) | (base + 64 < n ? line_bit(mid, base + 64) : 0);  // wall at c + 1
    const uint64_t west = (m >> 1) | (base > 0 ? uint64_t{line_bit(mid, base - 1)} << 63 : 0);
    // Interior positions only (the border is marked apart).
    const uint64_t inside = interior_of_word(base, n);
    const uint64_t maps[4] = {(m | (east & d)) & inside, (m | (west & u)) & inside, (m | (east & u)) & inside,
                              (m | (west & d)) & inside};
    static_assert(kSouthEast == 0 && kNorthWest == 1 && kNorthEast == 2 && kSouthWest == 3);
    for (int map = 0; map < 4; ++map)
      for (uint64_t bits = maps[map]; bits != 0; bits &= bits - 1) {
        // Lowest set bit first: the highest position of those left.
        const int32_t x = base + 63 - __builtin_ctzll(bits);
        mark(grid, map, x, y);
      }
  }
}

void rebuild(const Grid& grid) {
  const int32_t n = grid.area_size;
  std::memset(grid.events.block, 0, static_cast<size_t>(4) * n * grid.events.words * sizeof(uint64_t));
  for (int32_t i = 0; i < n; ++i) {
    mark_all(grid, i, 0, kAllMaps);
    mark_all(grid, i, n - 1, kAllMaps);
    mark_all(grid, 0, i, kAllMaps);
    mark_all(grid, n - 1, i, kAllMaps);
  }
  for (int32_t line = 1; line <= n - 2; ++line) {
    mark_line_jump_points(grid, grid.wall_rows, line, false);
    mark_line_jump_points(grid, grid.wall_columns, line, true);
    mark_row_walls_and_corners(grid, line);
  }
  // The share of free cells that are events, over the four maps.
  uint64_t events = 0, walls = 0;
  const int64_t words = int64_t{4} * n * grid.events.words;
  for (int64_t i = 0; i < words; ++i)
    events += static_cast<uint64_t>(__builtin_popcountll(grid.events.block[i]));
  const int64_t wall_bytes = int64_t{n} * grid.row_stride;
  for (int64_t i = 0; i < wall_bytes; ++i)
    walls += static_cast<uint64_t>(__builtin_popcount(grid.wall_rows[i]));
  const double free_cells = static_cast<double>(int64_t{n} * n) - static_cast<double>(walls);
  const double free_events = static_cast<double>(events) / 4.0 - static_cast<double>(walls);
  grid.events.worth_leaping = free_cells > 0 && free_events <= kMostEventsForLeaping * free_cells;
}

void refresh_cell(const Grid& grid, int32_t x, int32_t y) {
  const uint32_t e = diagonal_events_of_cell(grid, x, y);
  for (int m = 0; m < 4; ++m) put(grid, m, x, y, (e >> m) & 1);
}

// The cells whose scans or corner tests can read (x, y): in rows y - 1 ..
// y + 1 those between the walls just beyond x - 1 and x + 1, and likewise
// in columns x - 1 .. x + 1. Scans from farther cells stop at a wall before
// reaching the edited cell or its neighbours.
void refresh_around(const Grid& grid, int32_t x, int32_t y) {
  const int32_t last = grid.area_size - 1;
  for (int32_t row = y - 1; row <= y + 1; ++row) {
    int32_t from = x - 2, to = x + 2;
    while (from > 0 && !wall(grid, from, row)) --from;
    while (to < last && !wall(grid, to, row)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last ? last : to); ++c) refresh_cell(grid, c, row);
  }
  for (int32_t column = x - 1; column <= x + 1; ++column) {
    int32_t from = y - 2, to = y + 2;
    while (from > 0 && !wall(grid, column, from)) --from;
    while (to < last && !wall(grid, column, to)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last ? last : to); ++c) refresh_cell(grid, column, c);
  }
}

void free_block(const Grid& grid) {
  if (grid.events.block) pool_free(bitmap_pool(), grid.events.block);
  grid.events.block = nullptr;
  grid.events.size = 0;
  grid.events.words = 0;
  grid.events.worth_leaping = false;
}

bool ensure_block(const Grid& grid) {
  const int32_t n = grid.area_size;
  if (grid.events.block && grid.events.size == n) return true;
  free_block(grid);
  const int32_t words = (n + 63) / 64;
  auto* block = static_cast<uint64_t*>(
      pool_alloc(bitmap_pool(), static_cast<size_t>(4) * n * words * sizeof(uint64_t)));
  if (!block) return false;
  grid.events.block = block;
  grid.events.size = n;
  grid.events.words = words;
  return true;
}

DerivedUpdate update(const Grid& grid, uint64_t built) {
  if (grid.area_size < 8 || !grid.wall_rows) return DerivedUpdate::NoMemory;
  if (!grid.events.block || grid.events.size != grid.area_size) built = 0;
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
    rebuild(grid);
    return DerivedUpdate::Current;
  }
  wall_changes_since(grid.changes, built, [&](const WallChange& c) { refresh_around(grid, c.x, c.y); });
  return DerivedUpdate::Current;
}

}  // namespace

uint32_t diagonal_events_of_cell(const Grid& grid, int32_t x, int32_t y) {
  if (on_border(grid, x, y) || wall(grid, x, y)) return kAllMaps;
  const int64_t stride = grid.row_stride;
  const uint8_t* row = grid.wall_rows + y * stride;
  const uint8_t* column = grid.wall_columns + x * stride;
  return events_from_parts(grid, finds_jump_point<+1>(grid, row, x, y), finds_jump_point<-1>(grid, row, x, y),
                           finds_jump_point<+1>(grid, column, y, x), finds_jump_point<-1>(grid, column, y, x),
                           x, y);
}

bool diagonal_events_current(const Grid& grid, DiagonalEvents* out) {
  if (!derived_current(grid.events.sync, wall_version(grid.changes),
                       [&](uint64_t built) { return update(grid, built); }))
    return false;
  out->maps = grid.events.block;
  out->size = grid.events.size;
  out->words = grid.events.words;
  out->worth_leaping = grid.events.worth_leaping;
  return true;
}

void diagonal_events_release(const Grid& grid) {
  free_block(grid);
  derived_forget(grid.events.sync);
}
