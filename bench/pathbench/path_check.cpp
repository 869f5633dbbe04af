/*
 * Judges a path against the area grid and describes the first fault as text, an empty string
 * meaning that the path is valid. path_problem checks the ends and the form of each segment, then
 * hands the segment to segment_problem, which walks its cells. path_points brings a PathList into
 * the vector form that the check and path_length take.
 */
#include "bench/pathbench/path_check.h"

#include <cstdlib>

#include "bench/pathbench/reference_search.h"

namespace pathbench {
namespace {

std::string cell_text(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

// Walks one straight or diagonal segment cell by cell; empty when every
// cell after `from` is free and the rule allows every step.
std::string segment_problem(const Grid& area, PathPoint from, PathPoint to, StepRule rule) {
  // The segment must be straight or exactly diagonal, which path_problem ensures before the call.
  // From (2, 2) to (5, 4) the walk would reach (5, 5), miss its end and go on until it met a wall.
  const int32_t sx = sign(to.X - from.X);
  const int32_t sy = sign(to.Y - from.Y);
  int32_t x = from.X;
  int32_t y = from.Y;
  while (x != to.X || y != to.Y) {
    // The side cells matter for diagonal steps alone. For a straight step they would be the
    // current cell and the next one, so both flags stay false.
    const bool side_x = sx != 0 && sy != 0 && grid_is_wall(area, x + sx, y);
    const bool side_y = sx != 0 && sy != 0 && grid_is_wall(area, x, y + sy);
    // Two walls block the step under either rule; a single one does so only under NoCornerCut.
    if (side_x && side_y)
      return "the step " + cell_text(x, y) + " -> " + cell_text(x + sx, y + sy) +
             " squeezes between two walls touching at a corner";
    if (rule == StepRule::NoCornerCut && (side_x || side_y))
      return "the step " + cell_text(x, y) + " -> " + cell_text(x + sx, y + sy) +
             " cuts the corner of the wall " + (side_x ? cell_text(x + sx, y) : cell_text(x, y + sy));
    x += sx;
    y += sy;
    // Tested after the move, so the first cell is not covered here. path_problem tests the start
    // itself, and any later segment begins where the one before it ended.
    if (grid_is_wall(area, x, y)) return "passes the wall " + cell_text(x, y);
  }
  return {};
}

}  // namespace

std::string path_problem(const Grid& area, const std::vector<PathPoint>& path, PathPoint start,
                         PathPoint goal, PathShape shape, StepRule rule) {
  if (path.empty()) return "empty path";
  if (path.front().X != start.X || path.front().Y != start.Y)
    return "starts at " + cell_text(path.front().X, path.front().Y) + ", not at the start " +
           cell_text(start.X, start.Y);
  if (path.back().X != goal.X || path.back().Y != goal.Y)
    return "ends at " + cell_text(path.back().X, path.back().Y) + ", not at the goal " +
           cell_text(goal.X, goal.Y);
  if (grid_is_wall(area, start.X, start.Y)) return "the start " + cell_text(start.X, start.Y) + " is a wall";
  // A path of one point, with start equal to goal, skips the loop and is valid.
  for (size_t i = 1; i < path.size(); ++i) {
    const PathPoint a = path[i - 1];
    const PathPoint b = path[i];
    const int32_t dx = std::abs(b.X - a.X);
    const int32_t dy = std::abs(b.Y - a.Y);
    const std::string where = "point " + std::to_string(i) + " " + cell_text(b.X, b.Y);
    if (dx == 0 && dy == 0) return where + " repeats the point before it";
    if (shape == PathShape::EveryCell && (dx > 1 || dy > 1))
      return where + " is not a neighbour of " + cell_text(a.X, a.Y);
    // A diagonal needs equal distances: 3 and 3 pass, 3 and 2 do not.
    if (shape == PathShape::Waypoints && dx != 0 && dy != 0 && dx != dy)
      return "segment " + cell_text(a.X, a.Y) + " -> " + cell_text(b.X, b.Y) +
             " is neither straight nor diagonal";
    const std::string problem = segment_problem(area, a, b, rule);
    if (!problem.empty())
      return "segment " + cell_text(a.X, a.Y) + " -> " + cell_text(b.X, b.Y) + ": " + problem;
  }
  return {};
}

// Adds up whole segments, so waypoints need no filling in; an empty path or a single point gives
// 0.
double path_length(const std::vector<PathPoint>& path) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i)
    length += octile_distance(path[i].X - path[i - 1].X, path[i].Y - path[i - 1].Y);
  return length;
}

std::vector<PathPoint> path_points(const PathList& list) {
  std::vector<PathPoint> points(static_cast<size_t>(PathList_Size(&list)));
  for (int32_t i = 0; i < PathList_Size(&list); ++i) PathList_Get(&list, i, &points[static_cast<size_t>(i)]);
  return points;
}

}  // namespace pathbench
