/*
 * Checks the reference search against path lengths worked out by hand and against a plain
 * Dijkstra, under both step rules. The calls go in a fixed order: reference_init ties a
 * ReferenceSearch to a grid and a rule, reference_distance answers a query, and
 * reference_path_cells then reads that query's path out of the same object. State in the object
 * carries over from one query to the next, so two of the tests put many queries to one search,
 * while the hand-worked tables start a fresh one for each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <queue>
#include <random>

#include "bench/pathbench/path_check.h"
#include "bench/pathbench/reference_search.h"
#include "tests/pathbench/ascii_grid.h"
#include "tests/pathbench/dijkstra.h"

using namespace pathbench;

namespace {

const double kS2 = std::sqrt(2.0);

// Cell numbers run row by row, so the remainder by the width is x and the quotient is y: on a grid
// 6 wide, cell 8 becomes {2, 1}.
std::vector<PathPoint> cells_to_points(const Grid& g, const std::vector<int32_t>& cells) {
  std::vector<PathPoint> points;
  for (int32_t c : cells) points.push_back({c % g.width, c / g.width});
  return points;
}

}  // namespace

TEST(ReferenceSearch, OptimalLengthsUnderTheMoveRuleOnSmallGrids) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int32_t sx, sy, gx, gy;
    // -1 stands for no path, which no real length can equal; 0 is a valid answer, for a start that
    // is also the goal.
    double length;
  };
  // A diagonal step may pass one wall beside it but not two. In "squeeze refused" the walls (1,1)
  // and (2,2) bar the direct step from (1,2) to (2,1), so the shortest way is (0,1), (1,0), (2,1):
  // three diagonals, each passing one wall, hence 3 * kS2.
  const Case cases[] = {
      {"straight", {"......"}, 0, 0, 5, 0, 5},
      {"diagonal then straight", {"......", "......", "......"}, 0, 0, 5, 2, 3 + 2 * kS2},
      {"start is goal", {"..", ".."}, 1, 1, 1, 1, 0},
      {"one wall corner may be cut", {".#", ".."}, 0, 0, 1, 1, kS2},
      {"one wall corner may be cut, other side", {"..", "#."}, 0, 0, 1, 1, kS2},
      {"no squeeze between two walls touching at a corner", {".#.", "#..", "..."}, 0, 0, 1, 1, -1},
      {"way round a wall", {"...", ".#.", "..."}, 0, 1, 2, 1, 2 * kS2},
      {"squeeze refused, detour taken", {"....", ".#..", "..#.", "...."}, 1, 2, 2, 1, 3 * kS2},
      {"goal is a wall", {"..#"}, 0, 0, 2, 0, -1},
      {"goal walled off", {"..#.", "###."}, 0, 0, 3, 0, -1},
      {"goal outside the grid", {"..."}, 0, 0, 3, 0, -1},
      {"corridor with a bend", {".####", "..###", "#...#", "###.."}, 0, 0, 4, 3, 1 + 3 * kS2},
      {"corridor ending in a squeeze", {".####", "..###", "#...#", "####."}, 0, 0, 4, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid grid = ascii_grid(c.rows);
    ReferenceSearch search;
    reference_init(search, grid);
    const double got = reference_distance(search, c.sx, c.sy, c.gx, c.gy);
    EXPECT_NEAR(got, c.length, 1e-9);
  }
}

// Seeded random grids: the reference agrees with Dijkstra on every query
// while its arrays are reused, and the path it keeps is valid and as long
// as the length it gives. PATHBENCH_SEED=n replays a seed.
TEST(ReferenceSearch, MatchesDijkstraOnRandomGridsWithReusedArraysUnderBothRules) {
  uint32_t seed = 20261222;
  // Text that does not start with a number makes strtoul return 0, so the test then runs with seed
  // 0 instead of failing.
  if (const char* text = std::getenv("PATHBENCH_SEED"))
    seed = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set PATHBENCH_SEED to replay)");
  for (const StepRule rule : {StepRule::PassCorner, StepRule::NoCornerCut}) {
    SCOPED_TRACE(rule == StepRule::PassCorner ? "toolkit rule" : "no corner cutting");
    // Seeded again for each rule, and no draw depends on the rule, so both rules face the same
    // grids and queries.
    std::mt19937 rng(seed);
    for (int round = 0; round < 12; ++round) {
      Grid grid;
      // Sides run from 8 to 32 and the wall density from 10 to 44 percent. Plain remainders are
      // used because the standard fixes mt19937's output but not that of its distributions, so a
      // seed replays on any standard library.
      grid.width = 8 + static_cast<int32_t>(rng() % 25);
      grid.height = 8 + static_cast<int32_t>(rng() % 25);
      const uint32_t density = 10 + rng() % 35;
      for (int32_t i = 0; i < grid.width * grid.height; ++i) grid.walls.push_back(rng() % 100 < density);
      ReferenceSearch search;
      reference_init(search, grid, rule);
      for (int q = 0; q < 60; ++q) {
        const int32_t sx = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.width));
        const int32_t sy = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.height));
        const int32_t gx = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.width));
        const int32_t gy = static_cast<int32_t>(rng() % static_cast<uint32_t>(grid.height));
        // Only a walled start is skipped; a walled goal stays in as a query without a path.
        if (grid_is_wall(grid, sx, sy)) continue;
        const double expected = dijkstra(grid, sx, sy, gx, gy, rule);
        const double got = reference_distance(search, sx, sy, gx, gy);
        ASSERT_NEAR(got, expected, 1e-9)
            << "round " << round << " query " << sx << "," << sy << " -> " << gx << "," << gy;
        const std::vector<PathPoint> path = cells_to_points(grid, reference_path_cells(search, gx, gy));
        if (expected < 0) {
          EXPECT_TRUE(path.empty());
          continue;
        }
        EXPECT_EQ(path_problem(grid, path, {sx, sy}, {gx, gy}, PathShape::EveryCell, rule), "");
        EXPECT_NEAR(path_length(path), got, 1e-9);
      }
    }
  }
}

// Without corner cutting a diagonal step needs both side cells free: the
// toolkit rule's cases again, where the answers differ.
TEST(ReferenceSearch, OptimalLengthsWithoutCornerCuttingOnSmallGrids) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    int32_t sx, sy, gx, gy;
    double length;
  };
  // Straight steps replace the cut corners: round the middle wall the way is (0,0), (1,0), (2,0),
  // (2,1), so 4 instead of 2 * kS2, and the bent corridor costs its 4 columns plus 3 rows, 7.
  const Case cases[] = {
      {"open diagonal", {"...", "...", "..."}, 0, 0, 2, 2, 2 * kS2},
      {"one wall corner: round it", {".#", ".."}, 0, 0, 1, 1, 2},
      {"one wall corner, other side", {"..", "#."}, 0, 0, 1, 1, 2},
      {"two walls touching at a corner", {".#.", "#..", "..."}, 0, 0, 1, 1, -1},
      {"way round a wall", {"...", ".#.", "..."}, 0, 1, 2, 1, 4},
      {"corridor with a bend: every turn straight", {".####", "..###", "#...#", "###.."}, 0, 0, 4, 3, 7},
      {"start is goal", {"."}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Grid grid = ascii_grid(c.rows);
    ReferenceSearch search;
    reference_init(search, grid, StepRule::NoCornerCut);
    EXPECT_NEAR(reference_distance(search, c.sx, c.sy, c.gx, c.gy), c.length, 1e-9);
    if (c.length < 0) continue;
    const std::vector<PathPoint> path = cells_to_points(grid, reference_path_cells(search, c.gx, c.gy));
    EXPECT_EQ(
        path_problem(grid, path, {c.sx, c.sy}, {c.gx, c.gy}, PathShape::EveryCell, StepRule::NoCornerCut),
        "");
  }
}

TEST(ReferenceSearch, StaysCorrectWhenTheGenerationStampWraps) {
  const Grid grid = ascii_grid({"....", ".##.", "....", "...."});
  ReferenceSearch search;
  reference_init(search, grid);
  // Puts the 16-bit stamp at 65533, close to its top, so that the 18 queries below can carry it
  // past 65535.
  search.generation = UINT16_MAX - 2;
  for (int i = 0; i < 6; ++i) {
    // Alternate queries so that stale stamps from the last one would matter.
    EXPECT_NEAR(reference_distance(search, 0, 1, 3, 1), 1 + 2 * kS2, 1e-9) << "query " << i;
    EXPECT_NEAR(reference_distance(search, 1, 0, 1, 3), 1 + 2 * kS2, 1e-9) << "query " << i;
    EXPECT_EQ(reference_distance(search, 0, 0, 1, 1), -1) << "query " << i;
  }
}
