// Reference for the shortest-path search, written from the definitions:
// a plain Dijkstra over the 8 neighbours of every cell of a width x height
// grid, costs 1 straight and sqrt 2 diagonal kept exactly as (straight
// steps, diagonal steps) and compared without rounding, under either move
// rule; and a validator of waypoint paths under a rule. Also packs a byte
// grid into the two bit maps with guards that the search reads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "pathfinding/engine/shortest/shortest_path.h"
#include "pathfinding/engine/grid/wall_view.h"
#include "test_support/grid_reference.h"

namespace testsupport {

// Gives a search memory back to the pool at the end of its scope.
struct FreedAtEnd {
  ShortestMemory& memory;
  ~FreedAtEnd() { shortest_memory_free(memory); }
};

// a + b sqrt 2, exactly.
struct OctileCost {
  int64_t straight = 0;
  int64_t diagonal = 0;
  double value() const {
    return static_cast<double>(straight) + static_cast<double>(diagonal) * std::sqrt(2.0);
  }
};

// a1 + b1 r < a2 + b2 r with r = sqrt 2: da < db r, da = a1 - a2, db = b2 - b1.
inline bool octile_less(const OctileCost& p, const OctileCost& q) {
  const int64_t da = p.straight - q.straight, db = q.diagonal - p.diagonal;
  if (db >= 0) return da < 0 || da * da < 2 * db * db;
  return da < 0 && da * da > 2 * db * db;
}

// Whether a step from (x, y) by (dx, dy) is allowed under `rule`.
inline bool step_allowed(const GridView& g, int32_t x, int32_t y, int32_t dx, int32_t dy, MoveRule rule) {
  if (g.wall(x + dx, y + dy)) return false;
  if (dx == 0 || dy == 0) return true;
  const bool a = g.wall(x + dx, y), b = g.wall(x, y + dy);
  return rule == MoveRule::kNoCornerCut ? !a && !b : !(a && b);
}

// Exact shortest costs from `source` to every cell under `rule`, as step
// counts (one Dijkstra, compared with octile_less); `reached` tells where
// the source reaches (not at all from a wall). The rules' steps are
// symmetric, so these are the distances to `source` too. With `stop`, the
// pass ends once that cell is settled (the costs of cells not yet settled
// are then not final).
struct ReferenceDistances {
  std::vector<OctileCost> cost;
  std::vector<uint8_t> reached;
};

inline ReferenceDistances reference_distances(const GridView& g, Cell source, MoveRule rule,
                                              const Cell* stop = nullptr) {
  const size_t n = g.cells();
  ReferenceDistances out{std::vector<OctileCost>(n), std::vector<uint8_t>(n, 0)};
  if (g.wall(source.x, source.y)) return out;
  std::vector<uint8_t> seen(n, 0);
  struct Item {
    OctileCost cost;
    size_t cell;
  };
  auto later = [](const Item& a, const Item& b) { return octile_less(b.cost, a.cost); };
  std::priority_queue<Item, std::vector<Item>, decltype(later)> open(later);
  const size_t s = g.index(source.x, source.y);
  seen[s] = 1;
  open.push({{}, s});
  while (!open.empty()) {
    const Item it = open.top();
    open.pop();
    if (out.reached[it.cell]) continue;
    out.reached[it.cell] = 1;
    const int32_t x = static_cast<int32_t>(it.cell % static_cast<size_t>(g.width));
    const int32_t y = static_cast<int32_t>(it.cell / static_cast<size_t>(g.width));
    if (stop && x == stop->x && y == stop->y) break;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || !step_allowed(g, x, y, dx, dy, rule)) continue;
        const size_t c = g.index(x + dx, y + dy);
        OctileCost next = it.cost;
        (dx != 0 && dy != 0 ? next.diagonal : next.straight) += 1;
        if (out.reached[c] || (seen[c] && !octile_less(next, out.cost[c]))) continue;
        seen[c] = 1;
        out.cost[c] = next;
        open.push({next, c});
      }
  }
  return out;
}

// Shortest cost from start to goal, or -1 when there is none (start or
// goal a wall included).
inline double reference_shortest(const GridView& g, Cell start, Cell goal, MoveRule rule) {
  if (g.wall(start.x, start.y) || g.wall(goal.x, goal.y)) return -1;
  const ReferenceDistances d = reference_distances(g, start, rule, &goal);
  const size_t at = g.index(goal.x, goal.y);
  return d.reached[at] ? d.cost[at].value() : -1;
}

// "" when `path` runs from start to goal by straight or 45-degree segments
// whose every step the rule allows; its length goes to `length`.
inline std::string shortest_path_problem(const GridView& g, const std::vector<ShortestCell>& path, Cell start,
                                         Cell goal, MoveRule rule, double& length) {
  length = 0;
  if (path.empty()) return "empty path";
  if (path.front().x != start.x || path.front().y != start.y) return "path does not begin at the start";
  if (path.back().x != goal.x || path.back().y != goal.y) return "path does not end at the goal";
  OctileCost cost;
  for (size_t i = 1; i < path.size(); ++i) {
    const int32_t dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
    if (dx == 0 && dy == 0) return "repeated waypoint";
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return "segment neither straight nor diagonal";
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    int32_t x = path[i - 1].x, y = path[i - 1].y;
    while (x != path[i].x || y != path[i].y) {
      if (!step_allowed(g, x, y, sx, sy, rule))
        return "step from (" + std::to_string(x) + ", " + std::to_string(y) + ") is not allowed";
      x += sx;
      y += sy;
      (sx != 0 && sy != 0 ? cost.diagonal : cost.straight) += 1;
    }
  }
  length = cost.value();
  return "";
}

// The two bit maps of a grid, laid out as the area's (rows: `height` lines
// of width / 8 bytes; columns: `width` lines of height / 8; MSB first,
// guard bytes of a line's stride + 8 around each), with a view of them.
// Both sides must be multiples of 8 and the border walled.
struct PackedWalls {
  std::vector<uint8_t> rows, columns;
  WallView view;
};

inline PackedWalls pack_walls(const GridView& g) {
  PackedWalls p;
  const int32_t row_stride = g.width / 8, column_stride = g.height / 8;
  const size_t row_guard = static_cast<size_t>(row_stride) + 8,
               column_guard = static_cast<size_t>(column_stride) + 8;
  p.rows.assign(static_cast<size_t>(row_stride) * g.height + 2 * row_guard, 0);
  p.columns.assign(static_cast<size_t>(column_stride) * g.width + 2 * column_guard, 0);
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x)
      if (g.wall(x, y)) {
        p.rows[row_guard + static_cast<size_t>(y) * row_stride + x / 8] |=
            static_cast<uint8_t>(0x80 >> (x & 7));
        p.columns[column_guard + static_cast<size_t>(x) * column_stride + y / 8] |=
            static_cast<uint8_t>(0x80 >> (y & 7));
      }
  p.view = WallView{p.rows.data() + row_guard,
                    p.columns.data() + column_guard,
                    g.width,
                    g.height,
                    row_stride,
                    column_stride};
  return p;
}

// A grid from rows of '#' (wall) and '.', placed at (1, 1) inside a walled
// rectangle whose sides are the smallest multiples of 8 that hold it.
inline GridView ascii_grid(const std::vector<std::string>& rows) {
  int32_t w = 0;
  for (const auto& r : rows) w = std::max<int32_t>(w, static_cast<int32_t>(r.size()));
  const auto padded = [](int32_t cells) { return (cells + 2 + 7) / 8 * 8; };
  GridView g = empty_view(padded(w), padded(static_cast<int32_t>(rows.size())));
  std::fill(g.walls.begin(), g.walls.end(), uint8_t{1});
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      g.walls[g.index(static_cast<int32_t>(x) + 1, static_cast<int32_t>(y) + 1)] = rows[y][x] == '#';
  return g;
}

// A width x height grid with a walled border and interior walls of the
// given density; with `rooms`, also walls along every `rooms`-th row and
// column with a quarter of their cells left open, so that long straight
// and diagonal lines meet doors and corners. Only the raw output of `rng`
// is used, so a seed gives the same grid everywhere.
inline GridView random_walls_view(int32_t width, int32_t height, double density, int32_t rooms,
                                  std::mt19937& rng) {
  GridView g = empty_view(width, height);
  const auto chance = [&](double p) { return static_cast<double>(rng()) < p * 4294967296.0; };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      bool wall = x == 0 || y == 0 || x == width - 1 || y == height - 1 || chance(density);
      if (!wall && rooms > 0 && (x % rooms == 0 || y % rooms == 0)) wall = !chance(0.25);
      g.walls[g.index(x, y)] = wall;
    }
  return g;
}

}  // namespace testsupport
