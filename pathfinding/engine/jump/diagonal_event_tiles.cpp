#include "pathfinding/engine/jump/diagonal_event_tiles.h"

#include <algorithm>

#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/jump/diagonal_events_state.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/jump_scan.h"
#include "pathfinding/engine/jump/occluded_fill.h"

namespace {

constexpr int kSouthEast = event_map_index(+1, +1);
constexpr int kNorthWest = event_map_index(-1, -1);
constexpr int kNorthEast = event_map_index(+1, -1);
constexpr int kSouthWest = event_map_index(-1, +1);
static_assert(kSouthEast == 0 && kNorthWest == 1 && kNorthEast == 2 && kSouthWest == 3);

// Words of a line below are big endian: position base + i at bit 63 - i.
// `n` is the line's number of cells: the width for a row, the height for
// a column.

inline uint64_t line_bit(const uint8_t* line, int32_t pos, int32_t n) {
  return pos >= 0 && pos < n ? (line[pos >> 3] >> (7 - (pos & 7))) & 1 : 0;
}

// Positions 1 .. n - 2 of the word holding positions base .. base + 63.
inline uint64_t interior_of_word(int32_t base, int32_t n) {
  uint64_t inside = ~uint64_t{0};
  if (base == 0) inside &= ~(uint64_t{1} << 63);
  const int32_t last = n - 2 - base;  // bit index (from the top) of position n - 2
  if (last < 63) inside &= last < 0 ? 0 : ~(~uint64_t{0} >> (last + 1));
  return inside;
}

// One line of a wall map with the lines on either side of it.
struct Line {
  const uint8_t* up;
  const uint8_t* mid;
  const uint8_t* down;
};

Line line_of(const uint8_t* map, int64_t stride, int32_t line) {
  const uint8_t* mid = map + line * stride;
  return Line{mid - stride, mid, mid + stride};
}

struct Words {
  uint64_t up, mid, down;
};

Words words_at(const Line& l, int32_t base) {
  const int64_t byte = base >> 3;
  return Words{jump_scan::load_be64(l.up + byte), jump_scan::load_be64(l.mid + byte),
               jump_scan::load_be64(l.down + byte)};
}

// Side events toward higher positions: free cells whose cell before them in
// a side line is a wall that ends there (a scan toward higher positions
// stops just before them); toward lower positions the mirror image.
inline uint64_t higher_events(const Line& l, const Words& w, int32_t base, int32_t n) {
  const uint64_t side = (((w.up >> 1) | (line_bit(l.up, base - 1, n) << 63)) & ~w.up) |
                        (((w.down >> 1) | (line_bit(l.down, base - 1, n) << 63)) & ~w.down);
  return side & ~w.mid;
}

inline uint64_t lower_events(const Line& l, const Words& w, int32_t base, int32_t n) {
  const uint64_t side = (((w.up << 1) | line_bit(l.up, base + 64, n)) & ~w.up) |
                        (((w.down << 1) | line_bit(l.down, base + 64, n)) & ~w.down);
  return side & ~w.mid;
}

// Whether position `from` (a multiple of 64) starts or continues a jump
// toward higher positions: the first wall or side event from it on is a
// side event. The border wall ends the search.
uint64_t carry_higher(const Line& l, int32_t from, int32_t n) {
  for (int32_t base = from; base < n; base += 64) {
    const Words w = words_at(l, base);
    const uint64_t events = higher_events(l, w, base, n);
    const uint64_t stops = events | w.mid;
    if (stops) return (events >> (63 - __builtin_clzll(stops))) & 1;
  }
  return 0;
}

// Whether position `to` - 1 ends or continues a jump toward lower positions.
uint64_t carry_lower(const Line& l, int32_t to, int32_t n) {
  for (int32_t base = to - 64; base >= 0; base -= 64) {
    const Words w = words_at(l, base);
    const uint64_t events = lower_events(l, w, base, n);
    const uint64_t stops = events | w.mid;
    if (stops) return (events >> __builtin_ctzll(stops)) & 1;
  }
  return 0;
}

struct Jumps {
  uint64_t higher, lower;
};

// The free cells of one interior line, positions base .. base + 63, from
// which a scan toward higher (lower) positions gives a jump point: a side
// event lies ahead with only free cells up to it. Seeded at the cell before
// each side event and spread back through free cells; the seed from beyond
// the word comes from the line past it.
Jumps jumps_of_word(const Line& l, int32_t base, int32_t n) {
  const Words w = words_at(l, base);
  const uint64_t free_cells = ~w.mid;
  const uint64_t carry_in_higher = base + 64 < n ? carry_higher(l, base + 64, n) : 0;
  const uint64_t carry_in_lower = base > 0 ? carry_lower(l, base, n) << 63 : 0;
  const uint64_t higher =
      fill_up(((higher_events(l, w, base, n) << 1) | carry_in_higher) & free_cells, free_cells);
  const uint64_t lower =
      fill_down(((lower_events(l, w, base, n) >> 1) | carry_in_lower) & free_cells, free_cells);
  const uint64_t inside = interior_of_word(base, n);
  return Jumps{higher & inside, lower & inside};
}

// The tile's events, a word per map per diagonal line through the tile:
// index i - r + 63 for the maps along x - y, i + r for those along x + y,
// with (i, r) a cell's column and row in the tile; bit i.
struct TileWords {
  uint64_t lines[4][127] = {};

  void put(int map, int32_t i, int32_t r) { lines[map][map < 2 ? i - r + 63 : i + r] |= uint64_t{1} << i; }
  // Every set bit of `bits` (big endian, position i at bit 63 - i) at
  // column i of row r, or at row i of column r when `column`.
  void put_word(int map, uint64_t bits, int32_t r, bool column) {
    for (; bits != 0; bits &= bits - 1) {
      const int32_t i = 63 - __builtin_ctzll(bits);
      if (column)
        put(map, r, i);
      else
        put(map, i, r);
    }
  }
};

inline uint64_t low_bits(int32_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

}  // namespace

EventTileCounts event_tile_build(const Grid& grid, const DiagonalEventsState& e, int32_t tx, int32_t ty) {
  const int32_t width = grid.width, height = grid.height;
  const int32_t x0 = tx << kEventTileShift, y0 = ty << kEventTileShift;
  const int32_t w = std::min(kEventTileSide, width - x0), h = std::min(kEventTileSide, height - y0);
  const uint64_t valid = ~uint64_t{0} << (64 - w);  // the tile's positions along a row (big endian)
  TileWords t;
  EventTileCounts counts;
  counts.cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);

  // Rows: the walls, the corners that end a walk, the row scans' jump
  // points; every cell of a border row or column is an event of all maps.
  const uint64_t border_columns = valid & ~interior_of_word(x0, width);
  for (int32_t r = 0; r < h; ++r) {
    const int32_t y = y0 + r;
    const Line l = line_of(grid.wall_rows, grid.row_stride, y);
    const uint64_t m = jump_scan::load_be64(l.mid + (x0 >> 3));
    counts.walls += static_cast<uint64_t>(__builtin_popcountll(m & valid));
    if (y == 0 || y == height - 1) {
      for (int map = 0; map < 4; ++map) t.put_word(map, valid, r, false);
      continue;
    }
    const Words wd = words_at(l, x0);
    const uint64_t east = (m << 1) | line_bit(l.mid, x0 + 64, width);  // wall at c + 1
    const uint64_t west = (m >> 1) | (line_bit(l.mid, x0 - 1, width) << 63);
    const uint64_t inside = interior_of_word(x0, width);
    const Jumps j = jumps_of_word(l, x0, width);
    t.put_word(kSouthEast, ((m | (east & wd.down)) & inside) | j.higher | border_columns, r, false);
    t.put_word(kNorthWest, ((m | (west & wd.up)) & inside) | j.lower | border_columns, r, false);
    t.put_word(kNorthEast, ((m | (east & wd.up)) & inside) | j.higher | border_columns, r, false);
    t.put_word(kSouthWest, ((m | (west & wd.down)) & inside) | j.lower | border_columns, r, false);
  }
  // Columns: the column scans' jump points (the border is marked already).
  for (int32_t c = 0; c < w; ++c) {
    const int32_t x = x0 + c;
    if (x == 0 || x == width - 1) continue;
    const Jumps j = jumps_of_word(line_of(grid.wall_columns, grid.column_stride, x), y0, height);
    t.put_word(kSouthEast, j.higher, c, true);
    t.put_word(kSouthWest, j.higher, c, true);
    t.put_word(kNorthEast, j.lower, c, true);
    t.put_word(kNorthWest, j.lower, c, true);
  }

  // Each diagonal line's word: the tile's cells on it replaced. (x0 + d,
  // y0) lies on their diagonal, inside the area or not.
  for (int map = 0; map < 4; ++map)
    for (int32_t index = 0; index < 127; ++index) {
      const int32_t d = map < 2 ? index - 63 : index;
      const int32_t lo = map < 2 ? std::max(0, d) : std::max(0, d - (h - 1));
      const int32_t hi = map < 2 ? std::min(w - 1, h - 1 + d) : std::min(w - 1, d);
      if (lo > hi) continue;
      const uint64_t mask = low_bits(hi + 1) & ~low_bits(lo);
      const int32_t line = event_map_line(map, x0 + d, y0, height);
      uint64_t* word = e.block + (static_cast<int64_t>(map) * height + line) * e.words + tx;
      const uint64_t bits = t.lines[map][index] & mask;
      const uint64_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
      __atomic_store_n(word, (old & ~mask) | bits, __ATOMIC_RELAXED);
      counts.events += static_cast<uint64_t>(__builtin_popcountll(bits));
    }
  return counts;
}
