/*
 * Answers shortest-path queries with A* over one bound grid, and can list the cells of the path it
 * found. reference_init must come first, since it sizes the per-cell arrays. Each
 * reference_distance call then starts a new generation and leaves its marks in the arrays, from
 * which reference_path_cells rebuilds the path by walking back from the goal. Cells are addressed
 * as y * width + x throughout.
 */
#include "bench/pathbench/reference_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pathbench {
namespace {

constexpr double kSqrt2 = 1.41421356237309504880;
constexpr int64_t kStraight = int64_t{1} << 32;
constexpr int64_t kDiagonal = 6074001000;  // round(sqrt(2) * 2^32)

// For (3, 1) this gives three straight units plus one diagonal surcharge, which is two straight
// steps and one diagonal. It uses the same integers as the step costs, so the estimate never
// overshoots and a closed cell never has to be reopened.
int64_t fixed_octile(int32_t dx, int32_t dy) {
  const int64_t ax = std::abs(dx);
  const int64_t ay = std::abs(dy);
  return std::max(ax, ay) * kStraight + std::min(ax, ay) * (kDiagonal - kStraight);
}

// Min-heap on f; among equal f the deeper entry (larger g) first, which
// keeps ties near the goal from fanning out.
bool later(const ReferenceSearch::Entry& a, const ReferenceSearch::Entry& b) {
  return a.f > b.f || (a.f == b.f && a.g < b.g);
}

// The index into these tables is what `step` stores, and parent_of subtracts the same entry to go
// back.
constexpr int32_t kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int32_t kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};

void start_generation(ReferenceSearch& s) {
  s.generation = static_cast<uint16_t>(s.generation + 1);
  // The counter goes from 65535 to 0, the value of a cleared stamp. Without the reset, cells never
  // reached, or stamped long ago, would count as reached now.
  if (s.generation == 0) {
    std::fill(s.stamp.begin(), s.stamp.end(), uint16_t{0});
    s.generation = 1;
  }
}

// The cell the step into `cell` came from, or -1 for the start.
int32_t parent_of(const ReferenceSearch& s, int32_t cell) {
  // The mask drops kClosed: a closed start holds 8 | 16 = 24, and 24 & 15 is kNoParent again.
  const uint8_t d = s.step[static_cast<size_t>(cell)] & 15;
  if (d == ReferenceSearch::kNoParent) return -1;
  return cell - kDy[d] * s.grid->width - kDx[d];
}

}  // namespace

double octile_distance(int32_t dx, int32_t dy) {
  const int32_t ax = std::abs(dx);
  const int32_t ay = std::abs(dy);
  return std::max(ax, ay) + (kSqrt2 - 1.0) * std::min(ax, ay);
}

void reference_init(ReferenceSearch& s, const Grid& grid, StepRule rule) {
  const size_t cells = static_cast<size_t>(grid.width) * static_cast<size_t>(grid.height);
  s.grid = &grid;
  s.rule = rule;
  s.cost.assign(cells, 0);
  s.stamp.assign(cells, 0);
  s.step.assign(cells, ReferenceSearch::kNoParent);
  s.heap.clear();
  s.generation = 0;
  s.expanded = 0;
}

double reference_distance(ReferenceSearch& s, int32_t start_x, int32_t start_y, int32_t goal_x,
                          int32_t goal_y) {
  const Grid& grid = *s.grid;
  s.expanded = 0;
  // This comes before the early returns, so a refused query leaves no cell stamped and
  // reference_path_cells returns an empty list.
  start_generation(s);
  if (grid_is_wall(grid, goal_x, goal_y)) return -1;
  if (start_x < 0 || start_y < 0 || start_x >= grid.width || start_y >= grid.height) return -1;

  const int32_t width = grid.width;
  const int32_t start = start_y * width + start_x;
  const int32_t goal = goal_y * width + goal_x;
  s.heap.clear();
  s.stamp[static_cast<size_t>(start)] = s.generation;
  s.cost[static_cast<size_t>(start)] = 0;
  s.step[static_cast<size_t>(start)] = ReferenceSearch::kNoParent;
  s.heap.push_back({fixed_octile(goal_x - start_x, goal_y - start_y), 0, start});

  const bool no_corner_cut = s.rule == StepRule::NoCornerCut;
  while (!s.heap.empty()) {
    std::pop_heap(s.heap.begin(), s.heap.end(), later);
    const ReferenceSearch::Entry top = s.heap.back();
    s.heap.pop_back();
    const size_t cell = static_cast<size_t>(top.cell);
    // A cheaper way to a cell pushes a second entry rather than changing the first, so the
    // outdated one is dropped here.
    if ((s.step[cell] & ReferenceSearch::kClosed) || top.g > s.cost[cell]) continue;  // stale entry
    // The goal counts only when popped, as its cost is final only then. If the start is the goal,
    // the sum has no steps and the result is 0.
    if (top.cell == goal) {
      double length = 0;
      for (int32_t c = goal, p = parent_of(s, c); p >= 0; c = p, p = parent_of(s, c))
        length += octile_distance(c % width - p % width, c / width - p / width);
      return length;
    }
    s.step[cell] |= ReferenceSearch::kClosed;
    s.expanded += 1;
    const int32_t x = top.cell % width;
    const int32_t y = top.cell / width;
    for (int d = 0; d < 8; ++d) {
      const int32_t nx = x + kDx[d];
      const int32_t ny = y + kDy[d];
      if (grid_is_wall(grid, nx, ny)) continue;
      const bool diagonal = kDx[d] != 0 && kDy[d] != 0;
      if (diagonal) {
        const bool side_x = grid_is_wall(grid, nx, y);
        const bool side_y = grid_is_wall(grid, x, ny);
        // With one side cell a wall and the other free, PassCorner takes the step and NoCornerCut
        // refuses it.
        if (no_corner_cut ? side_x || side_y : side_x && side_y) continue;
      }
      const size_t next = static_cast<size_t>(ny) * static_cast<size_t>(width) + static_cast<size_t>(nx);
      const int64_t g = top.g + (diagonal ? kDiagonal : kStraight);
      // With another stamp, cost and step are leftovers of an earlier query and must not be
      // compared.
      if (s.stamp[next] == s.generation) {
        if ((s.step[next] & ReferenceSearch::kClosed) || g >= s.cost[next]) continue;
      } else {
        s.stamp[next] = s.generation;
      }
      s.cost[next] = g;
      // Storing the bare direction also clears a kClosed bit left by an earlier query.
      s.step[next] = static_cast<uint8_t>(d);
      s.heap.push_back({g + fixed_octile(goal_x - nx, goal_y - ny), g, static_cast<int32_t>(next)});
      std::push_heap(s.heap.begin(), s.heap.end(), later);
    }
  }
  return -1;
}

std::vector<int32_t> reference_path_cells(const ReferenceSearch& s, int32_t goal_x, int32_t goal_y) {
  std::vector<int32_t> cells;
  const Grid& grid = *s.grid;
  if (goal_x < 0 || goal_y < 0 || goal_x >= grid.width || goal_y >= grid.height) return cells;
  int32_t cell = goal_y * grid.width + goal_x;
  // A reached goal is always taken from the heap later, so reached means found.
  if (s.stamp[static_cast<size_t>(cell)] != s.generation) return cells;
  // The start's kNoParent makes parent_of return -1, which ends the walk.
  for (; cell >= 0; cell = parent_of(s, cell)) cells.push_back(cell);
  std::reverse(cells.begin(), cells.end());
  return cells;
}

}  // namespace pathbench
