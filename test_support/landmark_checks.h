// Checks of the shortest-path search's landmark distances
// (pathfinding/engine/shortest/shortest_landmarks.h) from their definition: a grid
// record to hold the walls, builders that fill it, the table against the
// exact distances from its landmark cells, and the estimate the search
// makes of it against the exact distances to a goal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace testsupport {

inline const char* rule_name(MoveRule r) { return r == MoveRule::kToolkit ? "toolkit" : "no-corner-cut"; }

// A grid record of the engine, width x height cells, released at the end
// of its scope.
struct LandmarkGrid {
  Grid grid;
  bool built = false;
  explicit LandmarkGrid(int32_t size) : LandmarkGrid(size, size) {}
  LandmarkGrid(int32_t width, int32_t height) { built = grid_build(grid, width, height); }
  ~LandmarkGrid() {
    PathContext* dropped = nullptr;
    size_t count = 0;
    grid_destroy(grid, &dropped, &count);
  }
  LandmarkGrid(const LandmarkGrid&) = delete;
  LandmarkGrid& operator=(const LandmarkGrid&) = delete;
  GridView view() const {
    GridView v = empty_view(grid.width, grid.height);
    for (int32_t y = 0; y < v.height; ++y)
      for (int32_t x = 0; x < v.width; ++x)
        v.walls[v.index(x, y)] = static_cast<uint8_t>(wall_at(grid, x, y));
    return v;
  }
};

// The process area's walls (made by a grid_builders.h builder) into `to`,
// of the same size, as one bulk edit.
inline void take_process_area(LandmarkGrid& to) { grid_copy_walls(g_grid, to.grid); }

// The walls of `g` (of the grid's sides, border walled) into `to`, as one
// bulk edit.
inline void take_view(LandmarkGrid& to, const GridView& g) {
  for (int32_t y = 1; y < g.height - 1; ++y)
    for (int32_t x = 1; x < g.width - 1; ++x) grid_put_cell(to.grid, x, y, g.wall(x, y));
  grid_note_bulk_edit(to.grid);
}

// One-cell corridors along every odd row, joined at alternate ends: one
// path through about half the area's cells (a square of side `size`).
inline void build_serpentine(int32_t size) {
  CreateArea(size);
  for (int32_t y = 2; y < size - 1; y += 2)
    for (int32_t x = 1; x < size - 1; ++x)
      if (y == size - 2 || x != ((y / 2) % 2 == 1 ? size - 2 : 1)) AddWall(x, y);
}

// A cost in the search's fixed point.
inline uint64_t fixed_cost(const OctileCost& c) {
  return static_cast<uint64_t>(c.straight) * kShortestStraight +
         static_cast<uint64_t>(c.diagonal) * kShortestDiagonal;
}

// What the table must hold for a cell at exact distance `c`: the step
// counts, or the cap beyond 65535 straight steps.
inline uint32_t expected_packed(const OctileCost& c) {
  if (octile_less(OctileCost{65535, 0}, c)) return 0xFFFF;
  return static_cast<uint32_t>(c.diagonal) << 16 | static_cast<uint32_t>(c.straight);
}

// The landmarks per cell of an area of width x height cells, or `size` cells a side.
inline int landmarks_of(int32_t width, int32_t height) {
  return landmark_count(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
}
inline int landmarks_of(int32_t size) { return landmarks_of(size, size); }
inline int landmarks_of(const GridView& g) { return landmarks_of(g.width, g.height); }

// The rule's table; only while it is ready (else the call would take a build step).
inline const uint32_t* ready_table(const Grid& grid, MoveRule rule) {
  if (!shortest_landmarks_stats(grid).ready[rule == MoveRule::kNoCornerCut ? 1 : 0]) return nullptr;
  ShortestLandmarks l;
  if (!shortest_landmarks_current(grid, rule, &l) || l.count != landmarks_of(grid.width, grid.height))
    return nullptr;
  return l.table;
}

inline std::string describe_packed(uint32_t v) {
  if (v == kLandmarkUnreached) return "unreached";
  if (v == 0xFFFF) return "the cap";
  return std::to_string(v & 0xFFFF) + " straight + " + std::to_string(v >> 16) + " diagonal steps";
}

struct TableCheck {
  std::string problem;  // "" when the table follows its definition
  int64_t capped = 0;   // cells held at the cap, all columns
  std::vector<Cell> landmarks;
};

// Every column against the exact distances from its landmark, the one cell
// holding 0: every cell, walls included (they are unreached). With
// `placed` (a table just built, not patched since) and no distance capped,
// each landmark after the first must also be a cell farthest from those
// before it, among the cells the one before reaches.
inline TableCheck check_table(const uint32_t* table, const GridView& g, MoveRule rule, bool placed = true) {
  TableCheck out;
  const size_t n = g.cells();
  const auto x_of = [&](size_t i) { return static_cast<int32_t>(i % static_cast<size_t>(g.width)); };
  const auto y_of = [&](size_t i) { return static_cast<int32_t>(i / static_cast<size_t>(g.width)); };
  auto fail = [&](const std::string& what) {
    if (out.problem.empty()) out.problem = what;
  };
  std::vector<ReferenceDistances> columns;
  size_t free_cells = 0;
  for (size_t i = 0; i < n; ++i) free_cells += g.walls[i] == 0;
  const int count = landmarks_of(g);
  for (int k = 0; k < count; ++k) {
    std::vector<size_t> zeros;
    for (size_t i = 0; i < n; ++i)
      if (table[i * count + k] == 0) zeros.push_back(i);
    if (zeros.size() != 1) {
      if (!(zeros.empty() && free_cells == 0))
        fail("column " + std::to_string(k) + " has " + std::to_string(zeros.size()) + " cells at 0");
      for (size_t i = 0; i < n; ++i)
        if (zeros.empty() && table[i * count + k] != kLandmarkUnreached)
          fail("column " + std::to_string(k) + " of an area without free cells holds a distance");
      return out;
    }
    const Cell l{x_of(zeros[0]), y_of(zeros[0])};
    out.landmarks.push_back(l);
    if (g.wall(l.x, l.y)) fail("landmark " + std::to_string(k) + " is a wall");
    columns.push_back(reference_distances(g, l, rule));
    const ReferenceDistances& d = columns.back();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t want = d.reached[i] ? expected_packed(d.cost[i]) : kLandmarkUnreached;
      const uint32_t have = table[i * count + k];
      out.capped += have == 0xFFFF;
      if (want != have)
        fail("column " + std::to_string(k) + " (landmark (" + std::to_string(l.x) + ", " +
             std::to_string(l.y) + ")) cell (" + std::to_string(x_of(i)) + ", " + std::to_string(y_of(i)) +
             ") holds " + describe_packed(have) + ", the exact distance is " + describe_packed(want));
    }
  }
  if (!placed || out.capped > 0 || !out.problem.empty()) return out;
  // Placement: min over j < k of d_j at landmark k is the largest such
  // minimum over the cells the landmark k - 1 reaches.
  for (int k = 1; k < count; ++k) {
    auto from_set = [&](size_t i) {
      OctileCost m = columns[0].cost[i];
      for (int j = 1; j < k; ++j)
        if (octile_less(columns[j].cost[i], m)) m = columns[j].cost[i];
      return m;
    };
    OctileCost farthest;
    for (size_t i = 0; i < n; ++i)
      if (columns[k - 1].reached[i] && octile_less(farthest, from_set(i))) farthest = from_set(i);
    const Cell l = out.landmarks[k];
    const OctileCost at = from_set(g.index(l.x, l.y));
    if (octile_less(at, farthest))
      fail("landmark " + std::to_string(k) + " is " + std::to_string(at.value()) +
           " from those before it; a cell lies " + std::to_string(farthest.value()) + " away");
  }
  return out;
}

// The search's estimate at `c` for `goal`: the octile distance, or the
// largest |d_k(c) - d_k(goal)| over landmarks that reach both.
inline uint64_t octile_estimate(Cell c, Cell goal) {
  const uint64_t ax = static_cast<uint64_t>(std::abs(goal.x - c.x));
  const uint64_t ay = static_cast<uint64_t>(std::abs(goal.y - c.y));
  const uint64_t lo = std::min(ax, ay), hi = std::max(ax, ay);
  return (hi - lo) * kShortestStraight + lo * kShortestDiagonal;
}

inline uint64_t landmark_estimate(const uint32_t* table, const GridView& g, Cell c, Cell goal) {
  uint64_t h = octile_estimate(c, goal);
  const int count = landmarks_of(g);
  const uint32_t* at = table + g.index(c.x, c.y) * count;
  const uint32_t* to = table + g.index(goal.x, goal.y) * count;
  for (int k = 0; k < count; ++k) {
    if (at[k] == kLandmarkUnreached || to[k] == kLandmarkUnreached) continue;
    const uint64_t a = landmark_cost(at[k]), b = landmark_cost(to[k]);
    h = std::max(h, a > b ? a - b : b - a);
  }
  return h;
}

// The estimate a search with a scaled table makes (shortest_path.h): the
// octile distance or scale * (|a - b| - 1) of a column reaching both.
inline uint64_t scaled_estimate(const ShortestLandmarks& l, const GridView& g, Cell c, Cell goal) {
  uint64_t h = octile_estimate(c, goal);
  const uint16_t* at = l.scaled + g.index(c.x, c.y) * static_cast<size_t>(l.count);
  const uint16_t* to = l.scaled + g.index(goal.x, goal.y) * static_cast<size_t>(l.count);
  for (int k = 0; k < l.count; ++k) {
    if (at[k] == kScaledUnreached || to[k] == kScaledUnreached) continue;
    const int64_t apart = std::abs(int64_t{at[k]} - int64_t{to[k]});
    if (apart > 1) h = std::max(h, static_cast<uint64_t>(apart - 1) * l.scales[k]);
  }
  return h;
}

struct BoundCheck {
  std::string problem;  // "" when both properties hold
  int64_t sharper = 0;  // free cells where a landmark beats the octile distance
};

// For every free cell c the estimate is at most its exact distance to the
// goal, and for every step c -> m the rule allows, estimate(c) <= step +
// `slack` + estimate(m): in the search's fixed-point costs, compared
// exactly. `d`: the reference's distances from the goal.
template <class Estimate>
inline BoundCheck check_bounds_of(const Estimate& landmark_estimate, const GridView& g, MoveRule rule,
                                  Cell goal, const ReferenceDistances& d, uint64_t slack = 0) {
  BoundCheck out;
  const auto where = [&](Cell c) {
    return "goal (" + std::to_string(goal.x) + ", " + std::to_string(goal.y) + ") cell (" +
           std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
  };
  for (int32_t y = 1; y < g.height - 1; ++y)
    for (int32_t x = 1; x < g.width - 1; ++x) {
      if (g.wall(x, y)) continue;
      const Cell c{x, y};
      const size_t i = g.index(x, y);
      const uint64_t h = landmark_estimate(c, goal);
      out.sharper += h > octile_estimate(c, goal);
      if (d.reached[i] && h > fixed_cost(d.cost[i]) && out.problem.empty())
        out.problem = where(c) + ": estimate above the exact distance " + std::to_string(d.cost[i].value());
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || !step_allowed(g, x, y, dx, dy, rule)) continue;
          const uint64_t step = dx != 0 && dy != 0 ? kShortestDiagonal : kShortestStraight;
          if (h > step + slack + landmark_estimate(Cell{x + dx, y + dy}, goal) && out.problem.empty())
            out.problem = where(c) + ": estimate falls by more than the step to (" + std::to_string(x + dx) +
                          ", " + std::to_string(y + dy) + ")";
        }
    }
  return out;
}

inline BoundCheck check_bounds(const uint32_t* table, const GridView& g, MoveRule rule, Cell goal,
                               const ReferenceDistances& d) {
  return check_bounds_of([&](Cell c, Cell to) { return landmark_estimate(table, g, c, to); }, g, rule, goal,
                         d);
}

inline BoundCheck check_bounds(const ShortestLandmarks& l, const GridView& g, MoveRule rule, Cell goal,
                               const ReferenceDistances& d) {
  if (!l.scaled) return check_bounds(l.table, g, rule, goal, d);
  // A scaled estimate may fall by a unit of the largest scale more than the step.
  uint64_t slack = 0;
  for (int k = 0; k < l.count; ++k) slack = std::max(slack, l.scales[k]);
  return check_bounds_of([&](Cell c, Cell to) { return scaled_estimate(l, g, c, to); }, g, rule, goal, d,
                         slack);
}

// check_bounds at `goals` random free cells; the first problem found, "" when none.
inline std::string bounds_problem(const ShortestLandmarks& l, const GridView& g, MoveRule rule,
                                  std::mt19937& rng, int goals) {
  for (int i = 0; i < goals; ++i) {
    const auto [x, y] = random_free_cell(g, rng);
    const Cell goal{x, y};
    const BoundCheck b = check_bounds(l, g, rule, goal, reference_distances(g, goal, rule));
    if (!b.problem.empty()) return b.problem;
  }
  return "";
}
inline std::string bounds_problem(const uint32_t* table, const GridView& g, MoveRule rule, std::mt19937& rng,
                                  int goals) {
  ShortestLandmarks l;
  l.table = table;
  return bounds_problem(l, g, rule, rng, goals);
}

// The rule's landmarks, exact or scaled, only while they are ready (else
// the call would take a build step); false when they are not.
inline bool ready_landmarks(const Grid& grid, MoveRule rule, ShortestLandmarks* out) {
  if (!shortest_landmarks_stats(grid).ready[rule == MoveRule::kNoCornerCut ? 1 : 0]) return false;
  return shortest_landmarks_current(grid, rule, out);
}

// What a scaled column must hold for a cell at exact distance `c`:
// floor(d / scale) of the distance (capped as the exact table's), at most
// 65534.
inline uint16_t expected_scaled(const OctileCost& c, uint64_t scale) {
  const uint64_t cost = octile_less(OctileCost{65535, 0}, c) ? 65535 * kShortestStraight : fixed_cost(c);
  return static_cast<uint16_t>(std::min<uint64_t>(cost / scale, 65534));
}

// A scaled table just built against its definition: each column, from the
// one cell among those at 0 whose exact distances it holds, and of
// kMostScaledLandmarks or as many as its budget allows; the scale the
// least that holds the column (at least a 4096th of a step, and at least
// `least_scale`).
inline std::string check_scaled_table(const ShortestLandmarks& l, const GridView& g, MoveRule rule,
                                      uint64_t least_scale = 0) {
  least_scale = std::max(least_scale, kShortestStraight >> 12);
  const size_t n = g.cells();
  if (!l.scaled) return "not a scaled table";
  if (l.count != scaled_landmark_count(n)) return "holds " + std::to_string(l.count) + " landmarks";
  for (int k = 0; k < l.count; ++k) {
    const std::string column = "column " + std::to_string(k);
    const uint64_t scale = l.scales[k];
    if (scale < least_scale) return column + ": scale below the least";
    bool matched = false;
    for (size_t at = 0; at < n && !matched; ++at) {
      if (l.scaled[at * l.count + k] != 0 || g.walls[at]) continue;
      const Cell c{static_cast<int32_t>(at % static_cast<size_t>(g.width)),
                   static_cast<int32_t>(at / static_cast<size_t>(g.width))};
      const ReferenceDistances d = reference_distances(g, c, rule);
      uint64_t most = 0;
      matched = true;
      for (size_t i = 0; i < n && matched; ++i) {
        const uint16_t want = d.reached[i] ? expected_scaled(d.cost[i], scale) : kScaledUnreached;
        matched = l.scaled[i * l.count + k] == want;
        if (d.reached[i])
          most = std::max(most, octile_less(OctileCost{65535, 0}, d.cost[i]) ? 65535 * kShortestStraight
                                                                             : fixed_cost(d.cost[i]));
      }
      if (matched && scale > least_scale && most <= 65534 * (scale - 1))
        return column + ": a smaller scale holds it";
    }
    if (!matched) return column + ": holds the scaled distances of no cell at 0";
  }
  return "";
}

}  // namespace testsupport
