#include "pathfinding/engine/shortest/shortest_events.h"

#include <algorithm>
#include <cstring>

#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/engine/shortest/shortest_events_state.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_scan.h"
#include "pathfinding/engine/grid/wall_changes.h"
#include "pathfinding/engine/jump/occluded_fill.h"

namespace {

// More edits than this since the last update: one pass over the whole area
// is cheaper than the lines around each of them.
constexpr uint64_t kMostEditsPatched = 64;

// Above this share of free cells being events the walks step cell by cell
// (a leap would pass too few cells to pay for its lookup).
constexpr double kMostEventsForLeaping = 2.0 / 3.0;

constexpr int kSouthEast = event_map_index(+1, +1);
constexpr int kNorthWest = event_map_index(-1, -1);
constexpr int kNorthEast = event_map_index(+1, -1);
constexpr int kSouthWest = event_map_index(-1, +1);
constexpr uint32_t kAllMaps = 0xF;
constexpr int kMapSx[4] = {+1, -1, +1, -1};  // by map index
constexpr int kMapSy[4] = {+1, -1, -1, +1};
static_assert(kSouthEast == 0 && kNorthWest == 1 && kNorthEast == 2 && kSouthWest == 3);

// Longest line handled by the word buffers of a pass.
constexpr int32_t kMaxLineWords = (kMaxPaddedAreaSize + 63) / 64 + 1;

void release_state(ShortestEventsState& state);
const int kSlot = derived_map_register(DerivedMapOf<ShortestEventsState, release_state>::kind);

ShortestEventsState* events_existing(const Grid& grid) {
  return static_cast<ShortestEventsState*>(derived_map_existing(grid.derived, kSlot));
}

// Once shortest_events_current() has made the maps' state.
ShortestRuleEventsState& state_of(const Grid& grid, MoveRule rule) {
  return events_existing(grid)->rules[rule == MoveRule::kNoCornerCut ? 1 : 0];
}

inline bool wall(const Grid& grid, int32_t x, int32_t y) { return wall_bit(grid, x, y) != 0; }

inline bool on_border(const Grid& grid, int32_t x, int32_t y) {
  return x <= 0 || y <= 0 || x >= grid.width - 1 || y >= grid.height - 1;
}

// Maps 0 and 1 are the walks (+1, +1) and (-1, -1): lines of x - y.
// kNarrow: the area is no wider than high, which a full build, setting a
// bit per event, knows for all of them.
template <bool kNarrow = false>
inline uint64_t* word_of(const ShortestRuleEventsState& st, int map, int32_t x, int32_t y) {
  const int32_t line =
      kNarrow ? event_line_narrow(map < 2, x, y, st.height) : event_line_any(map < 2, x, y, st.height);
  return st.block + (static_cast<int64_t>(map) * st.height + line) * st.words + (x >> 6);
}

template <bool kNarrow>
inline void mark(const ShortestRuleEventsState& st, int map, int32_t x, int32_t y) {
  *word_of<kNarrow>(st, map, x, y) |= uint64_t{1} << (x & 63);
}

inline void put(const ShortestRuleEventsState& st, int map, int32_t x, int32_t y, bool on) {
  uint64_t* w = word_of(st, map, x, y);
  const uint64_t bit = uint64_t{1} << (x & 63);
  *w = on ? (*w | bit) : (*w & ~bit);
}

// Positions 1 .. n - 2 of the word holding positions base .. base + 63
// (big endian: position base + i at bit 63 - i).
inline uint64_t interior_of_word(int32_t base, int32_t n) {
  uint64_t inside = ~uint64_t{0};
  if (base == 0) inside &= ~(uint64_t{1} << 63);
  const int32_t last = n - 2 - base;
  if (last < 63) inside &= last < 0 ? 0 : ~(~uint64_t{0} >> (last + 1));
  return inside;
}

// Sets `maps` (a bit per map) for every set bit of `bits`, positions along
// `line` of a row (a column when `columns`).
template <bool kNarrow>
inline void mark_word(const ShortestRuleEventsState& st, uint32_t maps, uint64_t bits, int32_t base,
                      int32_t line, bool columns) {
  // The maps' shape in locals, so that the loop holds it in registers.
  uint64_t* const block = st.block;
  const int32_t lines = st.height;
  const int64_t words = st.words;
  for (; bits != 0; bits &= bits - 1) {
    const int32_t pos = base + 63 - __builtin_ctzll(bits);
    const int32_t x = columns ? line : pos, y = columns ? pos : line;
    for (uint32_t m = maps; m != 0; m &= m - 1) {
      const int map = __builtin_ctz(m);
      const int32_t l =
          kNarrow ? event_line_narrow(map < 2, x, y, lines) : event_line_any(map < 2, x, y, lines);
      block[(static_cast<int64_t>(map) * lines + l) * words + (x >> 6)] |= uint64_t{1} << (x & 63);
    }
  }
}

// One line of a wall map and its two neighbours, as big-endian words with
// a zero word on either side (words[0] and words[count + 1]): a row of
// `width` cells, or a column of `height`.
struct LineWords {
  uint64_t up[kMaxLineWords + 2];
  uint64_t mid[kMaxLineWords + 2];
  uint64_t down[kMaxLineWords + 2];
  int32_t count;
};

void load_line(const uint8_t* map, int64_t stride, int32_t n, int32_t line, LineWords& l) {
  const uint8_t* mid = map + line * stride;
  l.count = (n + 63) / 64;
  l.up[0] = l.mid[0] = l.down[0] = 0;
  l.up[l.count + 1] = l.mid[l.count + 1] = l.down[l.count + 1] = 0;
  for (int32_t k = 0; k < l.count; ++k) {
    const int32_t base = k * 64;
    // Positions at and past n read as walls: the border's wall is there anyway.
    const uint64_t past = n - base >= 64 ? 0 : ~(~uint64_t{0} << (64 - (n - base)));
    l.up[k + 1] = shortest_scan::load_be64(mid - stride + (base >> 3)) | past;
    l.mid[k + 1] = shortest_scan::load_be64(mid + (base >> 3)) | past;
    l.down[k + 1] = shortest_scan::load_be64(mid + stride + (base >> 3)) | past;
  }
}

// Cells of a line whose scans toward higher positions (`higher`) and toward
// lower positions (`lower`) find a jump point under kRule, given the cell's
// neighbours on the line (see shortest_scan.h). Toward higher positions a
// side event at c is a free side cell after a side wall, on a free line
// cell c; the scan from x + 1 finds a jump point when such c lies ahead
// with free line cells from x on: c >= x + 1 without corner cutting, c >=
// x + 2 under the toolkit rule (whose jump point is c - 1). Toward lower
// positions the mirror image.
template <MoveRule kRule>
void line_jump_points(const LineWords& l, uint64_t* higher, uint64_t* lower) {
  const int32_t count = l.count;
  auto side_higher = [&](int32_t k) {  // k: index into the padded arrays
    const uint64_t u = l.up[k], d = l.down[k];
    const uint64_t su = ((u >> 1) | (l.up[k - 1] << 63)) & ~u, sd = ((d >> 1) | (l.down[k - 1] << 63)) & ~d;
    return (su | sd) & ~l.mid[k];
  };
  auto side_lower = [&](int32_t k) {
    const uint64_t u = l.up[k], d = l.down[k];
    const uint64_t su = ((u << 1) | (l.up[k + 1] >> 63)) & ~u, sd = ((d << 1) | (l.down[k + 1] >> 63)) & ~d;
    return (su | sd) & ~l.mid[k];
  };
  // Toward higher positions: words from the last, carries from the word after.
  uint64_t carry_t = 0;  // position base + 64 in the fill: bit 0 of the seed
  uint64_t next_e = 0;   // the word after's events
  for (int32_t k = count; k >= 1; --k) {
    const uint64_t f = ~l.mid[k];
    const uint64_t e = side_higher(k);
    uint64_t g = kRule == MoveRule::kToolkit ? f & ((e << 1) | (next_e >> 63)) : e;
    const uint64_t t = fill_up((g | carry_t) & f, f);
    higher[k - 1] = f & ((t << 1) | carry_t);
    carry_t = t >> 63;
    next_e = e;
  }
  carry_t = 0;  // position base - 1 in the fill: bit 63 of the seed
  uint64_t prev_e = 0;
  for (int32_t k = 1; k <= count; ++k) {
    const uint64_t f = ~l.mid[k];
    const uint64_t e = side_lower(k);
    uint64_t g = kRule == MoveRule::kToolkit ? f & ((e >> 1) | (prev_e << 63)) : e;
    const uint64_t t = fill_down((g | carry_t) & f, f);
    lower[k - 1] = f & ((t >> 1) | carry_t);
    carry_t = (t & 1) << 63;
    prev_e = e;
  }
}

// The walls, refused diagonal steps and (toolkit rule) forced nodes of row
// y's cells, one word per map.
template <MoveRule kRule>
void row_local_events(const LineWords& l, int32_t k, uint64_t out[4]) {
  const uint64_t m = l.mid[k], u = l.up[k], d = l.down[k];
  const auto east = [&](const uint64_t* a) { return (a[k] << 1) | (a[k + 1] >> 63); };  // cell x + 1
  const auto west = [&](const uint64_t* a) { return (a[k] >> 1) | (a[k - 1] << 63); };  // cell x - 1
  const uint64_t e = east(l.mid), w = west(l.mid);
  for (int map = 0; map < 4; ++map) {
    const int sx = kMapSx[map], sy = kMapSy[map];
    const uint64_t ahead_x = sx > 0 ? e : w;  // (x + sx, y)
    const uint64_t ahead_y = sy > 0 ? d : u;  // (x, y + sy)
    uint64_t ev = m | (kRule == MoveRule::kToolkit ? ahead_x & ahead_y : ahead_x | ahead_y);
    if constexpr (kRule == MoveRule::kToolkit) {
      const uint64_t* line_ahead = sy > 0 ? l.down : l.up;                             // row y + sy
      const uint64_t* line_behind = sy > 0 ? l.up : l.down;                            // row y - sy
      const uint64_t behind_x = sx > 0 ? w : e;                                        // (x - sx, y)
      const uint64_t ahead_behind_x = sx > 0 ? west(line_ahead) : east(line_ahead);    // (x - sx, y + sy)
      const uint64_t behind_y = sy > 0 ? u : d;                                        // (x, y - sy)
      const uint64_t behind_ahead_x = sx > 0 ? east(line_behind) : west(line_behind);  // (x + sx, y - sy)
      ev |= (behind_x & ~ahead_behind_x) | (behind_y & ~behind_ahead_x);
    }
    out[map] = ev;
  }
}

template <MoveRule kRule, bool kNarrow>
void rebuild(const Grid& grid, ShortestRuleEventsState& st) {
  const int32_t width = grid.width, height = grid.height;
  std::memset(st.block, 0, static_cast<size_t>(4) * height * st.words * sizeof(uint64_t));
  for (int map = 0; map < 4; ++map) {
    for (int32_t x = 0; x < width; ++x) {
      mark<kNarrow>(st, map, x, 0);
      mark<kNarrow>(st, map, x, height - 1);
    }
    for (int32_t y = 0; y < height; ++y) {
      mark<kNarrow>(st, map, 0, y);
      mark<kNarrow>(st, map, width - 1, y);
    }
  }
  LineWords l;
  uint64_t higher[kMaxLineWords], lower[kMaxLineWords];
  // Maps of the walks that read a column scan toward +y / -y.
  constexpr uint32_t kSouthMaps = (1u << kSouthEast) | (1u << kSouthWest);
  constexpr uint32_t kNorthMaps = (1u << kNorthEast) | (1u << kNorthWest);
  const auto row_line = [&](int32_t line) {
    load_line(grid.wall_rows, grid.row_stride, width, line, l);
    line_jump_points<kRule>(l, higher, lower);
    for (int32_t k = 0; k < l.count; ++k) {
      const int32_t base = k * 64;
      const uint64_t inside = interior_of_word(base, width);
      uint64_t local[4];
      row_local_events<kRule>(l, k + 1, local);
      // Walls are in every map: marked once, then only the free cells' bits.
      const uint64_t walls = l.mid[k + 1] & inside;
      mark_word<kNarrow>(st, kAllMaps, walls, base, line, false);
      for (int map = 0; map < 4; ++map) {
        uint64_t bits = local[map];
        bits |= (kMapSx[map] > 0 ? higher[k] : lower[k]);
        mark_word<kNarrow>(st, 1u << map, bits & ~walls & inside, base, line, false);
      }
    }
  };
  const auto column_line = [&](int32_t line) {
    load_line(grid.wall_columns, grid.column_stride, height, line, l);
    line_jump_points<kRule>(l, higher, lower);
    for (int32_t k = 0; k < l.count; ++k) {
      const int32_t base = k * 64;
      const uint64_t inside = interior_of_word(base, height);
      mark_word<kNarrow>(st, kSouthMaps, higher[k] & inside, base, line, true);
      mark_word<kNarrow>(st, kNorthMaps, lower[k] & inside, base, line, true);
    }
  };
  // Row i, then column i, while the area has both; their bits are ORed in,
  // so the order shapes only the memory traffic.
  const int32_t both = std::min(width, height) - 2;
  for (int32_t line = 1; line <= both; ++line) {
    row_line(line);
    column_line(line);
  }
  for (int32_t line = both + 1; line <= height - 2; ++line) row_line(line);
  for (int32_t line = both + 1; line <= width - 2; ++line) column_line(line);
  // The share of free cells that are events, over the four maps.
  uint64_t events = 0, walls = 0;
  const int64_t words = int64_t{4} * height * st.words;
  for (int64_t i = 0; i < words; ++i) events += static_cast<uint64_t>(__builtin_popcountll(st.block[i]));
  const int64_t wall_bytes = int64_t{height} * grid.row_stride;
  for (int64_t i = 0; i < wall_bytes; ++i)
    walls += static_cast<uint64_t>(__builtin_popcount(grid.wall_rows[i]));
  const double free_cells = static_cast<double>(grid_cells(grid)) - static_cast<double>(walls);
  const double free_events = static_cast<double>(events) / 4.0 - static_cast<double>(walls);
  st.worth_leaping = free_cells > 0 && free_events <= kMostEventsForLeaping * free_cells;
}

template <MoveRule kRule, int kStep>
bool scan_finds(const uint8_t* line, int64_t stride, int32_t pos) {
  return shortest_scan::scan<kRule, kStep>(line, static_cast<uint32_t>(pos + kStep), stride, -1) >= 0;
}

template <MoveRule kRule>
uint32_t events_of_cell(const Grid& grid, int32_t x, int32_t y) {
  if (on_border(grid, x, y) || wall(grid, x, y)) return kAllMaps;
  const int64_t row_stride = grid.row_stride, column_stride = grid.column_stride;
  const uint8_t* row = grid.wall_rows + y * row_stride;
  const uint8_t* column = grid.wall_columns + x * column_stride;
  const bool east = scan_finds<kRule, +1>(row, row_stride, x),
             west = scan_finds<kRule, -1>(row, row_stride, x);
  const bool south = scan_finds<kRule, +1>(column, column_stride, y);
  const bool north = scan_finds<kRule, -1>(column, column_stride, y);
  uint32_t e = 0;
  for (int map = 0; map < 4; ++map) {
    const int sx = kMapSx[map], sy = kMapSy[map];
    const bool ax = wall(grid, x + sx, y), ay = wall(grid, x, y + sy);
    bool ev = (sx > 0 ? east : west) || (sy > 0 ? south : north);
    ev = ev || (kRule == MoveRule::kToolkit ? ax && ay : ax || ay);
    if (kRule == MoveRule::kToolkit)
      ev = ev || (wall(grid, x - sx, y) && !wall(grid, x - sx, y + sy)) ||
           (wall(grid, x, y - sy) && !wall(grid, x + sx, y - sy));
    if (ev) e |= 1u << map;
  }
  return e;
}

template <MoveRule kRule>
void refresh_cell(const Grid& grid, const ShortestRuleEventsState& st, int32_t x, int32_t y) {
  const uint32_t e = events_of_cell<kRule>(grid, x, y);
  for (int m = 0; m < 4; ++m) put(st, m, x, y, (e >> m) & 1);
}

// The cells whose scans or step tests can read (x, y): in rows y - 1 ..
// y + 1 those between the walls just beyond x - 1 and x + 1, and likewise
// in columns x - 1 .. x + 1. Scans from farther cells stop at a wall
// before they reach the edited cell or its neighbours.
template <MoveRule kRule>
void refresh_around(const Grid& grid, const ShortestRuleEventsState& st, int32_t x, int32_t y) {
  const int32_t last_x = grid.width - 1, last_y = grid.height - 1;
  for (int32_t row = y - 1; row <= y + 1; ++row) {
    int32_t from = x - 2, to = x + 2;
    while (from > 0 && !wall(grid, from, row)) --from;
    while (to < last_x && !wall(grid, to, row)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last_x ? last_x : to); ++c)
      refresh_cell<kRule>(grid, st, c, row);
  }
  for (int32_t column = x - 1; column <= x + 1; ++column) {
    int32_t from = y - 2, to = y + 2;
    while (from > 0 && !wall(grid, column, from)) --from;
    while (to < last_y && !wall(grid, column, to)) ++to;
    for (int32_t c = from < 0 ? 0 : from; c <= (to > last_y ? last_y : to); ++c)
      refresh_cell<kRule>(grid, st, column, c);
  }
}

void free_block(ShortestRuleEventsState& st) {
  if (st.block) pool_free(bitmap_pool(), st.block);
  st.block = nullptr;
  st.width = 0;
  st.height = 0;
  st.words = 0;
  st.worth_leaping = false;
}

bool made_for(const ShortestRuleEventsState& st, const Grid& grid) {
  return st.block && st.width == grid.width && st.height == grid.height;
}

bool ensure_block(const Grid& grid, ShortestRuleEventsState& st) {
  if (made_for(st, grid)) return true;
  free_block(st);
  const int32_t words = (grid.width + 63) / 64;
  auto* block = static_cast<uint64_t*>(
      pool_alloc(bitmap_pool(), static_cast<size_t>(4) * grid.height * words * sizeof(uint64_t)));
  if (!block) return false;
  st.block = block;
  st.width = grid.width;
  st.height = grid.height;
  st.words = words;
  return true;
}

template <MoveRule kRule>
DerivedUpdate update(const Grid& grid, ShortestRuleEventsState& st, uint64_t built) {
  if (grid.width < 8 || grid.height < 8 || !grid.wall_rows) return DerivedUpdate::NoMemory;
  if (!made_for(st, grid)) built = 0;
  if (!ensure_block(grid, st)) return DerivedUpdate::NoMemory;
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
    // then of no use (unusable until the walls change).
    if (!area_border_walled(grid)) return DerivedUpdate::NoMemory;
    if (grid.width <= grid.height)
      rebuild<kRule, true>(grid, st);
    else
      rebuild<kRule, false>(grid, st);
    return DerivedUpdate::Current;
  }
  wall_changes_since(grid.changes, built,
                     [&](const WallChange& c) { refresh_around<kRule>(grid, st, c.x, c.y); });
  return DerivedUpdate::Current;
}

template <MoveRule kRule>
bool current(const Grid& grid) {
  ShortestRuleEventsState& st = state_of(grid, kRule);
  return derived_current(st.sync, wall_version(grid.changes),
                         [&](uint64_t built) { return update<kRule>(grid, st, built); });
}

void release_state(ShortestEventsState& state) {
  for (ShortestRuleEventsState& st : state.rules) {
    free_block(st);
    derived_forget(st.sync);
  }
}

}  // namespace

bool shortest_events_current(const Grid& grid, MoveRule rule, ShortestEvents* out) {
  if (!derived_map_state(grid.derived, kSlot)) return false;
  const bool usable = rule == MoveRule::kNoCornerCut ? current<MoveRule::kNoCornerCut>(grid)
                                                     : current<MoveRule::kToolkit>(grid);
  const ShortestRuleEventsState& st = state_of(grid, rule);
  if (!usable || !st.worth_leaping) return false;
  out->maps = st.block;
  out->words = st.words;
  return true;
}

void shortest_events_release(const Grid& grid) {
  if (ShortestEventsState* state = events_existing(grid)) release_state(*state);
}

uint32_t shortest_events_of_cell(const Grid& grid, MoveRule rule, int32_t x, int32_t y) {
  return rule == MoveRule::kNoCornerCut ? events_of_cell<MoveRule::kNoCornerCut>(grid, x, y)
                                        : events_of_cell<MoveRule::kToolkit>(grid, x, y);
}

uint32_t shortest_events_stored(const Grid& grid, MoveRule rule, int32_t x, int32_t y) {
  if (!events_existing(grid)) return 0;
  const ShortestRuleEventsState& st = state_of(grid, rule);
  if (!made_for(st, grid) || !inside_area(grid, x, y)) return 0;
  uint32_t e = 0;
  for (int m = 0; m < 4; ++m) e |= static_cast<uint32_t>((*word_of(st, m, x, y) >> (x & 63)) & 1) << m;
  return e;
}

bool shortest_events_worth_leaping(const Grid& grid, MoveRule rule) {
  return events_existing(grid) && state_of(grid, rule).worth_leaping;
}
