// Checks of the paths the searches return, against the area's walls and
// a move rule, and their octile length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/pathbench/grid.h"
#include "common/path_list.h"

namespace pathbench {

enum class PathShape {
  Waypoints,  // consecutive points joined by straight or 45-degree segments
  EveryCell,  // consecutive points are neighbours
};

enum class StepRule {
  PassCorner,   // the toolkit's: a diagonal step may pass one wall corner, never squeeze between two
  NoCornerCut,  // the benchmark sets': a diagonal step needs both side cells free
};

// Empty when the path is valid: it runs from start to goal, has the given
// shape, passes only free cells and takes only diagonal steps the rule
// allows. Otherwise a one-line description of the first fault found.
std::string path_problem(const Grid& area, const std::vector<PathPoint>& path, PathPoint start,
                         PathPoint goal, PathShape shape, StepRule rule = StepRule::PassCorner);

// Octile length: 1 per straight and sqrt(2) per diagonal cell step. A
// segment that is neither straight nor diagonal counts as the shortest
// octile way between its ends.
double path_length(const std::vector<PathPoint>& path);

// The points of a list, first to last, without moving its position.
std::vector<PathPoint> path_points(const PathList& list);

}  // namespace pathbench
