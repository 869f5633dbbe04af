/*
 * Runs path_problem over hand-made paths on one small grid, where an empty result means a valid
 * path and other text names the fault. The cases vary the shape, waypoints or every cell, and the
 * step rule, which decides whether a diagonal may cut one wall corner. Two further tests cover
 * path_length and the copying of a PathList into a vector. The expected messages depend on the
 * exact wall positions in kGrid, so moving a wall there means working through the cases again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bench/pathbench/path_check.h"
#include "tests/pathbench/ascii_grid.h"

using namespace pathbench;

namespace {

// (1, 1) and (2, 2) are free but (2, 1) and (1, 2) are walls: the step
// between them squeezes. (4, 1) is a lone wall whose corners may be cut.
const Grid kGrid = ascii_grid({
    "........",
    "..#.#...",
    ".#......",
    "........",
    "........",
});

}  // namespace

TEST(PathCheck, AcceptsValidPathsOfBothShapes) {
  struct Case {
    const char* what;
    std::vector<PathPoint> path;
    PathShape shape;
  };
  // The step (4, 0) -> (5, 1) has the free cell (5, 0) on one side and the wall (4, 1) on the
  // other. One wall beside a diagonal is accepted here, where no step rule is passed.
  const Case cases[] = {
      {"start is goal", {{3, 3}}, PathShape::Waypoints},
      {"long straight and diagonal legs", {{0, 0}, {7, 0}, {7, 4}, {5, 2}, {5, 0}}, PathShape::Waypoints},
      {"diagonal past one wall corner", {{4, 0}, {6, 2}}, PathShape::Waypoints},
      {"every cell", {{0, 4}, {1, 3}, {2, 3}, {3, 2}, {4, 2}, {5, 1}}, PathShape::EveryCell},
      {"one wall corner cut cell by cell", {{3, 0}, {4, 0}, {5, 1}}, PathShape::EveryCell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Start and goal come from the path itself, so the end-point checks cannot be what fails.
    EXPECT_EQ(path_problem(kGrid, c.path, c.path.front(), c.path.back(), c.shape), "");
  }
}

TEST(PathCheck, RejectsEachKindOfBadPath) {
  struct Case {
    const char* what;
    std::vector<PathPoint> path;
    // Given apart from the path, so that a case can ask for ends the path does not have.
    PathPoint start, goal;
    PathShape shape;
    const char* message;
  };
  // Messages follow the direction of travel: the same squeeze reads (2, 2) -> (1, 1) when coming
  // from (3, 3) and (1, 1) -> (2, 2) when coming from (0, 0). Points count from 0, so point 1 is
  // the second. The leg (0, 1) -> (4, 1) meets two walls and the nearer one is named. The grid is
  // 8 cells wide, so x 8 lies outside it and is reported as a wall.
  const Case cases[] = {
      {"empty", {}, {0, 0}, {1, 0}, PathShape::Waypoints, "empty path"},
      {"wrong start",
       {{1, 0}, {3, 0}},
       {0, 0},
       {3, 0},
       PathShape::Waypoints,
       "starts at (1, 0), not at the start (0, 0)"},
      {"wrong end",
       {{0, 0}, {3, 0}},
       {0, 0},
       {4, 0},
       PathShape::Waypoints,
       "ends at (3, 0), not at the goal (4, 0)"},
      {"straight through a wall",
       {{0, 1}, {4, 1}},
       {0, 1},
       {4, 1},
       PathShape::Waypoints,
       "segment (0, 1) -> (4, 1): passes the wall (2, 1)"},
      {"ends in a wall",
       {{0, 0}, {2, 0}, {2, 1}},
       {0, 0},
       {2, 1},
       PathShape::Waypoints,
       "passes the wall (2, 1)"},
      {"starts in a wall",
       {{2, 1}, {3, 1}},
       {2, 1},
       {3, 1},
       PathShape::Waypoints,
       "the start (2, 1) is a wall"},
      {"diagonal squeeze",
       {{3, 3}, {0, 0}},
       {3, 3},
       {0, 0},
       PathShape::Waypoints,
       "the step (2, 2) -> (1, 1) squeezes"},
      {"diagonal squeeze inside a long leg",
       {{0, 0}, {3, 3}},
       {0, 0},
       {3, 3},
       PathShape::Waypoints,
       "the step (1, 1) -> (2, 2) squeezes between two walls touching at a corner"},
      {"knight's move segment",
       {{0, 0}, {2, 1}},
       {0, 0},
       {2, 1},
       PathShape::Waypoints,
       "segment (0, 0) -> (2, 1) is neither straight nor diagonal"},
      {"repeated point",
       {{0, 0}, {0, 0}, {1, 0}},
       {0, 0},
       {1, 0},
       PathShape::Waypoints,
       "point 1 (0, 0) repeats the point before it"},
      {"jump in an every-cell path",
       {{0, 0}, {2, 0}},
       {0, 0},
       {2, 0},
       PathShape::EveryCell,
       "point 1 (2, 0) is not a neighbour of (0, 0)"},
      {"squeeze in an every-cell path",
       {{0, 0}, {1, 1}, {2, 2}},
       {0, 0},
       {2, 2},
       PathShape::EveryCell,
       "squeezes"},
      {"leaves the grid",
       {{7, 4}, {8, 4}, {7, 4}},
       {7, 4},
       {7, 4},
       PathShape::EveryCell,
       "passes the wall (8, 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem = path_problem(kGrid, c.path, c.start, c.goal, c.shape);
    EXPECT_NE(problem.find(c.message), std::string::npos) << "got: \"" << problem << "\"";
  }
}

TEST(PathCheck, NoCornerCutRuleRefusesTheCornersTheToolkitRulePasses) {
  struct Case {
    const char* what;
    std::vector<PathPoint> path;
    PathShape shape;
    const char* message;  // under the no-corner-cut rule; "" for a valid path
  };
  // The leg (0, 4) -> (3, 1) steps through (1, 3) and (2, 2). Its first step is open; the second
  // has (2, 3) free and the wall (1, 2) beside it, so the fault is reported there, before the
  // third step reaches the corner of (2, 1). A squeeze has walls on both sides and keeps its own
  // message instead of that for a cut corner.
  const Case cases[] = {
      {"straight legs", {{0, 0}, {7, 0}, {7, 4}}, PathShape::Waypoints, ""},
      {"diagonal in the open", {{5, 2}, {7, 4}}, PathShape::Waypoints, ""},
      {"diagonal past one wall corner",
       {{4, 0}, {6, 2}},
       PathShape::Waypoints,
       "the step (4, 0) -> (5, 1) cuts the corner of the wall (4, 1)"},
      {"corner cut cell by cell",
       {{3, 0}, {4, 0}, {5, 1}},
       PathShape::EveryCell,
       "cuts the corner of the wall (4, 1)"},
      {"corner inside a long leg",
       {{0, 4}, {3, 1}},
       PathShape::Waypoints,
       "(1, 3) -> (2, 2) cuts the corner of the wall (1, 2)"},
      {"a squeeze is still a squeeze", {{3, 3}, {0, 0}}, PathShape::Waypoints, "squeezes between two walls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem =
        path_problem(kGrid, c.path, c.path.front(), c.path.back(), c.shape, StepRule::NoCornerCut);
    if (*c.message == 0) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.message), std::string::npos) << "got: \"" << problem << "\"";
    }
    // The toolkit's rule lets every corner cut through.
    if (std::string(c.message).find("cuts the corner") != std::string::npos) {
      // The same path passes under the other rule, which shows that the cut corner was the sole
      // reason for the refusal.
      EXPECT_EQ(path_problem(kGrid, c.path, c.path.front(), c.path.back(), c.shape, StepRule::PassCorner),
                "");
    }
  }
}

TEST(PathCheck, OctileLengthOfWaypointsAndCells) {
  const double s2 = std::sqrt(2.0);
  EXPECT_DOUBLE_EQ(path_length({{3, 3}}), 0);
  // The legs are 7 straight, 4 straight, 2 diagonal and 2 straight steps, so a waypoint leg counts
  // as the cells it crosses.
  EXPECT_DOUBLE_EQ(path_length({{0, 0}, {7, 0}, {7, 4}, {5, 2}, {5, 0}}), 7 + 4 + 2 * s2 + 2);
  EXPECT_DOUBLE_EQ(path_length({{0, 0}, {1, 1}, {2, 1}, {2, 0}}), s2 + 2);
}

TEST(PathCheck, ReadsEveryPointOfAListWithoutMovingIt) {
  PathList list;
  PathList_Init(&list);
  // Each new point goes ahead of the earlier ones, so inserting from 5 down to 1 gives a list that
  // reads 1 to 5. Y is ten times X, which makes a mixed-up pair visible.
  for (int32_t i = 5; i >= 1; --i) PathList_Insert(&list, i, 10 * i);
  PathPoint current;
  PathList_Reset(&list);
  PathList_Next(&list, &current);
  PathList_Next(&list, &current);  // the gap now sits inside the list
  // The copy must start at the first point, although two points have already been read from the
  // list.
  const std::vector<PathPoint> points = path_points(list);
  // Ends the test here on a wrong count, before the loop could index past a shorter vector.
  ASSERT_EQ(points.size(), 5u);
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(points[static_cast<size_t>(i)].X, i + 1);
    EXPECT_EQ(points[static_cast<size_t>(i)].Y, 10 * (i + 1));
  }
  PathPoint next;
  // Reading goes on with point 3, which shows that path_points neither rewound nor advanced the
  // list.
  ASSERT_TRUE(PathList_Next(&list, &next));
  EXPECT_EQ(next.X, 3);
  PathList_Free(&list);
}
