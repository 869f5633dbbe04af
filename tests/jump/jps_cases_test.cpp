// JPS_Fast on small hand-made areas: the exact waypoint lists of the basic
// moves, wall goals, cut-off goals, and the corner rule of the walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jump/jps_reference.h"
#include "tests/jump/jps_test_support.h"
#include "test_support/grid_reference.h"

namespace {

using jpstest::path_text;
using jpstest::run_jps;
using testsupport::Cell;

// Runs JPS_Fast on small areas drawn as text and compares the result and the waypoint list with
// fixed expectations. Each test first builds its area, because the search takes no grid argument
// and works on whatever area was built last. Answers with a path are also checked against a
// snapshot of that area, by a path validator and, for the table, by a slower reference search. Two
// further tests cover a detour round touching corners and the direction a record keeps once a
// cheaper way to it turns up.
std::vector<std::string> open_area(int32_t side) {
  std::vector<std::string> rows(static_cast<size_t>(side), std::string(static_cast<size_t>(side), '.'));
  return rows;
}

// One row of the table. The drawing need not be square: the walled-in goal has 9 rows of 16
// characters. The start may be a wall, and the goal may be a wall or lie outside the area.
struct Case {
  const char* name;
  std::vector<std::string> rows;  // '#' wall, '.' free; the area's border is wall anyway
  Cell start;
  Cell goal;
  int32_t result;
  std::vector<PathPoint> path;  // expected exactly; empty with result 1: any valid path
};

// The lists hold turning points, not every cell. From (2,2) to (5,10) the offsets are 3 and 8, so
// three diagonal steps end at (5,5) and five steps down the column finish. Wall goals differ by
// position: (7,3) on the border is reached, while (0,3) gives result 0.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"start is the goal", open_area(8), {3, 3}, {3, 3}, 1, {{3, 3}}},
      {"goal along the row", open_area(8), {1, 3}, {6, 3}, 1, {{1, 3}, {6, 3}}},
      {"goal along the row, lower x", open_area(8), {6, 3}, {2, 3}, 1, {{6, 3}, {2, 3}}},
      {"goal along the column", open_area(8), {3, 1}, {3, 6}, 1, {{3, 1}, {3, 6}}},
      {"goal on the diagonal", open_area(8), {1, 1}, {6, 6}, 1, {{1, 1}, {6, 6}}},
      {"goal on the anti-diagonal", open_area(8), {6, 1}, {1, 6}, 1, {{6, 1}, {1, 6}}},
      {"diagonal, then down the column", open_area(16), {2, 2}, {5, 10}, 1, {{2, 2}, {5, 5}, {5, 10}}},
      {"diagonal, then along the row", open_area(16), {2, 2}, {10, 5}, 1, {{2, 2}, {5, 5}, {10, 5}}},
      {"up-left diagonal, then along the row",
       open_area(16),
       {12, 12},
       {3, 9},
       1,
       {{12, 12}, {9, 9}, {3, 9}}},
      {"goal on a wall met by a row scan",
       {"########", "#......#", "#......#", "#....#.#", "#......#", "#......#", "#......#", "########"},
       {1, 3},
       {5, 3},
       1,
       {{1, 3}, {5, 3}}},
      {"goal on the border wall met by a row scan", open_area(8), {3, 3}, {7, 3}, 1, {{3, 3}, {7, 3}}},
      {"goal at position 0 reads as a blocked way", open_area(8), {3, 3}, {0, 3}, 0, {}},
      {"goal outside the area", open_area(8), {3, 3}, {-1, 3}, 0, {}},
      {"goal far outside the area", open_area(8), {3, 3}, {100, 100}, 0, {}},
      {"walled-in goal",
       {"################", "#..............#", "#..............#", "#..............#", "#....###.......#",
        "#....#.#.......#", "#....###.......#", "#..............#", "################"},
       {1, 1},
       {6, 5},
       0,
       {}},
      {"goal cut off by a wall line",
       {"##########", "#....#...#", "#....#...#", "#....#...#", "#....#...#", "#....#...#", "#....#...#",
        "#....#...#", "##########"},
       {1, 1},
       {7, 5},
       0,
       {}},
      {"two walls touching at a corner stop the first diagonal step",
       {"########", "#.#....#", "##.#...#", "##..####", "########"},
       {1, 1},
       {3, 3},
       0,
       {}},
      {"a single corner does not stop the walk",
       {"########", "#.#....#", "#..#...#", "##..####", "########"},
       {1, 1},
       {3, 3},
       1,
       {{1, 1}, {3, 3}}},
      {"single corner in the middle of a walk",
       {"########", "#......#", "#......#", "#...#..#", "#......#", "#......#", "#......#", "########"},
       {1, 1},
       {6, 6},
       1,
       {{1, 1}, {6, 6}}},
      {"a wall start is left like a free cell",
       {"########", "#......#", "#......#", "#..#...#", "#......#", "########"},
       {3, 3},
       {6, 3},
       1,
       {{3, 3}, {6, 3}}},
  };
  return table;
}

TEST(JpsCases, WaypointLists) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const int32_t side = testsupport::build_ascii(c.rows);
    const auto out = run_jps(c.start.x, c.start.y, c.goal.x, c.goal.y);
    // An ASSERT, since the checks below depend on the result; a mismatch ends the whole test, so
    // later rows of the table do not run.
    ASSERT_EQ(out.result, c.result) << path_text(out.path);
    if (c.result == 0) {
      EXPECT_TRUE(out.path.empty()) << path_text(out.path);
      // Without a path there is nothing to validate, so the reference is not asked about these
      // rows.
      continue;
    }
    if (!c.path.empty()) {
      EXPECT_TRUE(jpstest::same_path(out.path, c.path)) << path_text(out.path);
    }
    const auto g = testsupport::snapshot_area(side);
    EXPECT_EQ(testsupport::validate_waypoint_path(g, out.path, c.start, c.goal), "") << path_text(out.path);
    // Compared even when the row lists its own path, so the table, the reference and JPS_Fast must
    // all agree on the same waypoints.
    const auto ref = jpsref::search(g, c.start.x, c.start.y, c.goal.x, c.goal.y);
    EXPECT_TRUE(jpstest::same_path(out.path, ref.path)) << "reference: " << path_text(ref.path);
  }
}

// Two walls touching at a corner in the middle of the diagonal: the walk
// stops there and the path has to go round them.
TEST(JpsCases, CornerInTheMiddleOfAWalkForcesADetour) {
  // The walls are (4,3) and (3,4). The diagonal from (1,1) gets to (3,3), where the step to (4,4)
  // would pass between them.
  const int32_t side = testsupport::build_ascii({
      "########",
      "#......#",
      "#......#",
      "#...#..#",
      "#..#...#",
      "#......#",
      "#......#",
      "########",
  });
  const auto out = run_jps(1, 1, 6, 6);
  ASSERT_EQ(out.result, 1);
  // Two waypoints would mean the straight diagonal, so more than two shows a turn. The exact
  // detour is left open, and the validator checks that it is legal.
  EXPECT_GT(out.path.size(), 2u) << path_text(out.path);
  EXPECT_EQ(testsupport::validate_waypoint_path(testsupport::snapshot_area(side), out.path, {1, 1}, {6, 6}),
            "")
      << path_text(out.path);
}

// Found by comparing the reference with a variant that re-labels a record's
// Direction on every improvement: here a record is reached more cheaply
// through another branch, and the branch it skips when expanded is still
// the one opposite its first arrival.
TEST(JpsCases, ImprovedRecordKeepsItsFirstDirection) {
  const int32_t side = testsupport::build_ascii({
      "########",
      "#.#....#",
      "#....#.#",
      "#....#.#",
      "#.##...#",
      "#..#...#",
      "#.....##",
      "########",
  });
  const auto g = testsupport::snapshot_area(side);
  // The first three waypoints share column 4, so the comparison also pins stops where the path
  // does not turn.
  const std::vector<PathPoint> kept = {{4, 2}, {4, 3}, {4, 5}, {3, 6}, {2, 6}};
  // The last argument switches the reference to the re-labelling variant.
  const auto relabelled = jpsref::search(g, 4, 2, 2, 6, {false});
  ASSERT_TRUE(relabelled.found);
  // If both rules gave this list, the match with JPS_Fast below would not show which one it
  // follows.
  ASSERT_FALSE(jpstest::same_path(relabelled.path, kept)) << "the case no longer tells the two rules apart";
  const auto out = run_jps(4, 2, 2, 6);
  ASSERT_EQ(out.result, 1);
  EXPECT_TRUE(jpstest::same_path(out.path, kept)) << path_text(out.path);
}

}  // namespace
