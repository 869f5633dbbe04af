// Helpers shared by the A* tests: one search with its full outcome, and the
// cost of a cell path under the search's step costs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pathfinding/astar_stats.h"
#include "test_support/grid_reference.h"

inline bool operator==(const PathPoint& a, const PathPoint& b) { return a.X == b.X && a.Y == b.Y; }

namespace astar_test {

using testsupport::Cell;

struct Outcome {
  int32_t found = 0;
  std::vector<PathPoint> path;
  int32_t goal_g = -1;  // G of the goal record, -1 without a path
  bool operator==(const Outcome&) const = default;
};

// Owns a PathList for the duration of a test.
struct ScopedList {
  PathList list;
  ScopedList() { PathList_Init(&list); }
  ~ScopedList() { PathList_Free(&list); }
  ScopedList(const ScopedList&) = delete;
  ScopedList& operator=(const ScopedList&) = delete;
};

inline Outcome search(PathContext* context, Cell start, Cell goal, PathList* list) {
  Outcome o;
  o.found = A_pathfind(context, start.x, start.y, goal.x, goal.y, list);
  o.path = testsupport::points_of(list);
  o.goal_g = astar_last_search_stats().goal_g;
  return o;
}

inline Outcome search(PathContext* context, Cell start, Cell goal) {
  ScopedList l;
  return search(context, start, goal, &l.list);
}

// Sum of the step costs along a cell path: 10 straight, 14 diagonal.
inline int32_t path_cost(const std::vector<PathPoint>& path) {
  int32_t cost = 0;
  for (size_t i = 1; i < path.size(); ++i) {
    bool diagonal = path[i].X != path[i - 1].X && path[i].Y != path[i - 1].Y;
    cost += diagonal ? 14 : 10;
  }
  return cost;
}

inline std::string format_path(const std::vector<PathPoint>& path) {
  std::string s;
  for (const auto& p : path) {
    s += '(';
    s += std::to_string(p.X);
    s += ", ";
    s += std::to_string(p.Y);
    s += ") ";
  }
  return s;
}

inline std::vector<PathPoint> cells(std::initializer_list<PathPoint> points) { return points; }

}  // namespace astar_test
