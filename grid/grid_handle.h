// What the grid API's handles hold.
//
// A corvath_grid is the engine's Grid with a walled ring around the
// caller's cells: caller cell (x, y) is engine cell (x + 1, y + 1), and each
// side of the engine's area is the smallest multiple of 8 that holds the
// caller's side plus the ring. Engine cells beyond the caller's width or
// height are walls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/path_list.h"
#include "grid/corvath_grid.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/fields/distance_field.h"
#include "pathfinding/engine/fields/nearest_goal.h"
#include "pathfinding/engine/grid/pool_array.h"
#include "pathfinding/engine/costs/cost_search.h"
#include "pathfinding/engine/any_angle/any_angle_path.h"
#include "pathfinding/engine/shortest/shortest_path.h"

struct corvath_grid {
  Grid grid;
  int32_t width = 0;
  int32_t height = 0;
};

// A search memory is written by every query its thread runs; it fills
// whole cache lines of its own, so that the memories of other threads
// (often made one after another, side by side) share none of them.
inline constexpr size_t kCacheLine = 64;

// A goal of a nearest-goal query answered by single queries, with the
// lower bound of its cost that orders them.
struct NearestCandidate {
  double bound;
  uint32_t place;  // in the caller's goal list
  corvath_point goal;
  bool refined;  // the bound holds the landmarks' part too
};

struct alignas(kCacheLine) corvath_search {
  void* block = nullptr;  // the pool block it lies in
  PathList list;          // the engine's output, reused from query to query
  PathContext astar{};
  NodeHeap jump_heap = nullptr;  // the jump point search's open list, kept empty between queries
  int32_t astar_side = 0;        // the longer side the A* context's table was made for
  PoolArray<corvath_point> points;
  PoolArray<corvath_point> cells;
  PoolArray<corvath_trace_event> trace;
  PoolArray<uint64_t> visited;  // the fill's work memory: one bit per engine cell
  PoolArray<corvath_point> seeds;
  ShortestMemory shortest;  // the shortest-path search's node records and open list
  CostMemory costs;         // the least-cost search's, for costs and the rules shortest/ lacks
  FieldMemory field;        // the latest distance field (or nearest-goal search)
  NearestMemory nearest;
  PoolArray<FieldCell> field_cells;  // a call's cells in engine coordinates
  PoolArray<uint32_t> field_places;  // and their places in the caller's list
  PoolArray<corvath_point> reached;  // the field's settled cells, for the caller
  PoolArray<NearestCandidate> candidates;
  PoolArray<double> nearest_bounds;  // the candidates' bounds, scanned where they are few
  int32_t field_width = 0;           // the caller's sides of the field's grid
  int32_t field_height = 0;
  AnyAngleMemory any_angle;  // the any-angle search's node records, open list and sweep
  // The latest path's real points: the any-angle search's own, or for the
  // other methods their waypoints' centres, made on the first read.
  mutable PoolArray<corvath_real_point> real_points;
  mutable bool real_points_current = false;
  double length = 0;
  double cost = 0;
  uint64_t expanded = 0;
};

// After shortest_path_to_nearest() on the search's memory, the path to
// `goal` (engine cells) as the search's answer, as a query to it leaves
// it (the nodes expanded those of the search). False without memory.
bool take_nearest_answer(corvath_search* s, int32_t width, ShortestCell start, ShortestCell goal,
                         bool with_cells);

// The shortest-path memory's answer as the search's (its waypoints and, on
// request, cells in the caller's coordinates, length, cost, nodes
// expanded), as a query leaves it. False without memory.
bool take_shortest_answer(corvath_search* s, bool with_cells);

// An engine side for a caller's side: the ring added, rounded up to 8.
inline int32_t padded_side(int32_t side) { return (side + 2 + 7) & ~7; }

inline bool inside_user(const corvath_grid* g, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(g->width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(g->height);
}

// An option field of the caller's record as the integer a C caller stored
// in it: C lets any int into an enum field, and loading a value outside the
// enum's range through the C++ enum type is undefined.
template <class Enum>
int32_t raw_option(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(int32_t));
  int32_t value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

// A known method, and a rule it takes (every rule but passing corners is
// the shortest-path search's alone).
inline bool method_takes_rule(int32_t method, int32_t rule) {
  if (method == CORVATH_METHOD_ANY_ANGLE) return rule == CORVATH_RULE_PASS_CORNER;
  if (method != CORVATH_METHOD_JUMP_POINT && method != CORVATH_METHOD_ASTAR &&
      method != CORVATH_METHOD_SHORTEST)
    return false;
  if (rule == CORVATH_RULE_PASS_CORNER) return true;
  return method == CORVATH_METHOD_SHORTEST &&
         (rule == CORVATH_RULE_NO_CORNER_CUT || rule == CORVATH_RULE_FOUR_WAY ||
          rule == CORVATH_RULE_FREE_DIAGONAL);
}

// The engine's move rule of a checked one.
inline MoveRule engine_move_rule(int32_t rule) {
  switch (rule) {
    case CORVATH_RULE_NO_CORNER_CUT: return MoveRule::kNoCornerCut;
    case CORVATH_RULE_FOUR_WAY: return MoveRule::kFourWay;
    case CORVATH_RULE_FREE_DIAGONAL: return MoveRule::kFreeDiagonal;
    default: return MoveRule::kToolkit;
  }
}
