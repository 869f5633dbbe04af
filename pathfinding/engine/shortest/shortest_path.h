// Shortest paths under exact octile costs (1 a straight step, sqrt 2 a
// diagonal one) on an area's wall maps, under one of two move rules chosen
// per query. Internal to the library; the grid API wraps it.
//
// The search is a jump point search in canonical order: straight moves go
// on in their own direction, diagonal moves go on diagonally and then
// straight along both axes; it stops only at jump points, where walls make
// another move necessary. Straight scans read the wall maps 64 cells at a
// time (shortest_scan.h). Points that a diagonal walk's straight scans find
// go into the open list with the walk's origin as parent: the diagonal cell
// in between never becomes a node (its turn is put back into the path).
//
// Before the search a probe (octile_probe.h) asks whether a path as short as
// the octile distance joins the two cells; where one does (on open ground,
// most pairs), it is the answer and no node is expanded. On a large box
// (more than 2^13 words of the probe's sets, 2^11 on areas of more than
// 2^22 cells, whose walls the caches do not hold) the search goes first
// and the probe runs once the search has run about as long as the probe
// would (shortest_path.cpp); a traced query skips it, so that the trace
// shows the search.
//
// An expansion's relaxations wait until its scans and walks are done, the
// nodes' memory being fetched meanwhile: the cache misses of one expansion
// then overlap instead of following one another.
//
// Costs are fixed point, 2^34 per straight step and round(sqrt 2 * 2^34)
// per diagonal step, in 64-bit integers: equal costs compare equal. The
// estimate is the octile distance or, with the grid's landmark distances
// (shortest_landmarks.h), the larger of it and the bound of the six
// landmarks that bound start and goal apart best (a query reads only
// those: they bound the cells in between best too); both are consistent in
// exact arithmetic, so a closed node is final. Scaled landmarks (large
// areas) bound the distance as tightly less a unit of their scale, which
// may fall by up to that unit more than a step's cost across a step: a
// closed node reached at a lower cost is then opened again, so the first
// time the goal is taken its cost is still the least. The length
// returned is summed from the path's step counts.
//
// Memory: a flat node record per cell of the width x height area (cell
// y * width + x; 16 bytes, its tag included, so that a relaxation touches
// one cache line of it) with generation stamps, so a query touches only
// what it reaches, and an open list of buckets of f (shortest_queue.h)
// where a cheaper cost is a new entry (no positions to keep up in the
// records; JPS rarely lowers a cost); all from the library's list pool,
// grown to the area of most cells and the largest query seen and then
// reused: no allocation in steady state. A request the pool refuses ends
// the query with kNoMemory. One memory per thread; many memories may
// search one area at once while its walls do not change.
#pragma once

#include <cmath>
#include <cstdint>
#include "pathfinding/engine/grid/search_trace.h"
#include "pathfinding/engine/shortest/shortest_queue.h"
#include "pathfinding/engine/grid/pool_array.h"
#include "pathfinding/engine/grid/wall_view.h"
#include "pathfinding/engine/jump/event_line.h"

enum class MoveRule : uint8_t {
  kToolkit = 0,      // a diagonal step may pass one wall corner, never squeeze between two
  kNoCornerCut = 1,  // a diagonal step needs both side cells free
  // The least-cost search's alone (costs/cost_search.h):
  kFourWay = 2,      // no diagonal steps
  kFreeDiagonal = 3  // a diagonal step needs only its end cells free
};

// The fixed-point costs of a straight and a diagonal step.
inline constexpr uint64_t kShortestStraight = uint64_t{1} << 34;
inline constexpr uint64_t kShortestDiagonal = 24296004000;  // sqrt 2 * 2^34, rounded

// The longest side a view may have: the open list keeps a cell as two
// 16-bit coordinates.
inline constexpr int32_t kMostShortestSide = 65528;

struct ShortestCell {
  int32_t x;
  int32_t y;
  bool operator==(const ShortestCell&) const = default;
};

enum class ShortestStatus {
  kFound = 0,
  kNoPath = 1,       // unreachable goal, or start or goal a wall
  kOutOfRange = 2,   // start or goal outside the area's inner cells
  kNoMemory = 3,     // nothing is kept of the query
  kBadArgument = 4,  // an unusable wall view: null maps, or sides or strides that do not fit
};

// A node's cost, parent and tag, in one record so that a relaxation reads
// one cache line. The tag holds the query the record belongs to (high
// bits), closed (bit 8), and the directions the node was reached from at
// its cost (bits 0-7; none for the start); g and parent are valid only
// while the tag carries the query's stamp.
struct ShortestNode {
  uint64_t g;       // cost from the start, fixed point
  uint32_t parent;  // cell index of the previous node; the start's is itself
  uint32_t tag;
};

// The working memory of one thread's queries, and the latest answer.
// All of it from the library's list pool; shortest_memory_free gives it back.
struct ShortestMemory {
  PoolArray<ShortestNode> nodes;  // one per cell of the area with the most cells seen
  ShortestQueue open;
  uint32_t stamp = 0;         // of the latest query, below 2^23
  PoolArray<uint64_t> probe;  // octile_probe.h
  // The latest answer: waypoints (start, turns, goal), every cell when asked
  // for, the length and the number of nodes expanded. Empty without a path.
  PoolArray<ShortestCell> waypoints;
  PoolArray<ShortestCell> cells;
  double length = 0;
  uint64_t expanded = 0;
};

// The diagonal walks' event maps for the query's rule (shortest_events.h):
// with them a walk leaps over quiet cells; without, it steps cell by cell
// to the same answer.
struct ShortestEvents {
  const uint64_t* maps = nullptr;  // 4 maps of `height` lines; null: none
  int32_t words = 0;               // per line: (width + 63) / 64
};

// Landmark distances for the query's rule (shortest_landmarks.h): with
// them the estimate is sharper; without, the octile distance alone. Either
// exact (`table`) or scaled to 16 bits (`scaled`, on large areas), where
// distances a and b of column k bound the distance between their cells by
// scales[k] * (|a - b| - 1), and kScaledUnreached adds nothing.
inline constexpr int kMostScaledLandmarks = 4;
inline constexpr uint16_t kScaledUnreached = 0xFFFF;
struct ShortestLandmarks {
  const uint32_t* table = nullptr;             // per cell, `count` packed distances
  const uint16_t* scaled = nullptr;            // per cell, `count` scaled distances
  int32_t count = 0;                           // 1 to kMostLandmarks (kMostScaledLandmarks scaled)
  uint64_t scales[kMostScaledLandmarks] = {};  // the cost of one unit, per column
};

struct ShortestQuery {
  int32_t start_x, start_y;
  int32_t goal_x, goal_y;
  MoveRule rule = MoveRule::kToolkit;
  bool want_cells = false;
};

// Runs one query on the area the view shows; the answer stays in `memory`.
// Start and goal must lie inside the border (x in 1 .. width - 2, y in
// 1 .. height - 2). A start equal to the goal gives that one cell and
// length 0. `events`, when given, must match the view's walls and the
// query's rule. With `trace`, every expansion and every line scanned or
// walked goes to it, in order. Never throws.
ShortestStatus shortest_path(ShortestMemory& memory, const WallView& walls, const ShortestQuery& query,
                             const ShortestEvents* events = nullptr, const SearchTrace* trace = nullptr,
                             const ShortestLandmarks* landmarks = nullptr);

// The nearest of a few goals: one best-first search from the start whose
// estimate at a cell is the least over the goals of each goal's estimate
// (octile distance, lifted by the landmarks that bound start and goals
// apart best; octile alone with scaled tables), which stays consistent, and
// whose scans and walks stop at every goal's line as at the one goal's. The
// first goal taken is the nearest; the search goes on over f up to a few
// parts in 10^9 beyond, so that every goal as near to rounding lies in the
// answer, each with its length, for the caller's rule among equals. No
// octile probe. Several goals cost about one search to the nearest, not
// one search each.
inline constexpr int kMostShortestGoals = 16;

struct ShortestGoalsQuery {
  int32_t start_x, start_y;
  const ShortestCell* goals;  // distinct free cells inside the border
  int goal_count;             // 1 to kMostShortestGoals
  MoveRule rule = MoveRule::kToolkit;
  // The estimate from the goals' bounding box and their landmark
  // distances' spans (as cheap as one goal's), for goals close together;
  // else the least of every goal's own.
  bool box_estimate = false;
  // Only paths no longer than this (and the margin) count: a search that
  // finds none ends once f passes it.
  double cutoff = INFINITY;
};

struct ShortestReachedGoal {
  int goal;       // place in the query's goals
  double length;  // of its least path, summed from its step counts
};

// Runs the search; `reached` gets the goals within that margin of the
// least (`*reached_count` of them, nearest first). The memory then holds
// the search, not an answer: shortest_take_path() writes one goal's path.
// kNoPath when no goal is reached within the cutoff (or the start is a
// wall); kBadArgument for a goal that is a wall or a cutoff that is NaN.
ShortestStatus shortest_path_to_nearest(ShortestMemory& memory, const WallView& walls,
                                        const ShortestGoalsQuery& query, const ShortestEvents* events,
                                        const ShortestLandmarks* landmarks,
                                        ShortestReachedGoal (&reached)[kMostShortestGoals],
                                        int* reached_count);

// After shortest_path_to_nearest(), the answer to one of the goals it
// reached, as a query to it would leave it. False without memory (the
// memory is then cleared).
bool shortest_take_path(ShortestMemory& memory, int32_t width, ShortestCell start, ShortestCell goal,
                        bool want_cells);

// Empties the latest answer.
void shortest_clear(ShortestMemory& memory);

// Gives the memory back to the pool; it is left empty and usable.
void shortest_memory_free(ShortestMemory& memory);
