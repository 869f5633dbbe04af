// Many shortest-path queries on one grid at once, each thread with its own
// search memory, under both rules: every thread gets the lengths computed
// beforehand by the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "grid/corvath_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

// A random walled grid is built twice, as the library's grid and as a reference view, and the
// expected lengths are worked out on the view before any thread starts. Four threads then share
// the grid and the problem list, and report mismatches through one atomic counter. The main thread
// reads that counter and frees the grid only after joining them all.
struct Problem {
  int32_t sx, sy, gx, gy;
  corvath_move_rule rule;
  double length;  // -1: no path
};

TEST(ShortestThreads, QueriesOnOneGridAtOnceGiveTheReferenceLengths) {
  const uint32_t seed = testsupport::test_seed(77);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSide = 48;
  corvath_grid* grid = nullptr;
  ASSERT_EQ(corvath_grid_create(kSide, kSide, &grid), CORVATH_OK);
  // The view is one cell wider on each side, and that border stays wall: grid cell (0, 0) is view
  // cell (1, 1), and (47, 47) is (48, 48).
  testsupport::GridView view = testsupport::empty_view(kSide + 2, kSide + 2);
  std::fill(view.walls.begin(), view.walls.end(), uint8_t{1});
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      // One draw goes to both copies, so they cannot disagree about a wall.
      const bool wall = testsupport::chance(rng, 0.3);
      corvath_grid_set_wall(grid, x, y, wall);
      view.walls[view.index(x + 1, y + 1)] = wall;
    }
  std::vector<Problem> problems;
  for (int i = 0; i < 80; ++i) {
    // Ends are drawn without looking at the walls, so either may lie in one.
    Problem p{testsupport::pick(rng, 0, kSide - 1),
              testsupport::pick(rng, 0, kSide - 1),
              testsupport::pick(rng, 0, kSide - 1),
              testsupport::pick(rng, 0, kSide - 1),
              i % 2 ? CORVATH_RULE_NO_CORNER_CUT : CORVATH_RULE_PASS_CORNER,
              0};
    p.length = testsupport::reference_shortest(
        view, {p.sx + 1, p.sy + 1}, {p.gx + 1, p.gy + 1},
        p.rule == CORVATH_RULE_NO_CORNER_CUT ? MoveRule::kNoCornerCut : MoveRule::kToolkit);
    problems.push_back(p);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      corvath_search* search = nullptr;
      if (corvath_search_create(&search) != CORVATH_OK) {
        ++wrong;
        return;
      }
      for (int round = 0; round < 3; ++round)
        for (size_t i = static_cast<size_t>(t); i < problems.size() + static_cast<size_t>(t); ++i) {
          // Thread t starts at problem t and wraps round: thread 3 takes 3 to 79, then 0 to 2, so
          // each round covers all 80 in a staggered order.
          const Problem& p = problems[i % problems.size()];
          corvath_query q = corvath_query_init();
          q.method = CORVATH_METHOD_SHORTEST;
          q.rule = p.rule;
          q.start_x = p.sx;
          q.start_y = p.sy;
          q.goal_x = p.gx;
          q.goal_y = p.gy;
          const corvath_status status = corvath_find_path(search, grid, &q);
          double length = -1;
          corvath_path_length(search, &length);
          // Where no path is expected, only the status counts.
          const bool ok = p.length < 0 ? status == CORVATH_NO_PATH
                                       : status == CORVATH_OK && std::abs(length - p.length) < 1e-9;
          if (!ok) ++wrong;
        }
      corvath_search_free(search);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  corvath_grid_free(grid);
}

}  // namespace
