// Several threads query one grid while its corner graph is built (or
// patched) in steps by whichever query holds its lock, then read the
// finished graph, after each kind of edit; every length equals that of a single thread on a grid
// whose queries never use the graph. Small enough for ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "grid/grid_handle.h"
#include "pathfinding/engine/any_angle/corner_graph.h"
#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

constexpr int kThreads = 4;

struct Pair {
  corvath_point a, b;
  bool centres;
};

// The length, or -1 without a path (any other status: -2).
double length_of(corvath_search* search, const corvath_grid* grid, const Pair& p) {
  corvath_query q =
      gridtest::query(CORVATH_METHOD_ANY_ANGLE, p.a, p.b, p.centres ? CORVATH_QUERY_CENTRES : 0u);
  const corvath_status status = corvath_find_path(search, grid, &q);
  if (status == CORVATH_NO_PATH) return -1;
  if (status != CORVATH_OK) return -2;
  double length = 0;
  corvath_path_length(search, &length);
  return length;
}

TEST(AnyAngleThreads, QueriesShareAGraphBuiltInStepsAcrossEdits) {
  const uint32_t seed = testsupport::test_seed(3001);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CORVATH_TEST_SEED)");
  std::mt19937 rng(seed);
  Cells cells = gridtest::room_cells(64, 48, 9, 0.7, 0.03, rng);
  gridtest::GridPtr shared = gridtest::grid_of(cells);
  uint64_t steps_seen = 0, builds_seen = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    if (round == 1) {
      for (int i = 0; i < 20; ++i) {
        const int32_t x = testsupport::pick(rng, 0, cells.width - 1),
                      y = testsupport::pick(rng, 0, cells.height - 1);
        ASSERT_EQ(corvath_grid_set_wall(shared.get(), x, y, !cells.wall(x, y)), CORVATH_OK);
        cells.set(x, y, !cells.wall(x, y));
      }
    } else if (round == 2) {
      ASSERT_EQ(corvath_grid_fill_rect(shared.get(), 20, 12, 25, 15, 0), CORVATH_OK);
      for (int32_t y = 12; y < 27; ++y)
        for (int32_t x = 20; x < 45; ++x) cells.set(x, y, false);
    }
    std::vector<Pair> pairs;
    for (int i = 0; i < 60; ++i)
      pairs.push_back({gridtest::random_free(cells, rng), gridtest::random_free(cells, rng), i % 2 == 1});
    std::vector<double> want;
    {
      gridtest::GridPtr alone = gridtest::grid_of(cells);
      corner_graph_set_off(alone->grid, true);
      gridtest::SearchPtr search = gridtest::new_search();
      for (const Pair& p : pairs) want.push_back(length_of(search.get(), alone.get(), p));
    }
    std::atomic<int> arrived{0};
    std::vector<std::vector<double>> got(kThreads, std::vector<double>(pairs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        gridtest::SearchPtr search = gridtest::new_search();
        arrived.fetch_add(1);
        while (arrived.load() < kThreads) std::this_thread::yield();
        // Each thread goes through the pairs twice, starting somewhere else.
        for (size_t i = 0; i < 2 * pairs.size(); ++i) {
          const size_t k = (i + static_cast<size_t>(t) * 7) % pairs.size();
          got[t][k] = length_of(search.get(), shared.get(), pairs[k]);
        }
      });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
      for (size_t i = 0; i < pairs.size(); ++i)
        EXPECT_NEAR(got[t][i], want[i], 1e-9 * std::max(1.0, want[i]))
            << "thread " << t << ", pair " << i << " " << pairs[i].a << " -> " << pairs[i].b;
    const CornerGraphStats s = corner_graph_stats(shared->grid);
    EXPECT_GT(s.steps, steps_seen) << "no query took a build step";
    // About 30 steps build it, fewer patch it after single-cell edits: the
    // later queries read the finished graph.
    EXPECT_GT(s.builds + s.patches, builds_seen) << "the graph was not finished within the round's queries";
    if (round == 1) {
      EXPECT_GT(s.patches, 0u) << "single-cell edits are patched in";
    }
    steps_seen = s.steps;
    builds_seen = s.builds + s.patches;
  }
}

}  // namespace
