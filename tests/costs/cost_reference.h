// What the cost tests share: a model of a grid's walls and costs in the
// caller's cells, a plain Dijkstra written from the move and cost rules'
// definitions, and a walker that checks a path step by step and sums it.
//
// Tolerance: both sides sum doubles of float costs times 1 or sqrt 2, the
// search from the start in path order and the reference along its own
// (maybe different) least-cost path; equal-cost paths summed in another
// order differ by a few units in the last place per step, far below the
// 1e-9 relative the tests allow (paths here have under 10^4 steps:
// 10^4 x 2^-52 ~ 2e-12).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "tests/grid/grid_test_support.h"

namespace costtest {

inline constexpr double kRelative = 1e-9;

using gridtest::GridPtr;
using gridtest::new_grid;
using gridtest::new_search;
using gridtest::SearchPtr;

// Walls and costs as the caller set them.
struct Model {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> walls;
  std::vector<float> costs;
  Model(int32_t w, int32_t h)
      : width(w), height(h), walls(static_cast<size_t>(w) * h, 0), costs(static_cast<size_t>(w) * h, 1.0f) {}
  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool free(int32_t x, int32_t y) const { return inside(x, y) && !walls[static_cast<size_t>(y) * width + x]; }
  float cost(int32_t x, int32_t y) const { return costs[static_cast<size_t>(y) * width + x]; }
};

inline const char* rule_name(int32_t rule) {
  switch (rule) {
    case CORVATH_RULE_PASS_CORNER: return "pass corner";
    case CORVATH_RULE_NO_CORNER_CUT: return "no corner cut";
    case CORVATH_RULE_FOUR_WAY: return "four way";
    case CORVATH_RULE_FREE_DIAGONAL: return "free diagonal";
  }
  return "?";
}

// Whether one step from (x, y) by (dx, dy) is allowed, from the rules'
// definitions.
inline bool step_allowed(const Model& m, int32_t rule, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (std::abs(dx) > 1 || std::abs(dy) > 1 || (dx == 0 && dy == 0)) return false;
  if (!m.free(x, y) || !m.free(x + dx, y + dy)) return false;
  if (dx == 0 || dy == 0) return true;
  const bool side_a = m.free(x + dx, y), side_b = m.free(x, y + dy);
  switch (rule) {
    case CORVATH_RULE_PASS_CORNER: return side_a || side_b;
    case CORVATH_RULE_NO_CORNER_CUT: return side_a && side_b;
    case CORVATH_RULE_FOUR_WAY: return false;
    case CORVATH_RULE_FREE_DIAGONAL: return true;
  }
  return false;
}

inline double step_cost(const Model& m, int32_t cost_rule, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  const double length = dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
  const double there = m.cost(x + dx, y + dy);
  if (cost_rule == CORVATH_COST_ENTER) return length * there;
  return length * ((m.cost(x, y) + there) * 0.5);
}

// Least cost from start to goal; infinity when none.
inline double reference_cost(const Model& m, int32_t rule, int32_t cost_rule, corvath_point s,
                             corvath_point g) {
  const double inf = std::numeric_limits<double>::infinity();
  if (!m.free(s.x, s.y) || !m.free(g.x, g.y)) return inf;
  std::vector<double> dist(m.walls.size(), inf);
  using Item = std::pair<double, int64_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  dist[static_cast<size_t>(s.y) * m.width + s.x] = 0;
  open.push({0.0, static_cast<int64_t>(s.y) * m.width + s.x});
  while (!open.empty()) {
    const auto [d, at] = open.top();
    open.pop();
    if (d > dist[static_cast<size_t>(at)]) continue;
    const int32_t x = static_cast<int32_t>(at % m.width), y = static_cast<int32_t>(at / m.width);
    if (x == g.x && y == g.y) return d;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (!step_allowed(m, rule, x, y, dx, dy)) continue;
        const double nd = d + step_cost(m, cost_rule, x, y, dx, dy);
        const size_t next = static_cast<size_t>(y + dy) * m.width + (x + dx);
        if (nd < dist[next]) {
          dist[next] = nd;
          open.push({nd, static_cast<int64_t>(next)});
        }
      }
  }
  return inf;
}

// Walks `cells` (every cell of a path) under the rule: empty text and the
// summed cost when every step is allowed, else what is wrong.
struct Walk {
  std::string problem;
  double cost = 0;
  double length = 0;
};
inline Walk walk_cells(const Model& m, int32_t rule, int32_t cost_rule, const corvath_point* cells,
                       size_t count, corvath_point s, corvath_point g) {
  Walk w;
  if (count == 0) return {"no cells"};
  if (cells[0].x != s.x || cells[0].y != s.y) return {"does not start at the start"};
  if (cells[count - 1].x != g.x || cells[count - 1].y != g.y) return {"does not end at the goal"};
  for (size_t i = 1; i < count; ++i) {
    const int32_t dx = cells[i].x - cells[i - 1].x, dy = cells[i].y - cells[i - 1].y;
    if (!step_allowed(m, rule, cells[i - 1].x, cells[i - 1].y, dx, dy))
      return {"step " + std::to_string(i) + " is not allowed"};
    w.cost += step_cost(m, cost_rule, cells[i - 1].x, cells[i - 1].y, dx, dy);
    w.length += dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
  }
  return w;
}

inline bool near(double a, double b) { return std::abs(a - b) <= kRelative * std::max(1.0, std::abs(b)); }

// The seed of a test: CORVATH_SEED overrides it, to replay a failure.
inline uint32_t seed_or(uint32_t fallback) {
  if (const char* text = std::getenv("CORVATH_SEED"))
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  return fallback;
}

}  // namespace costtest
