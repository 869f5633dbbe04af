// The grid API's thread contract: many threads query one grid at once,
// each with its own search memory, while no edit runs (the first queries
// after each edit race to bring the derived maps up to date); different
// grids on different threads are independent, edits included. Every
// answer equals a single-thread run on a grid of the same cells; the
// fields, closest-cell and nearest-goal calls run beside the searches. Small
// enough to run in seconds under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

constexpr int kThreads = 4;

struct Query {
  corvath_method method;
  corvath_point a, b;
};

struct Result {
  gridtest::Found found;
  int32_t same = -1;
  uint64_t fill = 0;
  gridtest::Found closest;  // the shortest-path query with the closest flag
  double field_cost = 0;    // a field from a, read at b
  size_t reached = 0;       // and the cells it settled within a budget
  corvath_status nearest = CORVATH_OK;
  size_t nearest_goal = 0;
  bool operator==(const Result&) const = default;
};

Result run(corvath_search* search, const corvath_grid* grid, const Query& q) {
  Result r;
  // Any-angle paths list no cells; their real points come with the length.
  r.found = gridtest::find(search, grid, q.method, q.a, q.b,
                           q.method == CORVATH_METHOD_ANY_ANGLE ? 0u : CORVATH_QUERY_CELLS);
  if (corvath_same_region(grid, q.a.x, q.a.y, q.b.x, q.b.y, &r.same) != CORVATH_OK) r.same = -2;
  if (q.method == CORVATH_METHOD_ASTAR &&
      corvath_region_fill(search, grid, q.b.x, q.b.y, nullptr, 0, &r.fill) != CORVATH_OK)
    r.fill = ~uint64_t{0};
  // The calls beyond one start and one goal on the same grid.
  r.closest = gridtest::find(search, grid, CORVATH_METHOD_SHORTEST, q.a, {q.b.x, 0}, CORVATH_QUERY_CLOSEST);
  corvath_field_query fq = corvath_field_query_init();
  fq.sources = &q.a;
  fq.source_count = 1;
  fq.budget = 40;
  const corvath_point* cells = nullptr;
  if (corvath_distance_field(search, grid, &fq, nullptr, 0) != CORVATH_OK ||
      corvath_field_cost(search, q.b.x, q.b.y, &r.field_cost) != CORVATH_OK ||
      corvath_field_reached(search, &cells, &r.reached) != CORVATH_OK)
    r.reached = ~size_t{0};
  const corvath_point goals[] = {q.b, {q.a.y % 100, q.b.x % 100}, {0, 0}};
  corvath_nearest_query nq = corvath_nearest_query_init();
  nq.starts = &q.a;
  nq.start_count = 1;
  nq.goals = goals;
  nq.goal_count = 3;
  r.nearest = corvath_find_nearest(search, grid, &nq, &r.nearest_goal, nullptr);
  return r;
}

// Threads wait here until all have started, so that their first queries meet.
void wait_for_all(std::atomic<int>& arrived) {
  arrived.fetch_add(1);
  while (arrived.load() < kThreads) std::this_thread::yield();
}

TEST(GridApiThreads, ManyThreadsQueryOneGridAfterEachEdit) {
  const uint32_t seed = testsupport::test_seed(1806);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CORVATH_TEST_SEED)");
  std::mt19937 rng(seed);
  Cells cells = gridtest::room_cells(130, 100, 13, 0.7, 0.03, rng);
  gridtest::GridPtr shared = gridtest::new_grid(cells.width, cells.height);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // The edit, with nothing else running: a whole grid, single cells, a rectangle.
    if (round == 0) {
      gridtest::write_cells(shared.get(), cells);
    } else if (round == 1) {
      for (int i = 0; i < 30; ++i) {
        const int32_t x = testsupport::pick(rng, 0, cells.width - 1),
                      y = testsupport::pick(rng, 0, cells.height - 1);
        const bool wall = testsupport::chance(rng, 0.4);
        ASSERT_EQ(corvath_grid_set_wall(shared.get(), x, y, wall), CORVATH_OK);
        cells.set(x, y, wall);
      }
    } else {
      ASSERT_EQ(corvath_grid_fill_rect(shared.get(), 20, 10, 40, 30, 1), CORVATH_OK);
      for (int32_t y = 10; y < 40; ++y)
        for (int32_t x = 20; x < 60; ++x) cells.set(x, y, true);
    }
    std::vector<Query> queries;
    for (int i = 0; i < 24; ++i)
      queries.push_back({i % 4 == 3   ? CORVATH_METHOD_ANY_ANGLE
                         : i % 3 == 2 ? CORVATH_METHOD_ASTAR
                                      : CORVATH_METHOD_JUMP_POINT,
                         gridtest::random_free(cells, rng), gridtest::random_free(cells, rng)});
    // The single-thread answers, on a grid of its own with the same cells.
    std::vector<Result> want;
    {
      gridtest::GridPtr alone = gridtest::grid_of(cells);
      gridtest::SearchPtr search = gridtest::new_search();
      for (const Query& q : queries) want.push_back(run(search.get(), alone.get(), q));
    }
    std::atomic<int> arrived{0};
    std::vector<std::vector<Result>> got(kThreads, std::vector<Result>(queries.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        gridtest::SearchPtr search = gridtest::new_search();
        wait_for_all(arrived);
        // Each thread starts somewhere else in the list.
        for (size_t i = 0; i < queries.size(); ++i) {
          const size_t k = (i + static_cast<size_t>(t) * 5) % queries.size();
          got[t][k] = run(search.get(), shared.get(), queries[k]);
        }
      });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
      for (size_t i = 0; i < queries.size(); ++i)
        EXPECT_TRUE(got[t][i] == want[i])
            << "thread " << t << ", query " << i << " " << queries[i].a << " -> " << queries[i].b;
  }
}

// One thread's own grid: made from a seed, edited and queried in turn.
std::vector<Result> own_grid_session(uint32_t seed) {
  std::mt19937 rng(seed);
  Cells cells = gridtest::random_cells(60 + static_cast<int32_t>(seed % 5) * 7, 50, 0.3, rng);
  gridtest::GridPtr grid = gridtest::grid_of(cells);
  gridtest::SearchPtr search = gridtest::new_search();
  std::vector<Result> results;
  for (int step = 0; step < 40; ++step) {
    const corvath_point a = gridtest::random_free(cells, rng), b = gridtest::random_free(cells, rng);
    results.push_back(run(search.get(), grid.get(),
                          {step % 4 == 3 ? CORVATH_METHOD_ASTAR : CORVATH_METHOD_JUMP_POINT, a, b}));
    const int32_t x = testsupport::pick(rng, 0, cells.width - 1),
                  y = testsupport::pick(rng, 0, cells.height - 1);
    const bool wall = testsupport::chance(rng, 0.5);
    corvath_grid_set_wall(grid.get(), x, y, wall);
    cells.set(x, y, wall);
    if (step % 10 == 9) {
      // A copy replaces the grid now and then.
      corvath_grid* copy = nullptr;
      if (corvath_grid_copy(grid.get(), &copy) == CORVATH_OK) grid.reset(copy);
      corvath_grid_fill_rect(grid.get(), 0, step % 50, cells.width, 1, 0);
      for (int32_t i = 0; i < cells.width; ++i) cells.set(i, step % 50, false);
    }
  }
  return results;
}

TEST(GridApiThreads, DifferentGridsOnDifferentThreadsAreIndependent) {
  const uint32_t seed = testsupport::test_seed(1808);
  std::vector<std::vector<Result>> want;
  for (int t = 0; t < kThreads; ++t) want.push_back(own_grid_session(seed + t));
  std::atomic<int> arrived{0};
  std::vector<std::vector<Result>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      wait_for_all(arrived);
      got[t] = own_grid_session(seed + t);
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(got[t].size(), want[t].size());
    for (size_t i = 0; i < want[t].size(); ++i)
      EXPECT_TRUE(got[t][i] == want[t][i]) << "thread " << t << ", step " << i;
  }
}

}  // namespace
