// Checks of the paths the searches return, against the area's walls and
// the toolkit's move rule, and their octile length.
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

// Empty when the path is valid: it runs from start to goal, has the given
// shape, passes only free cells and never squeezes diagonally between two
// walls that touch at a corner. Otherwise a one-line description of the
// first fault found.
std::string path_problem(const Grid& area, const std::vector<PathPoint>& path, PathPoint start,
                         PathPoint goal, PathShape shape);

// Octile length: 1 per straight and sqrt(2) per diagonal cell step. A
// segment that is neither straight nor diagonal counts as the shortest
// octile way between its ends.
double path_length(const std::vector<PathPoint>& path);

// The points of a list, first to last, without moving its position.
std::vector<PathPoint> path_points(const PathList& list);

}  // namespace pathbench
