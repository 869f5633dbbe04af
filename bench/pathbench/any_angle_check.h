// Checks of the any-angle search's paths against the area's walls, from
// the rules alone: each segment's open part meets no wall cell's open
// interior, no edge two wall cells share and no point where two walls
// touch only at their corners; exact integer arithmetic on half cells.
#pragma once

#include <string>
#include <vector>

#include "bench/pathbench/grid.h"

namespace pathbench {

struct RealPoint {
  double x;
  double y;
};

// Empty when the path is legal and runs from `start` to `goal` (points of
// the area, halves of cells at most); otherwise its first fault.
std::string any_angle_problem(const Grid& area, const std::vector<RealPoint>& path, RealPoint start,
                              RealPoint goal);

// Euclidean length.
double any_angle_length(const std::vector<RealPoint>& path);

}  // namespace pathbench
