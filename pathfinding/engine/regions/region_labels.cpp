#include "pathfinding/engine/regions/region_labels.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/engine/grid/wall_changes.h"

namespace {

using namespace region_labels;
using Labels = RegionLabels;

// --- reading the wall rows as 64-cell words, first cell in the top bit ---

const uint8_t* wall_row(const Grid& grid, int32_t y) {
  return grid.wall_rows + static_cast<int64_t>(y) * grid.row_stride;
}

// Cells past the row's end (`width` cells) read as walls. The last word of
// a row may read into the next row, or the guard after the last one.
uint64_t wall_word(const uint8_t* row, int32_t k, int32_t width) {
  uint64_t w;
  std::memcpy(&w, row + 8 * static_cast<int64_t>(k), sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  const int32_t valid = width - 64 * k;
  if (valid < 64) w |= ~uint64_t{0} >> valid;
  return w;
}

// Free cells whose left neighbour is a wall; `before` is the word to the
// left (all walls at the row's start).
uint64_t run_starts(uint64_t w, uint64_t before) { return ~w & ((w >> 1) | (before << 63)); }
uint64_t run_ends(uint64_t w, uint64_t after) { return ~w & ((w << 1) | (after >> 63)); }

// Bits of the cells edited since the labels were made, in word k of row y.
uint64_t edited_bits(const Labels& l, int32_t y, int32_t k) {
  const EditedCell* end = l.edited + l.edited_count;
  uint64_t bits = 0;
  for (const EditedCell* f = std::lower_bound(l.edited, end, EditedCell{y, 64 * k});
       f != end && f->y == y && f->x < 64 * (k + 1); ++f)
    bits |= uint64_t{1} << (63 - (f->x & 63));
  return bits;
}

// The row's walls as they were when the labels were made (`old`), or now.
uint64_t row_word(const Grid& grid, const Labels& l, int32_t y, int32_t k, bool old) {
  if (k < 0 || k >= l.words_per_row) return ~uint64_t{0};
  const uint64_t w = wall_word(wall_row(grid, y), k, l.width);
  if (!old || l.since == Since::Nothing) return w;
  return l.since == Since::Deletions ? w | edited_bits(l, y, k) : w & ~edited_bits(l, y, k);
}

void forget_edits(Labels& l, uint64_t version) {
  l.edited_count = 0;
  l.since = Since::Nothing;
  l.scanned = version;
}

// Takes in the edits made since the last look: the cells, while they are
// all deletions or all additions.
void track_edits(const Grid& grid, Labels& l) {
  if (!l.matches) return;
  const bool complete = wall_changes_since(grid.changes, l.scanned, [&](const WallChange& c) {
    const Since kind = c.added ? Since::Additions : Since::Deletions;
    if (l.since == Since::Nothing) l.since = kind;
    if (l.since != kind) l.since = Since::Mixed;
    if (l.since == Since::Mixed || l.edited_count == kWallChangeRing) return;
    // Edits of one kind never touch a cell twice.
    EditedCell* end = l.edited + l.edited_count;
    EditedCell* at = std::upper_bound(l.edited, end, EditedCell{c.y, c.x});
    std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(EditedCell));
    *at = EditedCell{c.y, c.x};
    ++l.edited_count;
  });
  if (!complete || l.edited_count == kWallChangeRing) l.since = Since::Mixed;
  l.scanned = wall_version(grid.changes);
}

// The runs of row y into `out`; returns their count.
uint32_t row_runs_of(const Grid& grid, const Labels& l, int32_t y, bool old, Run* out) {
  uint32_t n = 0;
  uint64_t before = ~uint64_t{0};
  uint64_t w = row_word(grid, l, y, 0, old);
  for (int32_t k = 0; k < l.words_per_row; ++k) {
    const uint64_t after = row_word(grid, l, y, k + 1, old);
    uint64_t starts = run_starts(w, before);
    uint64_t ends = run_ends(w, after);
    // A run may start in one word and end in a later one.
    while (starts | ends) {
      const int32_t s = starts ? std::countl_zero(starts) : 64;
      const int32_t e = ends ? std::countl_zero(ends) : 64;
      if (s <= e && starts) {
        out[n].start = 64 * k + s;
        starts &= ~(uint64_t{1} << (63 - s));
        if (s == e) {
          out[n++].end = 64 * k + e;
          ends &= ~(uint64_t{1} << (63 - e));
        }
      } else {
        out[n++].end = 64 * k + e;
        ends &= ~(uint64_t{1} << (63 - e));
      }
    }
    before = w;
    w = after;
  }
  return n;
}

// Slot of the run holding free cell (x, y).
uint32_t run_slot(const Grid& grid, const Labels& l, int32_t x, int32_t y, bool old) {
  const int32_t k = x >> 6;
  const uint64_t w = row_word(grid, l, y, k, old);
  const uint64_t before = row_word(grid, l, y, k - 1, old);
  const uint64_t upto = ~uint64_t{0} << (63 - (x & 63));
  const int32_t n = std::popcount(run_starts(w, before) & upto);
  return l.row_first[y] + l.run_counts[static_cast<int64_t>(y) * l.words_per_row + k] + n - 1;
}

// --- memory ---

template <class T>
bool resize_block(T*& block, uint64_t count) {
  void* grown = pool_resize(bitmap_pool(), block, static_cast<size_t>(count * sizeof(T)));
  if (!grown) return false;
  block = static_cast<T*>(grown);
  return true;
}

void release(Labels& l) {
  pool_free(bitmap_pool(), l.run_counts);
  pool_free(bitmap_pool(), l.row_first);
  pool_free(bitmap_pool(), l.run_region);
  pool_free(bitmap_pool(), l.root);
  l.run_counts = nullptr;
  l.row_first = l.row_runs = nullptr;
  l.row_a = l.row_b = nullptr;
  l.old_ids = nullptr;
  l.run_region = l.root = nullptr;
  l.matches = 0;
  l.ids_used = l.ids_capacity = 0;
  l.runs = l.regions = 0;
  l.build_phase = 0;
}

uint64_t bytes_held(const Labels& l, uint64_t* blocks) {
  uint64_t bytes = 0;
  *blocks = 0;
  for (const void* b : {static_cast<const void*>(l.run_counts), static_cast<const void*>(l.row_first),
                        static_cast<const void*>(l.run_region), static_cast<const void*>(l.root)})
    if (b) {
      bytes += pool_block_size(b);
      ++*blocks;
    }
  return bytes;
}

// What does not grow with the runs: the per-word counts (height x
// width / 64) and the per-row tables (height) with the scratch rows (a
// row's runs: width / 2 + 2). False when memory ran out.
bool size_row_tables(const Grid& grid, Labels& l) {
  const int32_t width = grid.width;
  const int32_t height = grid.height;
  l.width = width;
  l.height = height;
  l.words_per_row = (width + 63) / 64;
  const uint64_t half = static_cast<uint64_t>(width) / 2 + 2;
  // row_first (height + 1), row_runs (height), old_ids (half), then the two
  // scratch rows of Runs (8 bytes each, so 2 uint32 per Run).
  const uint64_t row_words = (static_cast<uint64_t>(height) + 1) + height + half + 4 * half;
  if (!resize_block(l.run_counts, static_cast<uint64_t>(height) * l.words_per_row)) return false;
  if (!resize_block(l.row_first, row_words)) return false;
  l.row_runs = l.row_first + height + 1;
  l.old_ids = l.row_runs + height;
  l.row_a = reinterpret_cast<Run*>(l.old_ids + half);
  l.row_b = l.row_a + half;
  return true;
}

uint32_t find(uint32_t* parent, uint32_t x) {
  while (parent[x] != x) {
    parent[x] = parent[parent[x]];
    x = parent[x];
  }
  return x;
}

// Links the larger root to the smaller, so that every parent index stays
// below its child's: then one forward pass flattens the forest.
void unite(uint32_t* parent, uint32_t a, uint32_t b) {
  a = find(parent, a);
  b = find(parent, b);
  if (a < b)
    parent[b] = a;
  else if (b < a)
    parent[a] = b;
}

enum class Built { Done, NoMemory, OpenBorder, UnderWay };

// A step of a build spread over queries goes on until it has taken its time
// and worked through at least this many cells, so that small areas (128 x
// 128, 512 x 32) are built in one step.
constexpr uint64_t kLeastCellsPerStep = uint64_t{1} << 14;
// The rows between two looks at the clock.
constexpr int32_t kRowsPerClockLook = 16;

// When a build step has done enough: never, for a build done at once.
struct StepBudget {
  bool unlimited = true;
  std::chrono::steady_clock::time_point until{};
  uint64_t cells = 0;  // done in this step
  int32_t rows_since_look = 0;

  // Called once per row of `width` cells.
  bool spent(int32_t width) {
    if (unlimited) return false;
    cells += static_cast<uint64_t>(width);
    if (cells < kLeastCellsPerStep || ++rows_since_look < kRowsPerClockLook) return false;
    rows_since_look = 0;
    return std::chrono::steady_clock::now() >= until;
  }
};

// Starts a build for the walls as they are now.
Built start_build(const Grid& grid, Labels& l) {
  l.matches = 0;
  forget_edits(l, 0);
  l.build_phase = 0;
  // The searches and the fill treat an opened border each in its own way;
  // the labels answer only for a walled one.
  if (!area_border_walled(grid)) return Built::OpenBorder;
  // Fresh blocks each time: a build asks the pool for the same blocks
  // whatever it held before.
  release(l);
  if (!size_row_tables(grid, l)) return Built::NoMemory;
  l.build_phase = 1;
  l.build_row = 0;
  l.build_slots = 0;
  l.build_version = wall_version(grid.changes);
  return Built::UnderWay;
}

// Goes on with the build under way, in three passes over the rows: the
// runs of each row, the runs joined with those of the row below, region ids.
Built continue_build(const Grid& grid, Labels& l, StepBudget budget) {
  const int32_t width = grid.width;
  const int32_t height = grid.height;
  uint32_t* parent = l.run_region;
  if (l.build_phase == 1) {
    for (; l.build_row < height; ++l.build_row) {
      if (budget.spent(width)) return Built::UnderWay;
      const int32_t y = l.build_row;
      const uint8_t* row = wall_row(grid, y);
      uint16_t* counts = l.run_counts + static_cast<int64_t>(y) * l.words_per_row;
      uint32_t count = 0;
      uint64_t before = ~uint64_t{0};
      for (int32_t k = 0; k < l.words_per_row; ++k) {
        const uint64_t w = wall_word(row, k, width);
        counts[k] = static_cast<uint16_t>(count);
        count += static_cast<uint32_t>(std::popcount(run_starts(w, before)));
        before = w;
      }
      l.row_first[y] = static_cast<uint32_t>(l.build_slots);
      l.row_runs[y] = count;
      l.build_slots += count + kRowSpare;
    }
    l.row_first[height] = static_cast<uint32_t>(l.build_slots);
    if (!resize_block(l.run_region, l.build_slots)) return Built::NoMemory;
    parent = l.run_region;
    for (uint32_t i = 0; i < l.row_runs[0]; ++i) parent[l.row_first[0] + i] = l.row_first[0] + i;
    l.build_runs_above = row_runs_of(grid, l, 0, false, l.row_a);
    l.build_above_in_a = true;
    l.build_phase = 2;
    l.build_row = 0;
  }
  if (l.build_phase == 2) {
    for (; l.build_row + 1 < height; ++l.build_row) {
      if (budget.spent(width)) return Built::UnderWay;
      const int32_t y = l.build_row;
      Run* above = l.build_above_in_a ? l.row_a : l.row_b;
      Run* below = l.build_above_in_a ? l.row_b : l.row_a;
      for (uint32_t i = 0; i < l.row_runs[y + 1]; ++i)
        parent[l.row_first[y + 1] + i] = l.row_first[y + 1] + i;
      const uint32_t n_above = l.build_runs_above;
      const uint32_t n_below = row_runs_of(grid, l, y + 1, false, below);
      uint32_t i = 0, j = 0;
      while (i < n_above && j < n_below) {
        if (above[i].end < below[j].start) {
          ++i;
        } else if (below[j].end < above[i].start) {
          ++j;
        } else {
          unite(parent, l.row_first[y] + i, l.row_first[y + 1] + j);
          if (above[i].end < below[j].end)
            ++i;
          else
            ++j;
        }
      }
      l.build_above_in_a = !l.build_above_in_a;
      l.build_runs_above = n_below;
    }
    l.build_phase = 3;
    l.build_row = 0;
    l.build_regions = 0;
  }
  // Roots become region ids 0, 1, ...; a parent, always at a lower slot,
  // already holds its id when its children are reached.
  for (; l.build_row < height; ++l.build_row) {
    if (budget.spent(width)) return Built::UnderWay;
    const int32_t y = l.build_row;
    for (uint32_t s = l.row_first[y]; s < l.row_first[y] + l.row_runs[y]; ++s)
      parent[s] = parent[s] == s ? l.build_regions++ : parent[parent[s]];
  }
  l.build_phase = 0;
  const uint32_t regions = l.build_regions;

  // Spare ids for the regions that deleted walls may open up.
  const uint64_t capacity = static_cast<uint64_t>(regions) + 2 * kWallChangeRing;
  if (!resize_block(l.root, capacity)) return Built::NoMemory;
  for (uint32_t id = 0; id < capacity; ++id) l.root[id] = id;
  l.ids_used = regions;
  l.ids_capacity = static_cast<uint32_t>(capacity);
  l.runs = l.build_slots - static_cast<uint64_t>(height) * kRowSpare;
  l.regions = regions;
  l.builds.fetch_add(1, std::memory_order_relaxed);
  return Built::Done;
}

// A build for the current walls, started anew unless one for them is under
// way, taken as far as `budget` lets it go.
Built build(const Grid& grid, Labels& l, StepBudget budget) {
  if (l.build_phase == 0 || l.build_version != wall_version(grid.changes) || l.width != grid.width ||
      l.height != grid.height) {
    const Built started = start_build(grid, l);
    if (started != Built::UnderWay) return started;
  }
  return continue_build(grid, l, budget);
}

// Joins the walls deleted since the labels were made, when nothing else
// changed: deletions only ever join regions, and only the freed cells' rows
// change their runs. False, with the labels unchanged, when that is not
// what happened or the room kept for it is used up.
bool join_deletions(const Grid& grid, Labels& l) {
  if (!l.matches || l.width != grid.width || l.height != grid.height) return false;
  if (l.since != Since::Deletions && l.since != Since::Nothing) return false;
  for (uint32_t i = 0; i < l.edited_count; ++i) {
    const EditedCell& f = l.edited[i];
    if (f.x == 0 || f.y == 0 || f.x == l.width - 1 || f.y == l.height - 1) return false;
  }
  if (l.ids_used + l.edited_count > l.ids_capacity) return false;
  for (uint32_t i = 0; i < l.edited_count;) {
    const int32_t y = l.edited[i].y;
    uint32_t runs_now = 0;
    uint64_t before = ~uint64_t{0};
    for (int32_t k = 0; k < l.words_per_row; ++k) {
      const uint64_t w = row_word(grid, l, y, k, false);
      runs_now += static_cast<uint32_t>(std::popcount(run_starts(w, before)));
      before = w;
    }
    if (runs_now > l.row_first[y + 1] - l.row_first[y]) return false;
    while (i < l.edited_count && l.edited[i].y == y) ++i;
  }

  // From here on nothing fails. Each freed cell gets an id of its own,
  // joined with the regions of its free neighbours as they were.
  const EditedCell* freed_end = l.edited + l.edited_count;
  auto freed_index = [&](int32_t x, int32_t y) -> int64_t {
    const EditedCell* f =
        std::lower_bound(static_cast<const EditedCell*>(l.edited), freed_end, EditedCell{y, x});
    return f != freed_end && f->y == y && f->x == x ? f - l.edited : -1;
  };
  const uint32_t first_new = l.ids_used;
  for (uint32_t i = 0; i < l.edited_count; ++i) {
    const EditedCell& f = l.edited[i];
    const int32_t next[4][2] = {{f.x - 1, f.y}, {f.x + 1, f.y}, {f.x, f.y - 1}, {f.x, f.y + 1}};
    for (const auto& n : next) {
      if (wall_bit(grid, n[0], n[1])) continue;
      const int64_t other = freed_index(n[0], n[1]);
      const uint32_t id = other >= 0 ? first_new + static_cast<uint32_t>(other)
                                     : l.run_region[run_slot(grid, l, n[0], n[1], true)];
      unite(l.root, first_new + i, id);
    }
  }

  // The changed rows, laid out anew: every old run lies inside a new one,
  // and a new run with no old run in it is made of freed cells only.
  for (uint32_t i = 0; i < l.edited_count;) {
    const int32_t y = l.edited[i].y;
    const uint32_t first = l.row_first[y];
    const uint32_t n_old = row_runs_of(grid, l, y, true, l.row_a);
    std::memcpy(l.old_ids, l.run_region + first, n_old * sizeof(uint32_t));
    const uint32_t n_new = row_runs_of(grid, l, y, false, l.row_b);
    uint32_t o = 0;
    for (uint32_t j = 0; j < n_new; ++j) {
      const Run r = l.row_b[j];
      uint32_t id;
      if (o < n_old && l.row_a[o].start <= r.end) {
        id = l.old_ids[o];
        while (o < n_old && l.row_a[o].start <= r.end) unite(l.root, id, l.old_ids[o++]);
      } else {
        id = first_new + static_cast<uint32_t>(freed_index(r.start, y));
      }
      l.run_region[first + j] = id;
    }
    l.row_runs[y] = n_new;
    uint16_t* counts = l.run_counts + static_cast<int64_t>(y) * l.words_per_row;
    uint32_t count = 0;
    uint64_t before = ~uint64_t{0};
    for (int32_t k = 0; k < l.words_per_row; ++k) {
      const uint64_t w = row_word(grid, l, y, k, false);
      counts[k] = static_cast<uint16_t>(count);
      count += static_cast<uint32_t>(std::popcount(run_starts(w, before)));
      before = w;
    }
    l.runs += n_new;
    l.runs -= n_old;
    while (i < l.edited_count && l.edited[i].y == y) ++i;
  }
  l.ids_used += l.edited_count;
  l.regions = 0;
  for (uint32_t id = 0; id < l.ids_used; ++id) {
    l.root[id] = l.root[l.root[id]];
    l.regions += l.root[id] == id;
  }
  l.joins.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool same_as_built(const Grid& grid, const Labels& l, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return l.root[l.run_region[run_slot(grid, l, ax, ay, true)]] ==
         l.root[l.run_region[run_slot(grid, l, bx, by, true)]];
}

struct CellPair {
  int32_t ax, ay, bx, by;
};

// Under the sync's lock. When the labels stay out of date and `pair` is
// given, `apart` tells whether the labels as built still prove the two
// (free) cells apart: added walls only ever split regions.
DerivedUpdate bring_up_to_date(const Grid& grid, Labels& l, RegionQuery kind, const CellPair* pair,
                               bool* apart) {
  const uint64_t now = wall_version(grid.changes);
  track_edits(grid, l);
  if (join_deletions(grid, l)) {
    l.matches = now;
    forget_edits(l, now);
    return DerivedUpdate::Current;
  }
  const RegionLabelMode mode = l.mode.load(std::memory_order_relaxed);
  if (l.deferred_version != now) {
    l.deferred_version = now;
    l.deferred_count = 0;
  }
  ++l.deferred_count;
  // Queries at these walls are now timed, for the steps of a build.
  l.timing_version.store(now, std::memory_order_relaxed);
  const bool pays = mode == RegionLabelMode::Eager || kind == RegionQuery::Fill ||
                    l.no_path_seen.load(std::memory_order_relaxed) || l.deferred_count >= 2;
  if (!pays) {
    if (pair && l.matches && l.since == Since::Additions) {
      *apart = !same_as_built(grid, l, pair->ax, pair->ay, pair->bx, pair->by);
      if (*apart) l.apart_as_built.fetch_add(1, std::memory_order_relaxed);
    }
    return DerivedUpdate::Deferred;
  }
  // The second query on unchanged walls builds them a step at a time, each
  // step about a quarter as long as the latest search, so that no query stalls
  // on a build of a large area; the others build at once.
  StepBudget budget;
  if (mode != RegionLabelMode::Eager && kind != RegionQuery::Fill &&
      !l.no_path_seen.load(std::memory_order_relaxed)) {
    budget.unlimited = false;
    budget.until = std::chrono::steady_clock::now() +
                   std::chrono::nanoseconds(l.search_ns.load(std::memory_order_relaxed) / 4);
  }
  const Built built = build(grid, l, budget);
  if (built == Built::UnderWay) return DerivedUpdate::Deferred;
  l.no_path_seen.store(false, std::memory_order_relaxed);
  switch (built) {
    case Built::Done:
      l.matches = now;
      forget_edits(l, now);
      return DerivedUpdate::Current;
    case Built::OpenBorder:
      // Unusable until the walls change again, like a map with no memory.
      return DerivedUpdate::NoMemory;
    case Built::NoMemory:
    case Built::UnderWay: break;
  }
  release(l);
  return DerivedUpdate::NoMemory;
}

void release_state(Labels& l) {
  release(l);
  forget_edits(l, 0);
  derived_forget(l.sync);
  l.no_path_seen.store(false, std::memory_order_relaxed);
  l.deferred_version = 0;
  l.deferred_count = 0;
}

const int kSlot = derived_map_register(DerivedMapOf<Labels, release_state>::kind);

// The grid's labels, made on first use; nullptr without memory for them.
Labels* labels_made(const Grid& grid) { return static_cast<Labels*>(derived_map_state(grid.derived, kSlot)); }

Labels* labels_existing(const Grid& grid) {
  return static_cast<Labels*>(derived_map_existing(grid.derived, kSlot));
}

}  // namespace

bool region_labels_current(const Grid& grid, RegionQuery kind) {
  Labels* made = labels_made(grid);
  if (!made) return false;
  Labels& l = *made;
  if (l.mode.load(std::memory_order_relaxed) == RegionLabelMode::Off || grid.width <= 0) return false;
  return derived_current(l.sync, wall_version(grid.changes),
                         [&](uint64_t) { return bring_up_to_date(grid, l, kind, nullptr, nullptr); });
}

bool region_labels_current_retrying(const Grid& grid, RegionQuery kind) {
  if (Labels* l = labels_existing(grid)) derived_retry(l->sync, wall_version(grid.changes));
  return region_labels_current(grid, kind);
}

bool region_labels_same(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const Labels& l = *labels_existing(grid);
  return l.root[l.run_region[run_slot(grid, l, ax, ay, false)]] ==
         l.root[l.run_region[run_slot(grid, l, bx, by, false)]];
}

uint32_t region_labels_region(const Grid& grid, int32_t x, int32_t y) {
  const Labels& l = *labels_existing(grid);
  return l.root[l.run_region[run_slot(grid, l, x, y, false)]];
}

bool region_labels_apart(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  if ((ax == bx && ay == by) || !inside_area(grid, ax, ay) || !inside_area(grid, bx, by)) return false;
  if (wall_bit(grid, ax, ay) || wall_bit(grid, bx, by)) return false;
  Labels* made = labels_made(grid);
  if (!made) return false;
  Labels& l = *made;
  if (l.mode.load(std::memory_order_relaxed) == RegionLabelMode::Off) return false;
  const CellPair pair{ax, ay, bx, by};
  bool apart_as_built = false;
  if (derived_current(l.sync, wall_version(grid.changes), [&](uint64_t) {
        return bring_up_to_date(grid, l, RegionQuery::Search, &pair, &apart_as_built);
      }))
    return !region_labels_same(grid, ax, ay, bx, by);
  return apart_as_built;
}

bool region_labels_behind(const Grid& grid) {
  const Labels* l = labels_existing(grid);
  const uint64_t now = wall_version(grid.changes);
  return l && l->mode.load(std::memory_order_relaxed) != RegionLabelMode::Off &&
         l->sync.version.load(std::memory_order_relaxed) != now &&
         l->timing_version.load(std::memory_order_relaxed) == now;
}

void region_labels_note_search_time(const Grid& grid, uint64_t nanoseconds) {
  if (Labels* l = labels_existing(grid)) l->search_ns.store(nanoseconds, std::memory_order_relaxed);
}

void region_labels_note_no_path(const Grid& grid) {
  Labels* l = labels_made(grid);
  if (!l || l->mode.load(std::memory_order_relaxed) == RegionLabelMode::Off) return;
  if (!l->no_path_seen.load(std::memory_order_relaxed))
    l->no_path_seen.store(true, std::memory_order_relaxed);
}

void region_labels_release(const Grid& grid) {
  if (Labels* l = labels_existing(grid)) release_state(*l);
}

void region_labels_set_mode(const Grid& grid, RegionLabelMode mode) {
  if (Labels* l = labels_made(grid)) l->mode.store(mode, std::memory_order_relaxed);
}

RegionLabelStats region_labels_stats(const Grid& grid) {
  const Labels* made = labels_existing(grid);
  if (!made) return RegionLabelStats{};
  const Labels& l = *made;
  uint64_t blocks = 0;
  const uint64_t bytes = bytes_held(l, &blocks);
  return RegionLabelStats{l.builds.load(std::memory_order_relaxed),
                          l.joins.load(std::memory_order_relaxed),
                          l.apart_as_built.load(std::memory_order_relaxed),
                          l.runs,
                          l.regions,
                          blocks,
                          bytes};
}
