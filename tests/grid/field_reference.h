// References for the field calls' tests, written from the definitions: the
// legal steps of each move rule on the byte-per-cell model, the price of a
// step under a cost rule, and a plain multi-source Dijkstra over them with
// std::priority_queue.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "tests/grid/grid_test_support.h"

namespace fieldtest {

inline constexpr corvath_move_rule kRules[] = {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT,
                                               CORVATH_RULE_FOUR_WAY, CORVATH_RULE_FREE_DIAGONAL};
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether the step from (x, y) by (dx, dy) is legal under `rule`.
inline bool legal_step(const gridtest::Cells& c, corvath_move_rule rule, int32_t x, int32_t y, int32_t dx,
                       int32_t dy) {
  if ((dx == 0 && dy == 0) || std::abs(dx) > 1 || std::abs(dy) > 1) return false;
  if (c.wall(x, y) || c.wall(x + dx, y + dy)) return false;
  if (dx == 0 || dy == 0) return true;
  const bool side_x = c.wall(x + dx, y), side_y = c.wall(x, y + dy);
  switch (rule) {
    case CORVATH_RULE_PASS_CORNER: return !(side_x && side_y);
    case CORVATH_RULE_NO_CORNER_CUT: return !side_x && !side_y;
    case CORVATH_RULE_FOUR_WAY: return false;
    case CORVATH_RULE_FREE_DIAGONAL: return true;
  }
  return false;
}

inline double step_cost(int32_t dx, int32_t dy) { return dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0; }

// Cell costs (empty: every cell 1) and how a step is priced.
struct Costs {
  std::vector<float> values;  // a float per cell, row-major
  corvath_cost_rule rule = CORVATH_COST_MEAN;
  double at(const gridtest::Cells& c, int32_t x, int32_t y) const {
    return values.empty() ? 1.0 : values[c.index(x, y)];
  }
  // The step walked from (x, y) to (x + dx, y + dy).
  double step(const gridtest::Cells& c, int32_t x, int32_t y, int32_t dx, int32_t dy) const {
    const double there = at(c, x + dx, y + dy);
    return step_cost(dx, dy) * (rule == CORVATH_COST_MEAN ? (at(c, x, y) + there) * 0.5 : there);
  }
};

// The least cost from every cell to the nearest source (`to_sources`; the
// steps priced as walked toward it) or from the nearest source (else);
// +infinity for walls and cells no source reaches.
inline std::vector<double> dijkstra(const gridtest::Cells& c, corvath_move_rule rule,
                                    const std::vector<corvath_point>& sources, const Costs& costs = {},
                                    bool to_sources = true) {
  std::vector<double> cost(c.walls.size(), kInf);
  using Entry = std::pair<double, size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  for (const corvath_point s : sources)
    if (!c.wall(s.x, s.y)) {
      cost[c.index(s.x, s.y)] = 0;
      open.push({0, c.index(s.x, s.y)});
    }
  while (!open.empty()) {
    const auto [d, i] = open.top();
    open.pop();
    if (d > cost[i]) continue;
    const int32_t x = static_cast<int32_t>(i % c.width), y = static_cast<int32_t>(i / c.width);
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (!legal_step(c, rule, x, y, dx, dy)) continue;
        const size_t n = c.index(x + dx, y + dy);
        const double step =
            to_sources ? costs.step(c, x + dx, y + dy, -dx, -dy) : costs.step(c, x, y, dx, dy);
        if (d + step < cost[n]) {
          cost[n] = d + step;
          open.push({cost[n], n});
        }
      }
  }
  return cost;
}

inline bool close(double a, double b, double relative) {
  if (std::isinf(a) || std::isinf(b)) return a == b;
  return std::abs(a - b) <= relative * std::max(1.0, std::abs(b));
}

// The cost of a path given by its points (straight or diagonal segments),
// every step checked legal under `rule`; -1 for an illegal one.
inline double walked_cost(const gridtest::Cells& c, corvath_move_rule rule,
                          const std::vector<corvath_point>& points, const Costs& costs = {}) {
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const int32_t dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    if (!(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))) return -1;
    for (corvath_point p = points[i - 1]; p.x != points[i].x || p.y != points[i].y; p.x += sx, p.y += sy) {
      if (!legal_step(c, rule, p.x, p.y, sx, sy)) return -1;
      total += costs.step(c, p.x, p.y, sx, sy);
    }
  }
  return total;
}

}  // namespace fieldtest
