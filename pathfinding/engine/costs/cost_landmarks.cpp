#include "pathfinding/engine/costs/cost_landmarks.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "pathfinding/engine/grid/cell_costs.h"
#include "pathfinding/engine/grid/derived_maps.h"
#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/huge_pages.h"

namespace {

constexpr int kKeys = 8;  // 4 move rules x 2 cost rules
// The packed tables of one key take at most this many bytes (twice as
// many while they are built, as floats): as many landmarks as fit, up to
// kMostCostLandmarks, in steps of 4, and none where fewer than 4 would.
constexpr int64_t kMostTableBytes = int64_t{34} << 20;
// Lowered costs keep the tables while the slack they cost the estimate is
// at most this many times the least cost (a few cells lowered by a few
// units); more is a rebuild.
constexpr double kMostSlack = 16;

// The tables of one move rule and cost rule, and how far their build got.
struct KeyState {
  DerivedSync sync;
  float* table = nullptr;      // cells x count, then nearest_landmark, while they are built
  uint16_t* packed = nullptr;  // cells x count, once built (cost_landmarks.h)
  double quantum = 0;          // of `packed`
  int32_t count = 0;           // landmarks wanted
  int32_t built = 0;           // columns done
  bool seeded = false;         // the first landmark is chosen
  uint32_t next_cell = 0;      // the landmark of column `built`
  int64_t cells = 0;           // of the area the table was made for
  uint64_t start_walls = 0;
  double start_lowered = 0;  // the layer's lowered_total when the build began
  CostMemory scratch;        // the floods' memory, given back once the tables are done
};

struct CostLandmarksState {
  KeyState keys[kKeys];
};

void free_key(KeyState& k) {
  pool_free(bitmap_pool(), k.table);
  k.table = nullptr;
  pool_free(bitmap_pool(), k.packed);
  k.packed = nullptr;
  k.built = 0;
  k.seeded = false;
  cost_memory_free(k.scratch);
}

void release_state(CostLandmarksState& state) {
  for (KeyState& k : state.keys) {
    free_key(k);
    derived_forget(k.sync);
  }
}

const int kSlot = derived_map_register(DerivedMapOf<CostLandmarksState, release_state>::kind);

int32_t landmarks_for(int64_t cells) {
  const int64_t fit = kMostTableBytes / (static_cast<int64_t>(sizeof(uint16_t)) * (cells > 0 ? cells : 1));
  return static_cast<int32_t>(std::min<int64_t>(fit, kMostCostLandmarks) / 4 * 4);
}

// What costs lowered since the build began may have taken off a least
// cost: sqrt 2 times their sum (cell_costs_record.h), with a margin for
// the sums' rounding.
double slack_of(const Grid& grid, const KeyState& k) {
  return (grid.costs.lowered_total - k.start_lowered) * (M_SQRT2 * (1 + 0x1.0p-40));
}

// No wall freed since the build began (nothing bounds what a new way
// saves), and so little cost lowered that the tables, less the slack, still
// bound well; past that they are built again.
bool still_lower_bounds(const Grid& grid, const KeyState& k) {
  return (k.table || k.packed) && k.cells == grid_cells(grid) && grid.changes.area_version <= k.start_walls &&
         grid.changes.freed_version <= k.start_walls &&
         slack_of(grid, k) <= kMostSlack * grid_least_cost(grid);
}

float rounded_down(double d) {
  if (std::isinf(d)) return INFINITY;
  float f = static_cast<float>(d);
  if (static_cast<double>(f) > d) f = std::nextafter(f, 0.0f);
  return f;
}

// Each cell's least distance from the landmarks so far, kept after the
// table's columns while they are built, so that choosing the next
// landmark reads one column, not all of them.
float* nearest_landmark(const KeyState& k) { return k.table + k.cells * k.count; }

// The cell farthest (in least cost) from every landmark so far (from the
// first flood's cell before there is any), among the cells the last flood
// reached; false when it reached none but its start.
bool farthest_cell(const KeyState& k, uint32_t* out) {
  const float* nearest = nearest_landmark(k);
  double best = 0;
  bool found = false;
  for (int64_t c = 0; c < k.cells; ++c) {
    const double reached = cost_flood_distance(k.scratch, static_cast<uint32_t>(c));
    if (std::isinf(reached)) continue;
    const double far = k.built == 0 ? reached : nearest[c];
    if (far > best) {
      best = far;
      *out = static_cast<uint32_t>(c);
      found = true;
    }
  }
  return found;
}

// The finished floods in 15 bits each (cost_landmarks.h), the floats given
// back. False without memory.
bool pack(KeyState& k) {
  const size_t values = static_cast<size_t>(k.cells * k.count);
  k.packed = static_cast<uint16_t*>(pool_alloc(bitmap_pool(), values * sizeof(uint16_t)));
  if (!k.packed) return false;
  // Read a line or two per new node, at random across tens of MiB: with
  // 4 KiB pages nearly every read would miss the TLB too.
  advise_huge_pages(k.packed, values * sizeof(uint16_t));
  double farthest = 0;
  for (size_t i = 0; i < values; ++i)
    if (!std::isinf(k.table[i]) && k.table[i] > farthest) farthest = k.table[i];
  k.quantum = farthest > 0 ? farthest / kCostLandmarkMost : 1.0;
  // Rounded down with room for the division's rounding: u x quantum <= the
  // stored distance, which is at most the true one.
  const double scale = (1 - 0x1.0p-30) / k.quantum;
  for (size_t i = 0; i < values; ++i) {
    const float t = k.table[i];
    const double u = std::isinf(t) ? kCostLandmarkUnreached : std::floor(t * scale);
    k.packed[i] = static_cast<uint16_t>(u < kCostLandmarkMost ? u : kCostLandmarkMost);
  }
  pool_free(bitmap_pool(), k.table);
  k.table = nullptr;
  return true;
}

// One flood: from the first free cell to choose the first landmark, then
// from each landmark to fill its column and choose the next.
DerivedUpdate build_step(const Grid& grid, KeyState& k, MoveRule rule, CostRule cost_rule) {
  const int32_t width = grid.width;
  if (!k.seeded) {
    uint32_t first = 0;
    bool any = false;
    for (int64_t c = 0; c < k.cells && !any; ++c)
      if (!wall_bit(grid, static_cast<int32_t>(c % width), static_cast<int32_t>(c / width))) {
        first = static_cast<uint32_t>(c);
        any = true;
      }
    if (!any) {  // no free cell: no query searches, and 0 bounds every pair
      std::fill_n(k.table, k.cells * k.count, 0.0f);
      k.built = k.count;
      cost_memory_free(k.scratch);
      return pack(k) ? DerivedUpdate::Current : DerivedUpdate::NoMemory;
    }
    if (!cost_flood(grid, k.scratch, static_cast<int32_t>(first % width), static_cast<int32_t>(first / width),
                    rule, cost_rule))
      return DerivedUpdate::NoMemory;
    k.next_cell = first;
    farthest_cell(k, &k.next_cell);
    k.seeded = true;
    return DerivedUpdate::Deferred;
  }
  const uint32_t from = k.next_cell;
  if (!cost_flood(grid, k.scratch, static_cast<int32_t>(from % width), static_cast<int32_t>(from / width),
                  rule, cost_rule))
    return DerivedUpdate::NoMemory;
  float* nearest = nearest_landmark(k);
  for (int64_t c = 0; c < k.cells; ++c) {
    const float d = rounded_down(cost_flood_distance(k.scratch, static_cast<uint32_t>(c)));
    k.table[c * k.count + k.built] = d;
    nearest[c] = k.built == 0 || d < nearest[c] ? d : nearest[c];
  }
  ++k.built;
  if (k.built == k.count) {
    cost_memory_free(k.scratch);
    return pack(k) ? DerivedUpdate::Current : DerivedUpdate::NoMemory;
  }
  if (!farthest_cell(k, &k.next_cell)) k.next_cell = from;
  return DerivedUpdate::Deferred;
}

// Starts the tables over for the walls and costs of now.
bool restart(const Grid& grid, KeyState& k) {
  const int64_t cells = grid_cells(grid);
  const int32_t count = landmarks_for(cells);
  if (count == 0) return false;
  if (!k.table || k.cells != cells || k.count != count) {
    free_key(k);  // the packed tables too: a finished build packs anew
    k.table = static_cast<float*>(
        pool_alloc(bitmap_pool(), static_cast<size_t>(cells * (count + 1)) * sizeof(float)));
    if (!k.table) return false;
  }
  k.cells = cells;
  k.count = count;
  k.built = 0;
  k.seeded = false;
  k.start_walls = wall_version(grid.changes);
  k.start_lowered = grid.costs.lowered_total;
  return true;
}

int key_of(MoveRule rule, CostRule cost_rule) {
  return static_cast<int>(rule) * 2 + (cost_rule == CostRule::kEnter ? 1 : 0);
}

bool current(const Grid& grid, MoveRule rule, CostRule cost_rule, bool finish, CostLandmarks* out) {
  if (landmarks_for(grid_cells(grid)) == 0) return false;
  auto* state = static_cast<CostLandmarksState*>(derived_map_state(grid.derived, kSlot));
  if (!state) return false;
  KeyState& k = state->keys[key_of(rule, cost_rule)];
  const uint64_t now = wall_version(grid.changes) + grid.costs.edits;
  // A build asked for now tries again after a failure for want of memory;
  // queries leave the tables alone until the next edit.
  if (finish) derived_retry(k.sync, now);
  const bool ready = derived_current(k.sync, now, [&](uint64_t) {
    if (!still_lower_bounds(grid, k) && !restart(grid, k)) {
      free_key(k);
      return DerivedUpdate::NoMemory;
    }
    if (k.built == k.count) return DerivedUpdate::Current;
    for (;;) {
      const DerivedUpdate step = build_step(grid, k, rule, cost_rule);
      if (step == DerivedUpdate::NoMemory) free_key(k);
      if (step != DerivedUpdate::Deferred || !finish) return step;
    }
  });
  if (!ready) return false;
  out->table = k.packed;
  out->quantum = k.quantum;
  out->count = k.count;
  out->slack = slack_of(grid, k);
  out->both_ways = cost_rule == CostRule::kMean;
  return true;
}

}  // namespace

bool cost_landmarks_current(const Grid& grid, MoveRule rule, CostRule cost_rule, CostLandmarks* out) {
  return current(grid, rule, cost_rule, false, out);
}

bool cost_landmarks_finish(const Grid& grid, MoveRule rule, CostRule cost_rule) {
  CostLandmarks marks;
  if (landmarks_for(grid_cells(grid)) == 0) return true;
  return current(grid, rule, cost_rule, true, &marks);
}
