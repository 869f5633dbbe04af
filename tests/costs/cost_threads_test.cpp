// Many searches on one grid with costs at once, while the first queries
// build its landmark distances in steps: every answer matches the
// reference computed beforehand.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "tests/costs/cost_reference.h"

namespace {

// Fills one 48 by 40 grid with random costs and walls, prices 160 random queries on a plain model
// in the main thread, then has four threads put those queries to the shared grid, each with a
// search of its own. The pairs are only read once the threads run, and wrong answers meet in one
// atomic counter, checked after the joins.
TEST(CostThreads, QueriesAgreeWhileLandmarksAreBuilt) {
  const uint32_t seed = costtest::seed_or(2804);
  std::mt19937 rng(seed);
  const int32_t w = 48, h = 40;
  auto grid = costtest::new_grid(w, h);
  costtest::Model m(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      // Costs run from 1.0 to 8.9 in steps of 0.1: a draw of 79 gives 1 + 7.9.
      m.costs[at] = 1.0f + static_cast<float>(rng() % 80) / 10.0f;
      m.walls[at] = rng() % 5 == 0;
    }
  ASSERT_EQ(corvath_grid_set_costs(grid.get(), m.costs.data(), w), CORVATH_OK);
  ASSERT_EQ(corvath_grid_set_cells(grid.get(), m.walls.data(), w), CORVATH_OK);
  struct Pair {
    corvath_point s, g;
    int32_t rule, cost_rule;
    double expected;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < 160; ++i) {
    Pair p{{static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h)},
           {static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h)},
           static_cast<int32_t>(rng() % 4),
           static_cast<int32_t>(rng() % 2),
           0};
    p.expected = costtest::reference_cost(m, p.rule, p.cost_rule, p.s, p.g);
    pairs.push_back(p);
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      costtest::SearchPtr search = costtest::new_search();
      for (size_t k = 0; k < pairs.size(); ++k) {
        // Each thread starts 37 pairs after the one before and wraps round, so different queries
        // overlap in time while each thread still asks all 160. Thread 3 starts at pair 111 and
        // reaches pair 0 at k = 49.
        const Pair& p = pairs[(k + static_cast<size_t>(t) * 37) % pairs.size()];
        corvath_query q = corvath_query_init();
        q.start_x = p.s.x;
        q.start_y = p.s.y;
        q.goal_x = p.g.x;
        q.goal_y = p.g.y;
        q.method = CORVATH_METHOD_SHORTEST;
        q.rule = static_cast<corvath_move_rule>(p.rule);
        q.cost_rule = static_cast<corvath_cost_rule>(p.cost_rule);
        const corvath_status status = corvath_find_path(search.get(), grid.get(), &q);
        double cost = 0;
        corvath_path_cost(search.get(), &cost);
        const bool right = std::isinf(p.expected) ? status == CORVATH_NO_PATH
                                                  : status == CORVATH_OK && costtest::near(cost, p.expected);
        if (!right) wrong.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0) << "seed " << seed;
}

}  // namespace
