#include "pathfinding/engine/shortest/shortest_landmarks.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/huge_pages.h"
#include "pathfinding/engine/grid/wall_changes.h"

namespace {

constexpr uint64_t kStraight = kShortestStraight;
constexpr uint64_t kDiagonal = kShortestDiagonal;
constexpr uint64_t kCapCost = 65535 * kStraight;
constexpr uint32_t kCapPair = 0xFFFF;  // 65535 straight steps
constexpr int kProbes = 8;
constexpr int64_t kLeastStepNs = 20000;
constexpr uint64_t kOneStepCells = 64 * 64;  // areas this small are built in one step

constexpr uintptr_t kCacheLine = 64;
void* align_to_line(void* p) {
  return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + kCacheLine - 1) & ~(kCacheLine - 1));
}

enum Phase { kClearAll, kProbe, kClearPass, kLandmark, kQuantize };

void release_state(ShortestLandmarksState& state);
const int kSlot = derived_map_register(DerivedMapOf<ShortestLandmarksState, release_state>::kind);

// The grid's tables, made on first use; nullptr without memory for them.
ShortestLandmarksState* landmarks_made(const Grid& grid) {
  return static_cast<ShortestLandmarksState*>(derived_map_state(grid.derived, kSlot));
}

ShortestLandmarksState* landmarks_existing(const Grid& grid) {
  return static_cast<ShortestLandmarksState*>(derived_map_existing(grid.derived, kSlot));
}

// Once eligible() has made the tables.
ShortestRuleLandmarksState& state_of(const Grid& grid, MoveRule rule) {
  return landmarks_existing(grid)->rules[rule == MoveRule::kNoCornerCut ? 1 : 0];
}

uint64_t freed_version(const Grid& grid) { return grid.changes.freed_version; }

inline bool wall(const Grid& grid, int32_t x, int32_t y) { return wall_bit(grid, x, y) != 0; }

// The probe cells: the first free cell at or after these points of the area, in row order;
// in quarters of its width and height.
constexpr int kProbeAt[kProbes][2] = {{2, 2}, {1, 1}, {3, 1}, {1, 3}, {3, 3}, {2, 1}, {2, 3}, {1, 2}};

bool probe_cell(const Grid& grid, int probe, uint32_t* out) {
  const int32_t w = grid.width, h = grid.height;
  const uint64_t cells = static_cast<uint64_t>(grid_cells(grid));
  const uint64_t from = static_cast<uint64_t>(kProbeAt[probe][1] * h / 4) * w + kProbeAt[probe][0] * w / 4;
  for (uint64_t i = 0; i < cells; ++i) {
    const uint64_t c = (from + i) % cells;
    if (!wall(grid, static_cast<int32_t>(c % w), static_cast<int32_t>(c / w))) {
      *out = static_cast<uint32_t>(c);
      return true;
    }
  }
  return false;
}

uint64_t count_free(const Grid& grid) {
  uint64_t walls = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(grid.height) * grid.row_stride; ++i)
    walls += static_cast<uint64_t>(__builtin_popcount(grid.wall_rows[i]));
  return static_cast<uint64_t>(grid_cells(grid)) - walls;
}

// The table (if any) was made for an area of the grid's sides.
bool made_for(const ShortestRuleLandmarksState& st, const Grid& grid) {
  return st.width == grid.width && st.height == grid.height;
}

// Areas beyond kMaxLandmarkCells keep scaled tables (and any, for testing, when asked).
bool wants_scaled(const Grid& grid) {
  if (static_cast<uint64_t>(grid_cells(grid)) > kMaxLandmarkCells) return true;
  const ShortestLandmarksState* state = landmarks_existing(grid);
  return state && state->scaled.load(std::memory_order_relaxed);
}

bool usable(const Grid& grid, const ShortestRuleLandmarksState& st) {
  return st.ready.load(std::memory_order_acquire) &&
         freed_version(grid) <= st.ready_at.load(std::memory_order_relaxed) && made_for(st, grid);
}

std::chrono::steady_clock::time_point step_deadline(const ShortestRuleLandmarksState& st) {
  const int64_t step_ns = std::max<int64_t>(kLeastStepNs, static_cast<int64_t>(st.search_ns.load() / 4));
  return std::chrono::steady_clock::now() + std::chrono::nanoseconds(step_ns);
}

bool lack_memory(ShortestRuleLandmarksState& st) {
  st.gave_up = true;
  st.lacked_memory = true;
  st.building = false;
  return false;
}

// The next pass, from `st.source`, once its distances are cleared.
void clear_pass(ShortestRuleLandmarksState& st) {
  st.phase = kClearPass;
  st.cursor = 0;
}

size_t settled_words(size_t cells) { return (cells + 63) / 64; }

// A scaled column holds floor(d / scale), at most 65534, of each cell's
// distance d from its landmark, so scale * (|a - b| - 1) bounds the
// distance between two cells from below. Across a step of cost w, where
// the distances differ by at most w, the units differ by at most floor(w /
// scale) + 1 (what a patch keeps to), so the bound falls by at most w +
// scale. The scale is the least that holds the column's largest distance
// in 16 bits.
void begin_quantize(ShortestRuleLandmarksState& st, uint64_t least_scale) {
  const int k = st.landmark;
  const uint64_t scale = std::max<uint64_t>({kStraight >> 12, least_scale, (st.pass_most + 65533) / 65534});
  st.scale[k] = scale;
  st.straight_units[k] = static_cast<uint32_t>(kStraight / scale + 1);
  st.diagonal_units[k] = static_cast<uint32_t>(kDiagonal / scale + 1);
  st.phase = kQuantize;
  st.cursor = 0;
}

// The scaled distances of cells [from, end) into the landmark's column, from the pass.
void quantize(ShortestRuleLandmarksState& st, uint64_t from, uint64_t end) {
  const int k = st.landmark, count = st.count;
  const uint64_t scale = st.scale[k];
  for (uint64_t c = from; c < end; ++c) {
    const uint32_t d = st.pass[c];
    st.scaled[c * count + k] =
        d == kLandmarkUnreached ? kScaledUnreached
                                : static_cast<uint16_t>(std::min<uint64_t>(landmark_cost(d) / scale, 65534));
  }
}

bool begin_pass(ShortestRuleLandmarksState& st, uint32_t source) {
  st.reached = 0;
  st.farthest = source;
  st.farthest_cost = 0;
  std::memset(st.settled, 0, settled_words(static_cast<size_t>(st.width) * st.height) * sizeof(uint64_t));
  if (!shortest_queue_reset(st.queue, 0)) return false;
  st.pass[source] = 0;  // what a scaled column takes its distances from
  return shortest_queue_push<true>(st.queue, ShortestHeapEntry{0, static_cast<uint64_t>(source) << 32});
}

// Calls visit(cell, diagonal) for every step the rule allows from free
// cell (x, y) of an area with a walled border.
template <MoveRule kRule, class Visit>
inline bool for_each_step(const Grid& grid, int32_t x, int32_t y, Visit&& visit) {
  static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const uint32_t width = static_cast<uint32_t>(grid.width);
  for (int d = 0; d < 8; ++d) {
    const int32_t nx = x + kDx[d], ny = y + kDy[d];
    if (wall(grid, nx, ny)) continue;
    if (d >= 4) {
      const bool a = wall(grid, nx, y), b = wall(grid, x, ny);
      if (kRule == MoveRule::kNoCornerCut ? (a || b) : (a && b)) continue;
    }
    if (!visit(static_cast<uint32_t>(ny) * width + static_cast<uint32_t>(nx), d >= 4)) return false;
  }
  return true;
}

// Settles one cell of the current pass, and with `landmark` >= 0 writes
// its distance into that slot of the table; false when the pass is over
// (or out of memory: `oom`). While a pass runs, `pass` holds for a cell not
// yet settled the cheapest distance found so far (capped costs compare as
// the cap, which is what they end up as), so that a cell is queued again
// only for a cheaper way there.
template <MoveRule kRule>
bool settle_one(const Grid& grid, ShortestRuleLandmarksState& st, int landmark, bool* oom) {
  ShortestHeapEntry e;
  uint32_t* pass = st.pass;
  uint64_t* settled = st.settled;
  const auto is_settled = [&](uint32_t c) { return (settled[c >> 6] >> (c & 63)) & 1; };
  for (;;) {
    if (!shortest_queue_pop<true>(st.queue, &e, oom)) return false;
    if (!is_settled(static_cast<uint32_t>(e.order >> 32))) break;
  }
  const uint64_t g = e.f;
  const uint32_t cell = static_cast<uint32_t>(e.order >> 32);
  settled[cell >> 6] |= uint64_t{1} << (cell & 63);
  const uint32_t pair = g > kCapCost ? kCapPair : static_cast<uint32_t>(e.order);
  ++st.reached;
  uint64_t from_set = g;
  st.pass_most = std::min(g, kCapCost);
  if (landmark >= 0) {
    if (st.table) st.table[static_cast<uint64_t>(cell) * st.count + landmark] = pair;
    // A later pass reaches no cell the first one missed: walls are only
    // added while a build runs.
    uint32_t& nearest = st.nearest[cell];
    if (landmark > 0 && landmark_cost(nearest) < from_set)
      from_set = landmark_cost(nearest);
    else
      nearest = pair;
  }
  if (from_set > st.farthest_cost) {
    st.farthest_cost = from_set;
    st.farthest = cell;
  }
  const uint32_t width = static_cast<uint32_t>(grid.width);
  const int32_t x = static_cast<int32_t>(cell % width);
  const int32_t y = static_cast<int32_t>(cell / width);
  const bool memory = for_each_step<kRule>(grid, x, y, [&](uint32_t next, bool diagonal) {
    if (is_settled(next)) return true;
    const uint64_t cost = g + (diagonal ? kDiagonal : kStraight);
    uint32_t& known = pass[next];
    if (known != kLandmarkUnreached && std::min(cost, kCapCost) >= landmark_cost(known)) return true;
    const uint32_t next_pair = cost > kCapCost ? kCapPair : pair + (diagonal ? 0x10000u : 1u);
    known = next_pair;
    return shortest_queue_push<true>(
        st.queue, ShortestHeapEntry{cost, (static_cast<uint64_t>(next) << 32) | next_pair});
  });
  if (!memory) *oom = true;
  return memory;
}

// Takes build steps until `deadline` (none: to the end). True when the table is complete.
template <MoveRule kRule>
bool build_until(const Grid& grid, ShortestRuleLandmarksState& st,
                 const std::chrono::steady_clock::time_point* deadline) {
  const uint64_t cells = static_cast<uint64_t>(grid_cells(grid));
  // The clock is read about every 128 cells settled or four chunks cleared:
  // 128 rows of the table, or as many pass distances as 128 rows of 16 hold.
  uint32_t work = 0;
  const auto time_is_up = [&] {
    if (!deadline) return false;
    work += st.phase == kProbe || st.phase == kLandmark ? 1 : 32;
    if (work < 128) return false;
    work = 0;
    return std::chrono::steady_clock::now() >= *deadline;
  };
  for (;;) {
    switch (st.phase) {
      case kClearAll: {
        const uint64_t end = std::min<uint64_t>(cells, uint64_t{st.cursor} + 128);
        if (st.table)
          std::memset(st.table + uint64_t{st.cursor} * st.count, 0xFF, (end - st.cursor) * st.count * 4);
        else
          std::memset(st.scaled + uint64_t{st.cursor} * st.count, 0xFF, (end - st.cursor) * st.count * 2);
        st.cursor = static_cast<uint32_t>(end);
        if (end == cells) {
          if (!probe_cell(grid, 0, &st.source)) return true;  // no free cell: nothing to measure
          st.probe = 0;
          clear_pass(st);
        }
        break;
      }
      case kProbe:
      case kLandmark: {
        bool oom = false;
        const bool probe = st.phase == kProbe;
        if (settle_one<kRule>(grid, st, probe ? -1 : st.landmark, &oom)) break;
        if (oom) return lack_memory(st);
        if (probe) {
          // Keep the probe that reached most; stop at one that reached a quarter of the area.
          if (st.reached > st.best_reached) {
            st.best_reached = st.reached;
            st.best_farthest = st.farthest;
          }
          st.probe += 1;
          if (st.best_reached * 4 >= st.free_cells || st.probe == kProbes) st.probe = kProbes;
          st.source = st.best_farthest;
          if (st.probe < kProbes && !probe_cell(grid, st.probe, &st.source)) return true;
          st.landmark = 0;
        } else if (st.scaled) {
          const ShortestLandmarksState* state = landmarks_existing(grid);
          begin_quantize(st, state ? state->least_scale.load(std::memory_order_relaxed) : 0);
          break;
        } else if (++st.landmark == st.count) {
          return true;
        } else {
          st.source = st.farthest;
        }
        clear_pass(st);
        break;
      }
      case kQuantize: {
        const uint64_t end = std::min<uint64_t>(cells, uint64_t{st.cursor} + 128 * kMostLandmarks);
        quantize(st, st.cursor, end);
        st.cursor = static_cast<uint32_t>(end);
        if (end == cells) {
          if (++st.landmark == st.count) return true;
          st.source = st.farthest;
          clear_pass(st);
        }
        break;
      }
      case kClearPass: {
        const uint64_t end = std::min<uint64_t>(cells, uint64_t{st.cursor} + 128 * kMostLandmarks);
        std::memset(st.pass + st.cursor, 0xFF, (end - st.cursor) * sizeof(uint32_t));
        st.cursor = static_cast<uint32_t>(end);
        if (end == cells) {
          st.phase = st.probe < kProbes ? kProbe : kLandmark;
          if (!begin_pass(st, st.source)) return lack_memory(st);
        }
        break;
      }
    }
    if (time_is_up()) return false;
  }
}

bool build_until(const Grid& grid, MoveRule rule, ShortestRuleLandmarksState& st,
                 const std::chrono::steady_clock::time_point* deadline) {
  return rule == MoveRule::kNoCornerCut ? build_until<MoveRule::kNoCornerCut>(grid, st, deadline)
                                        : build_until<MoveRule::kToolkit>(grid, st, deadline);
}

bool fits(const Grid& grid) {
  const uint64_t cells = static_cast<uint64_t>(grid_cells(grid));
  return grid.width > 0 && grid.height > 0 &&
         (cells <= kMaxLandmarkCells || scaled_landmark_count(cells) > 0);
}

// Gives back the build's working memory, which a scaled table (on large
// areas) does without between builds (its open list too, in the caller).
void free_work(ShortestRuleLandmarksState& st) {
  if (st.work) pool_free(bitmap_pool(), st.work);
  st.work = nullptr;
  st.pass = nullptr;
  st.nearest = nullptr;
  st.settled = nullptr;
}

// The area takes landmarks and its tables exist (made here) and are on.
bool eligible(const Grid& grid) {
  if (!fits(grid)) return false;
  const ShortestLandmarksState* state = landmarks_made(grid);
  return state && !state->off.load(std::memory_order_relaxed);
}

// Gives back the table and the build's memory.
void free_table(ShortestRuleLandmarksState& st) {
  if (st.table_block) pool_free(bitmap_pool(), st.table_block);
  if (st.work) pool_free(bitmap_pool(), st.work);
  st.table_block = nullptr;
  st.work = nullptr;
  st.table = nullptr;
  st.scaled = nullptr;
  st.pass = nullptr;
  st.nearest = nullptr;
  st.settled = nullptr;
  st.width = 0;
  st.height = 0;
  st.count = 0;
}

// Starts a build for the current walls; false without memory.
bool start_build(const Grid& grid, ShortestRuleLandmarksState& st) {
  st.ready.store(false, std::memory_order_relaxed);
  st.building = false;
  st.build_for = freed_version(grid);
  st.gave_up = false;
  st.lacked_memory = false;
  if (!area_border_walled(grid)) {
    st.gave_up = true;  // the passes rely on a walled border
    return false;
  }
  const size_t cells = static_cast<size_t>(grid_cells(grid));
  const bool scaled = wants_scaled(grid);
  const int count = scaled ? scaled_landmark_count(cells) : landmark_count(cells);
  const size_t width = scaled ? sizeof(uint16_t) : sizeof(uint32_t);
  if (st.table_block && (!made_for(st, grid) || (st.scaled != nullptr) != scaled)) free_table(st);
  if (!st.table_block) {
    // A cell's distances share one cache line.
    st.table_block = pool_alloc(bitmap_pool(), cells * count * width + kCacheLine);
    if (!st.table_block) {
      free_table(st);
      return lack_memory(st);
    }
    void* table = align_to_line(st.table_block);
    if (scaled)
      st.scaled = static_cast<uint16_t*>(table);
    else
      st.table = static_cast<uint32_t*>(table);
    // A search reads a line of the table per node, at random, from far
    // more 4 KiB pages than the TLB holds; on huge pages searches on 512 x
    // 512 rooms ran about 5% faster. Advised before the build first writes
    // the (freshly mapped) block.
    advise_huge_pages(table, cells * count * width);
    st.width = grid.width;
    st.height = grid.height;
    st.count = count;
  }
  if (!st.work) {
    st.work = static_cast<uint32_t*>(
        pool_alloc(bitmap_pool(), 2 * cells * sizeof(uint32_t) + settled_words(cells) * sizeof(uint64_t)));
    if (!st.work) {
      free_table(st);
      return lack_memory(st);
    }
    st.pass = st.work;
    st.nearest = st.work + cells;
    st.settled = reinterpret_cast<uint64_t*>(st.work + 2 * cells);
  }
  st.building = true;
  st.phase = kClearAll;
  st.cursor = 0;
  st.free_cells = count_free(grid);
  st.best_reached = 0;
  st.best_farthest = 0;
  return true;
}

ShortestHeapEntry scaled_entry(const ShortestRuleLandmarksState& st, uint64_t cell, uint32_t k, uint16_t v) {
  return ShortestHeapEntry{v * st.scale[k], (cell << 32) | (uint64_t{v} << 8) | k};
}

// Lowers the distances of the cells that freed cells bring closer to a
// landmark, until the queue is empty or `deadline` (none: to the end).
// Label-correcting: a cell is queued again whenever its distance drops, so
// every step between two cells whose distances changed is checked, and
// steps between cells that did not change were consistent before. True
// when the patch is complete.
template <MoveRule kRule>
bool patch_until(const Grid& grid, ShortestRuleLandmarksState& st,
                 const std::chrono::steady_clock::time_point* deadline, bool* oom) {
  uint32_t* t = st.table;
  const uint32_t width = static_cast<uint32_t>(grid.width);
  const int count = st.count;
  ShortestHeapEntry e;
  for (uint32_t work = 1;; ++work) {
    if (deadline && work % 128 == 0 && std::chrono::steady_clock::now() >= *deadline) return false;
    if (!shortest_queue_pop<true>(st.queue, &e, oom)) return !*oom;
    const uint32_t cell = static_cast<uint32_t>(e.order >> 32);
    const uint32_t k = static_cast<uint32_t>(e.order & 0xFF);
    const uint32_t v = t[static_cast<uint64_t>(cell) * count + k];
    if (v == kLandmarkUnreached || landmark_cost(v) != e.f) continue;  // lowered since
    const int32_t x = static_cast<int32_t>(cell % width);
    const int32_t y = static_cast<int32_t>(cell / width);
    if (wall(grid, x, y)) continue;
    const bool memory = for_each_step<kRule>(grid, x, y, [&](uint32_t next, bool diagonal) {
      uint32_t& known = t[static_cast<uint64_t>(next) * count + k];
      const uint64_t cost = e.f + (diagonal ? kDiagonal : kStraight);
      if (known != kLandmarkUnreached && std::min(cost, kCapCost) >= landmark_cost(known)) return true;
      known = cost > kCapCost ? kCapPair : v + (diagonal ? 0x10000u : 1u);
      return shortest_queue_push<true>(
          st.queue, ShortestHeapEntry{landmark_cost(known), (static_cast<uint64_t>(next) << 32) | k});
    });
    if (!memory) {
      *oom = true;
      return false;
    }
  }
}

// The same for a scaled table, where the bound kept is the one a build
// gives: units that differ across no step by more than its most
// (begin_quantize), so that the estimate stays consistent. A cell is
// lowered to its neighbour's units plus the step's most wherever it lies
// above that, until no step breaks the bound; units only fall, so the patch
// ends. Queued at its units' cost, the column and the units it was queued
// with in the order's low bits.
template <MoveRule kRule>
bool patch_scaled_until(const Grid& grid, ShortestRuleLandmarksState& st,
                        const std::chrono::steady_clock::time_point* deadline, bool* oom) {
  uint16_t* t = st.scaled;
  const uint32_t width = static_cast<uint32_t>(grid.width);
  const int count = st.count;
  ShortestHeapEntry e;
  for (uint32_t work = 1;; ++work) {
    if (deadline && work % 128 == 0 && std::chrono::steady_clock::now() >= *deadline) return false;
    if (!shortest_queue_pop<true>(st.queue, &e, oom)) return !*oom;
    const uint32_t cell = static_cast<uint32_t>(e.order >> 32);
    const uint32_t k = static_cast<uint32_t>(e.order & 0xFF);
    const uint32_t v = t[static_cast<uint64_t>(cell) * count + k];
    if (v == kScaledUnreached || v != ((e.order >> 8) & 0xFFFF)) continue;  // lowered since
    const int32_t x = static_cast<int32_t>(cell % width);
    const int32_t y = static_cast<int32_t>(cell / width);
    if (wall(grid, x, y)) continue;
    const bool memory = for_each_step<kRule>(grid, x, y, [&](uint32_t next, bool diagonal) {
      uint16_t& known = t[static_cast<uint64_t>(next) * count + k];
      const uint32_t most = v + (diagonal ? st.diagonal_units[k] : st.straight_units[k]);
      if (known != kScaledUnreached && known <= most) return true;
      known = static_cast<uint16_t>(std::min<uint32_t>(most, 65534));
      return shortest_queue_push<true>(st.queue, scaled_entry(st, next, k, known));
    });
    if (!memory) {
      *oom = true;
      return false;
    }
  }
}

enum class Seeded { kDone, kLost, kNoMemory };

// Queues each cell freed after wall version `since` and its neighbours
// (every step that freeing it allows touches one of them), for every
// landmark. kLost when the edit ring no longer holds those edits.
Seeded seed_freed(const Grid& grid, ShortestRuleLandmarksState& st, uint64_t since) {
  bool memory = true;
  const bool seen = wall_changes_since(grid.changes, since, [&](const WallChange& c) {
    if (c.added || !memory) return;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t x = c.x + dx, y = c.y + dy;
        if (!inside_area(grid, x, y) || wall(grid, x, y)) continue;
        const uint64_t cell = static_cast<uint64_t>(y) * static_cast<uint64_t>(grid.width) + x;
        for (uint32_t k = 0; k < static_cast<uint32_t>(st.count) && memory; ++k) {
          if (st.scaled) {
            const uint16_t v = st.scaled[cell * st.count + k];
            if (v != kScaledUnreached)
              memory = shortest_queue_push<true>(st.queue, scaled_entry(st, cell, k, v));
            continue;
          }
          const uint32_t v = st.table[cell * st.count + k];
          if (v != kLandmarkUnreached)
            memory =
                shortest_queue_push<true>(st.queue, ShortestHeapEntry{landmark_cost(v), (cell << 32) | k});
        }
      }
  });
  return !seen ? Seeded::kLost : memory ? Seeded::kDone : Seeded::kNoMemory;
}

// A patch that cannot go on: the table is rebuilt instead (without memory,
// not before the next freeing edit). Returns false.
bool give_up_patch(const Grid& grid, ShortestRuleLandmarksState& st, bool no_memory) {
  st.patching = false;
  st.ready.store(false, std::memory_order_relaxed);
  if (no_memory) {
    st.build_for = freed_version(grid);
    st.gave_up = true;
    st.lacked_memory = true;
  }
  return false;
}

// Under the rule's lock, for a table that was ready for earlier walls (or
// is being patched): queues the cells freed since and takes a step of the
// patch. True when the table is ready again; false while the patch is under
// way (`patching` stays set) or when it cannot be made (`patching` cleared:
// the table is rebuilt instead).
bool patch(const Grid& grid, MoveRule rule, ShortestRuleLandmarksState& st, bool to_the_end) {
  if (!(st.patching || st.ready.load(std::memory_order_relaxed)) || st.building || !made_for(st, grid))
    return false;
  const uint64_t now = grid.changes.version;
  if (!st.patching) {
    st.ready.store(false, std::memory_order_relaxed);
    st.patching = true;
    st.patched_to = st.ready_at.load(std::memory_order_relaxed);
    if (!shortest_queue_reset(st.queue, 0)) return give_up_patch(grid, st, true);
  }
  if (st.patched_to != now) {
    const Seeded seeded = seed_freed(grid, st, st.patched_to);
    if (seeded != Seeded::kDone) return give_up_patch(grid, st, seeded == Seeded::kNoMemory);
    st.patched_to = now;
  }
  st.steps.fetch_add(1, std::memory_order_relaxed);
  const uint64_t cells = static_cast<uint64_t>(grid_cells(grid));
  const auto deadline = step_deadline(st);
  bool oom = false;
  const auto* until = to_the_end || cells <= kOneStepCells ? nullptr : &deadline;
  const bool done = st.scaled ? (rule == MoveRule::kNoCornerCut
                                     ? patch_scaled_until<MoveRule::kNoCornerCut>(grid, st, until, &oom)
                                     : patch_scaled_until<MoveRule::kToolkit>(grid, st, until, &oom))
                    : rule == MoveRule::kNoCornerCut
                        ? patch_until<MoveRule::kNoCornerCut>(grid, st, until, &oom)
                        : patch_until<MoveRule::kToolkit>(grid, st, until, &oom);
  if (oom) return give_up_patch(grid, st, true);
  if (!done) return false;
  st.patching = false;
  st.ready_at.store(now, std::memory_order_relaxed);
  st.ready.store(true, std::memory_order_release);
  st.patches.fetch_add(1, std::memory_order_relaxed);
  return true;
}

// Under the rule's lock: true when the table is ready for the current walls.
bool advance(const Grid& grid, MoveRule rule, ShortestRuleLandmarksState& st, bool to_the_end) {
  const uint64_t freed = freed_version(grid);
  if (usable(grid, st)) return true;
  if (patch(grid, rule, st, to_the_end)) return true;
  if (st.patching) return false;  // under way
  if (st.gave_up && st.build_for == freed) return false;
  if (!to_the_end && st.seen_for != freed) {
    st.seen_for = freed;
    return false;
  }
  if ((!st.building || st.build_for != freed) && !start_build(grid, st)) return false;
  st.steps.fetch_add(1, std::memory_order_relaxed);
  const uint64_t cells = static_cast<uint64_t>(grid_cells(grid));
  const auto deadline = step_deadline(st);
  if (!build_until(grid, rule, st, to_the_end || cells <= kOneStepCells ? nullptr : &deadline)) return false;
  st.building = false;
  if (st.scaled) {
    free_work(st);
    shortest_queue_free(st.queue);
  }
  st.ready_at.store(grid.changes.version, std::memory_order_relaxed);
  st.ready.store(true, std::memory_order_release);
  st.builds.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void release_state(ShortestLandmarksState& state) {
  for (ShortestRuleLandmarksState& st : state.rules) {
    free_table(st);
    st.ready.store(false, std::memory_order_relaxed);
    st.ready_at.store(0, std::memory_order_relaxed);
    st.building = false;
    st.patching = false;
    st.gave_up = false;
    st.lacked_memory = false;
    st.seen_for = 0;
    shortest_queue_free(st.queue);
  }
}

}  // namespace

bool shortest_landmarks_current(const Grid& grid, MoveRule rule, ShortestLandmarks* out) {
  if (!eligible(grid)) return false;
  ShortestRuleLandmarksState& st = state_of(grid, rule);
  const auto give = [&] {
    out->table = st.table;
    out->scaled = st.scaled;
    out->count = st.count;
    for (int k = 0; k < kMostScaledLandmarks; ++k) out->scales[k] = st.scale[k];
    return true;
  };
  if (usable(grid, st)) return give();
  std::unique_lock<std::mutex> hold(st.lock, std::try_to_lock);
  if (!hold.owns_lock()) return false;  // another query is taking the step
  return advance(grid, rule, st, false) && give();
}

uint64_t shortest_landmarks_bound(const ShortestLandmarks& l, int32_t width, int32_t ax, int32_t ay,
                                  int32_t bx, int32_t by) {
  const size_t count = static_cast<size_t>(l.count);
  const size_t a = (static_cast<size_t>(ay) * static_cast<size_t>(width) + static_cast<size_t>(ax)) * count;
  const size_t b = (static_cast<size_t>(by) * static_cast<size_t>(width) + static_cast<size_t>(bx)) * count;
  uint64_t bound = 0;
  if (l.table && l.count >= 1 && l.count <= kMostLandmarks) {
    for (size_t k = 0; k < count; ++k) {
      const uint32_t from = l.table[a + k], to = l.table[b + k];
      if (from == kLandmarkUnreached || to == kLandmarkUnreached) continue;
      const uint64_t x = landmark_cost(from), y = landmark_cost(to);
      bound = std::max(bound, x > y ? x - y : y - x);
    }
  } else if (l.scaled && l.count >= 1 && l.count <= kMostScaledLandmarks) {
    // A unit lost to the scale on each side of the difference.
    for (size_t k = 0; k < count; ++k) {
      const uint16_t from = l.scaled[a + k], to = l.scaled[b + k];
      if (from == kScaledUnreached || to == kScaledUnreached) continue;
      const uint64_t apart = from > to ? from - to : to - from;
      if (apart > 1) bound = std::max(bound, (apart - 1) * l.scales[k]);
    }
  }
  return bound;
}

bool shortest_landmarks_behind(const Grid& grid, MoveRule rule) {
  if (!eligible(grid)) return false;
  const ShortestRuleLandmarksState& st = state_of(grid, rule);
  return !usable(grid, st);
}

void shortest_landmarks_note_search_time(const Grid& grid, MoveRule rule, uint64_t nanoseconds) {
  state_of(grid, rule).search_ns.store(nanoseconds, std::memory_order_relaxed);
}

void shortest_landmarks_release(const Grid& grid) {
  if (ShortestLandmarksState* state = landmarks_existing(grid)) release_state(*state);
}

bool shortest_landmarks_finish(const Grid& grid, MoveRule rule) {
  if (!fits(grid)) return true;
  const ShortestLandmarksState* state = landmarks_made(grid);
  if (!state) return false;
  if (state->off.load(std::memory_order_relaxed)) return true;
  ShortestRuleLandmarksState& st = state_of(grid, rule);
  std::lock_guard<std::mutex> hold(st.lock);
  if (st.gave_up && st.lacked_memory && st.build_for == freed_version(grid)) st.gave_up = false;  // try again
  return advance(grid, rule, st, true) || !st.lacked_memory;
}

void shortest_landmarks_set_off(const Grid& grid, bool off) {
  if (ShortestLandmarksState* state = landmarks_made(grid)) state->off.store(off, std::memory_order_relaxed);
}

bool shortest_landmarks_set_scaled(const Grid& grid, bool scaled, uint64_t least_scale) {
  ShortestLandmarksState* state = landmarks_made(grid);
  if (!state) return false;
  state->scaled.store(scaled, std::memory_order_relaxed);
  state->least_scale.store(least_scale, std::memory_order_relaxed);
  return true;
}

ShortestLandmarkStats shortest_landmarks_stats(const Grid& grid) {
  ShortestLandmarkStats s{};
  const ShortestLandmarksState* state = landmarks_existing(grid);
  if (!state) return s;
  for (int r = 0; r < 2; ++r) {
    const ShortestRuleLandmarksState& st = state->rules[r];
    s.builds += st.builds.load(std::memory_order_relaxed);
    s.steps += st.steps.load(std::memory_order_relaxed);
    s.patches += st.patches.load(std::memory_order_relaxed);
    s.ready[r] = usable(grid, st);
  }
  return s;
}
