// A* on small fixed grids: the worked examples whose paths follow from the
// estimate, the neighbour order and the sift-down-only heap, and the edge
// cases of the move rule.
#include <gtest/gtest.h>

#include "tests/astar/astar_run.h"

namespace {

using astar_test::Cell;
using astar_test::cells;
using astar_test::format_path;
using astar_test::Outcome;
using astar_test::path_cost;
using astar_test::ScopedList;
using astar_test::search;

struct PathCase {
  const char* name;
  std::vector<Cell> walls;  // added to a bare area of 16
  Cell start;
  Cell goal;
  std::vector<PathPoint> path;
  int32_t goal_g;
};

// An area of 16 is the smallest that shows the estimate at work: the first
// case takes the diagonal first (it lowers h by 20 for 14), the second pays
// 64 where 58 would do, and in the third (5, 4) gets F 60 while deep in the
// heap and Heapify does not lift it, so the path costs 62 instead of 54.
const PathCase kWorkedExamples[] = {
    {"diagonal first", {}, {1, 1}, {5, 2}, cells({{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}), 44},
    {"estimate overshoots",
     {{7, 8}, {8, 8}},
     {9, 7},
     {4, 9},
     cells({{9, 7}, {9, 8}, {8, 9}, {7, 9}, {6, 9}, {5, 9}, {4, 9}}),
     64},
    {"heapify only sifts down",
     {{3, 3}},
     {7, 4},
     {2, 3},
     cells({{7, 4}, {6, 3}, {5, 3}, {4, 3}, {3, 2}, {2, 3}}),
     62},
};

TEST(AstarWorkedExamples, PathsAndGoalCostOnAnAreaOf16) {
  for (const PathCase& c : kWorkedExamples) {
    SCOPED_TRACE(c.name);
    CreateArea(16);
    for (Cell w : c.walls) AddWall(w.x, w.y);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    Outcome o = search(context, c.start, c.goal);
    EXPECT_EQ(o.found, 1);
    EXPECT_EQ(o.path, c.path) << format_path(o.path);
    EXPECT_EQ(o.goal_g, c.goal_g);
    EXPECT_EQ(path_cost(o.path), c.goal_g);
    // The context is ready again: the same search gives the same result.
    EXPECT_EQ(search(context, c.start, c.goal), o);
  }
}

struct GridCase {
  const char* name;
  std::vector<std::string> rows;  // '#' wall, '.' free
  Cell start;
  Cell goal;
  int32_t found;
  std::vector<PathPoint> path;  // empty: any valid path will do
};

const std::vector<std::string> kOpen8 = {
    "########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########",
};

const GridCase kGridCases[] = {
    {"start equals goal", kOpen8, {3, 3}, {3, 3}, 1, cells({{3, 3}})},
    {"start equals goal on a wall",
     {"########", "#......#", "#......#", "#..#...#", "#......#", "#......#", "#......#", "########"},
     {3, 3},
     {3, 3},
     1,
     cells({{3, 3}})},
    {"start equals goal on the border", kOpen8, {0, 4}, {0, 4}, 1, cells({{0, 4}})},
    {"goal on a wall",
     {"########", "#......#", "#......#", "#...#..#", "#......#", "#......#", "#......#", "########"},
     {1, 1},
     {4, 3},
     0,
     {}},
    {"goal walled in",
     {"########", "#......#", "#..###.#", "#..#.#.#", "#..###.#", "#......#", "#......#", "########"},
     {1, 1},
     {4, 3},
     0,
     {}},
    {"wall start is expanded",
     {"########", "#......#", "#..#...#", "#......#", "#......#", "#......#", "#......#", "########"},
     {3, 2},
     {5, 2},
     1,
     cells({{3, 2}, {4, 2}, {5, 2}})},
    {"start on the border", kOpen8, {0, 3}, {2, 3}, 1, cells({{0, 3}, {1, 3}, {2, 3}})},
    {"two walls touching at a corner block the diagonal",
     {"########", "#.#....#", "##.....#", "#......#", "#......#", "#......#", "#......#", "########"},
     {1, 1},
     {2, 2},
     0,
     {}},
    {"the same squeeze from the other side",
     {"########", "#.#....#", "##.....#", "#......#", "#......#", "#......#", "#......#", "########"},
     {2, 2},
     {1, 1},
     0,
     {}},
    {"one wall at a corner does not block",
     {"########", "#.#....#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"},
     {1, 1},
     {2, 2},
     1,
     cells({{1, 1}, {2, 2}})},
    {"a wall line with a diagonal gap",
     {"########", "#...#..#", "#...#..#", "#..#...#", "#..#...#", "#......#", "#......#", "########"},
     {2, 1},
     {5, 1},
     1,
     {}},
    {"a wall line closed at its corners",
     {"########", "#...#..#", "#...#..#", "#..##..#", "#..#...#", "#..#...#", "#..#...#", "########"},
     {2, 1},
     {5, 1},
     0,
     {}},
};

TEST(AstarGridCases, ResultAndPathPerCase) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    testsupport::build_ascii(c.rows);
    testsupport::GridView view = testsupport::snapshot_area(8);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    ScopedList l;
    // Leftovers from an earlier use of the list must go, whatever the result.
    PathList_Insert(&l.list, 9, 9);
    PathList_Insert(&l.list, 8, 8);
    Outcome o = search(context, c.start, c.goal, &l.list);
    EXPECT_EQ(o.found, c.found);
    EXPECT_EQ(o.found, testsupport::reachable(view, c.start, c.goal) ? 1 : 0);
    if (!c.found) {
      EXPECT_TRUE(o.path.empty()) << format_path(o.path);
      EXPECT_EQ(o.goal_g, -1);
      continue;
    }
    if (!c.path.empty()) {
      EXPECT_EQ(o.path, c.path) << format_path(o.path);
    }
    EXPECT_EQ(testsupport::validate_cell_path(view, o.path, c.start, c.goal), "") << format_path(o.path);
    EXPECT_EQ(o.goal_g, path_cost(o.path));
  }
}

// n steps give n + 1 points, each a neighbour of the one before: a straight
// corridor makes the count exact.
TEST(AstarGridCases, CorridorOfNStepsGivesNPlusOnePoints) {
  CreateArea(64);
  for (int32_t x = 1; x < 63; ++x) {
    AddWall(x, 1);
    AddWall(x, 3);
  }
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  for (int32_t n : {1, 2, 7, 30, 60}) {
    SCOPED_TRACE(n);
    Outcome o = search(context, {1, 2}, {1 + n, 2});
    ASSERT_EQ(o.found, 1);
    ASSERT_EQ(o.path.size(), static_cast<size_t>(n + 1));
    for (int32_t i = 0; i <= n; ++i) EXPECT_EQ(o.path[static_cast<size_t>(i)], (PathPoint{1 + i, 2}));
    EXPECT_EQ(o.goal_g, 10 * n);
  }
}

}  // namespace
