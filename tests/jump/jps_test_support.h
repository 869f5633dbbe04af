// Helpers shared by the jump point search tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/path_list.h"
#include "pathfinding/pathfinding_exports.h"
#include "test_support/grid_reference.h"

namespace jpstest {

struct Outcome {
  int32_t result = 0;
  std::vector<PathPoint> path;
};

// One JPS_Fast call on a list that already holds stale points, so that a
// search which forgets to clear it shows.
inline Outcome run_jps(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, -7, -7);
  PathList_Insert(&list, -8, -8);
  Outcome out;
  out.result = JPS_Fast(sx, sy, gx, gy, &list);
  out.path = testsupport::points_of(&list);
  PathList_Free(&list);
  return out;
}

inline std::string path_text(const std::vector<PathPoint>& path) {
  std::string s;
  for (const PathPoint& p : path) s += testsupport::describe(p) + " ";
  return s.empty() ? "(empty)" : s;
}

inline bool same_path(const std::vector<PathPoint>& a, const std::vector<PathPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

}  // namespace jpstest
