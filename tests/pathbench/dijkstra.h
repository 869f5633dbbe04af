// Plain Dijkstra written from the move rules, the oracle of the reference
// search and of the scaled maps' pairs.
#pragma once

#include <cmath>
#include <queue>
#include <vector>

#include "bench/pathbench/grid.h"
#include "bench/pathbench/path_check.h"

// Octile length of a shortest path under `rule`, -1 without one.
inline double dijkstra(const pathbench::Grid& g, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                       pathbench::StepRule rule = pathbench::StepRule::PassCorner) {
  using pathbench::grid_is_wall;
  // grid_is_wall must report cells off the grid as walls: the loop below asks it about neighbours
  // past the edge and has no bounds check of its own.
  if (grid_is_wall(g, gx, gy)) return -1;
  std::vector<double> dist(g.walls.size(), INFINITY);
  using Item = std::pair<double, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  dist[static_cast<size_t>(sy * g.width + sx)] = 0;
  open.push({0, sy * g.width + sx});
  while (!open.empty()) {
    const auto [d, c] = open.top();
    open.pop();
    // A cheaper way to a cell pushes it again rather than changing the queued item, so outdated
    // items are dropped here.
    if (d > dist[static_cast<size_t>(c)]) continue;
    const int32_t x = c % g.width, y = c / g.width;
    // Step costs are positive, so the first current item for the goal carries its shortest length.
    if (x == gx && y == gy) return d;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || grid_is_wall(g, x + dx, y + dy)) continue;
        const bool side_x = dx && dy && grid_is_wall(g, x + dx, y);
        const bool side_y = dx && dy && grid_is_wall(g, x, y + dy);
        // A diagonal step between two walls is refused whatever the rule; a single wall beside it
        // matters only for NoCornerCut.
        if (side_x && side_y) continue;
        if (rule == pathbench::StepRule::NoCornerCut && (side_x || side_y)) continue;
        const double nd = d + (dx && dy ? std::sqrt(2.0) : 1.0);
        const size_t n = static_cast<size_t>((y + dy) * g.width + x + dx);
        if (nd < dist[n]) {
          dist[n] = nd;
          open.push({nd, static_cast<int32_t>(n)});
        }
      }
  }
  return -1;
}
