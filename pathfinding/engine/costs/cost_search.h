// Least-cost paths on a grid with terrain costs (grid/cell_costs.h), under
// any of the four move rules and either cost rule; also the search of the
// four-way and free-diagonal rules on grids without costs, which the jump
// point search of shortest/ does not take.
//
// A step is 1 long straight and sqrt 2 diagonally; it costs its length
// times the mean of its two cells' costs (CostRule::kMean) or times the
// cost of the cell it enters (kEnter). The search is A* cell by cell with
// the estimate least cost x octile distance (x Manhattan distance under the
// four-way rule), which is consistent under both cost rules: a closed node
// is final. Costs are doubles summed from the start in path order, so the
// cost answered is the path's cost walked step by step; two searches of
// the same pair may differ by the rounding of equal-cost paths (a few
// units in the last place).
//
// Memory: a 16-byte node record per cell of the area (generation stamps:
// a query touches only what it reaches; with costs the record keeps the
// node's estimate, made once per query) and the shortest-path search's
// open list of buckets of f (16 or 24 bytes an entry, and at most 4 MiB of
// bucket heads), where a cheaper way to a node is a new entry and an entry
// of a closed node is passed over; with costs the list orders f exactly
// (to a unit in its last place), without them in fixed point, 2^32 units
// to a unit of length; from the library's list pool, grown to the largest
// area and query seen and then reused. One memory per thread; many may
// search one grid at once while it is not edited.
#pragma once

#include <cstdint>

#include "pathfinding/engine/grid/pool_array.h"
#include "pathfinding/engine/grid/search_trace.h"
#include "pathfinding/engine/shortest/shortest_path.h"
#include "pathfinding/engine/shortest/shortest_queue.h"

struct Grid;

enum class CostRule : uint8_t {
  kMean = 0,   // length x the mean of the two cells' costs
  kEnter = 1,  // length x the entered cell's cost
};

struct CostNode {
  double g;      // cost from the start
  uint32_t tag;  // the query's stamp << 4 | closed (bit 3) | the step it was reached by (bits 0-2)
  float h;       // with costs: the estimate, rounded down, made when the query first reaches the node
};

struct CostMemory {
  PoolArray<CostNode> nodes;  // one per cell of the largest area seen
  ShortestQueue open;         // buckets of f (shortest_queue.h); a cheaper way is a new entry
  uint32_t stamp = 0;         // of the latest query, below 2^28
  // The latest answer: waypoints (start, turns, goal), every cell when asked
  // for, the octile length, the cost and the nodes expanded.
  PoolArray<ShortestCell> waypoints;
  PoolArray<ShortestCell> cells;
  double length = 0;
  double cost = 0;
  uint64_t expanded = 0;
};

struct CostQuery {
  int32_t start_x, start_y;
  int32_t goal_x, goal_y;
  MoveRule rule = MoveRule::kToolkit;
  CostRule cost_rule = CostRule::kMean;
  bool want_cells = false;
};

// Runs one query on the grid's area cells (start and goal inside the
// border); the answer stays in `memory`. Honours the grid's costs when it
// has any. With `trace`, every expansion goes to it, in order. Never throws.
ShortestStatus cost_search(const Grid& grid, CostMemory& memory, const CostQuery& query,
                           const SearchTrace* trace = nullptr);

// What one step from cell `from` to the neighbouring cell `to` costs.
double cost_of_step(const Grid& grid, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y,
                    CostRule rule);

// The cost of a path given by its waypoints (any record with x and y; the
// engine cell is (x + offset, y + offset)), each segment straight or
// diagonal, walked cell by cell under `rule`.
template <class Point>
double cost_of_path(const Grid& grid, const Point* points, size_t count, int32_t offset, CostRule rule) {
  double cost = 0;
  for (size_t i = 1; i < count; ++i) {
    int32_t x = points[i - 1].x + offset, y = points[i - 1].y + offset;
    const int32_t to_x = points[i].x + offset, to_y = points[i].y + offset;
    const int32_t sx = (to_x > x) - (to_x < x), sy = (to_y > y) - (to_y < y);
    for (; x != to_x || y != to_y; x += sx, y += sy) cost += cost_of_step(grid, x, y, x + sx, y + sy, rule);
  }
  return cost;
}

// Least costs from (x, y) to every cell it reaches, for the landmark
// tables: read them with cost_flood_distance (infinity where it did not
// reach) until the memory's next use. False without memory.
bool cost_flood(const Grid& grid, CostMemory& memory, int32_t x, int32_t y, MoveRule rule,
                CostRule cost_rule);
double cost_flood_distance(const CostMemory& memory, uint32_t cell);

void cost_clear(CostMemory& memory);
void cost_memory_free(CostMemory& memory);
