// Landmark distances under costs: for a few cells spread over the grid, the
// least cost from each to every cell, under one move rule and cost rule, so
// that the least-cost search's estimate can be sharper than least cost x
// octile distance. For a landmark L, d(L, goal) - d(L, v) <= d(v, goal)
// (the triangle inequality), and under the mean rule, where costs are the
// same both ways, d(L, v) - d(L, goal) too; under the enter rule with
// four-way steps, where a path and its reverse differ by the costs of
// their ends, d(L, v) - d(L, goal) + cost(goal) - cost(v). The estimate
// takes the largest of these and the octile bound.
//
// Exact under edits without a rebuild where that holds: an added wall or a
// raised cost only lengthens paths, so distances of the walls and costs
// before stay lower bounds. A lowered cost shortens a least cost by at most
// sqrt 2 times the decrease (a path crosses the cell once), so the tables
// stay and each bound gives up that slack, until the slack passes 16 times
// the least cost. A freed cell, a bulk wall edit, or more lowering than
// that voids the tables; they are then built again in steps, one flood per
// query (one to choose the first landmark, then one per landmark), each of
// those queries paying about one search of the whole area, while the
// octile bound serves.
//
// Memory, from the bitmap pool, per (move rule, cost rule) used on a grid
// with costs: as many landmarks of 2 bytes each as 34 MiB holds, in steps
// of 4 and at most 64: 128 bytes per cell up to 2^18 cells (a 512 x 512
// grid's area, 267,000 cells, keeps 64), 64 at 2^19, 32 at 2^20, 16 at
// 2^21, 8 at 2^22, none beyond; while they are built, a float per landmark
// and cell, one more per cell (its distance from the nearest landmark so
// far, for choosing the next) and the floods' 16-byte node records. More landmarks cost more
// floods to build and more bytes a node reads, and pay back in nodes (on
// the benchmark maps' smooth terrain 32 expand about half as many as 8; on
// arena2 64 expand 28 % fewer than 32, on the 512 x 512 maps 33 % fewer
// than 28, for about 20 % less time a query). A byte a landmark, with a
// base per tile of cells, halved the bytes but cost more time than it
// saved on arena2.
//
// Packing: the floods' distances are rounded down to floats, then to units
// of quantum = the largest distance / 65534, u = floor(distance x (1 -
// 2^-30) / quantum), so that u x quantum <= d <= (u + 1.01) x quantum (the
// float rounding loses less than 2^-23 of d, 0.008 of a unit); 65535 marks
// a cell the landmark does not reach. A bound loses at most 1.01 units.
// The search reopens a closed node that a tighter way reaches, so that the
// bounds' slight inconsistency cannot cost exactness.
#pragma once

#include <cstdint>

#include "pathfinding/engine/costs/cost_search.h"

struct Grid;

inline constexpr int32_t kMostCostLandmarks = 64;
// A packed distance: u, with u x quantum <= the least cost <= (u + 1.01) x
// quantum, u at most kCostLandmarkMost; kCostLandmarkUnreached where the
// landmark does not reach the cell.
inline constexpr uint16_t kCostLandmarkMost = 0xfffe;
inline constexpr uint16_t kCostLandmarkUnreached = 0xffff;

struct CostLandmarks {
  const uint16_t* table = nullptr;  // per cell, `count` packed distances
  double quantum = 1;               // the cost of a unit of a packed distance
  int32_t count = 0;
  bool both_ways = false;  // the mean rule: the second bound holds too
  double slack = 0;        // to take off each bound: what lowered costs may have saved since the build
};

// True, with the tables in *out, when the grid's landmark distances for
// this rule and cost rule match its walls and costs (as lower bounds);
// otherwise runs one step of their build (under a lock; other searches
// wait or find them current) and answers false until they are done.
bool cost_landmarks_current(const Grid& grid, MoveRule rule, CostRule cost_rule, CostLandmarks* out);

// Builds every step now (corvath_grid_prepare). False without memory.
bool cost_landmarks_finish(const Grid& grid, MoveRule rule, CostRule cost_rule);
