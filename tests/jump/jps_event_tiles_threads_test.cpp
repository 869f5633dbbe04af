// JPS_Fast on several threads at once right after a load: the threads'
// walks race to build the same tiles of the event maps, each exactly once
// and without a data race (the test command runs this under
// ThreadSanitizer), and every thread gets the cell-by-cell answers.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

struct Query {
  int32_t sx, sy, gx, gy;
};

TEST(JpsEventTilesThreads, FirstSearchesAfterALoadBuildEachTileOnce) {
  std::mt19937 rng(testsupport::test_seed(78));
  constexpr int32_t kSide = 320;  // 25 tiles
  constexpr int kThreads = 4;
  for (int area = 0; area < 3; ++area) {
    testsupport::build_rooms(kSide, 10 + 8 * area, 0.8, 0.03, rng);
    const testsupport::GridView g = testsupport::snapshot_area(kSide);
    std::vector<Query> queries;
    for (int q = 0; q < 16; ++q) {
      auto [sx, sy] = testsupport::random_free_cell(g, rng);
      auto [gx, gy] = testsupport::random_free_cell(g, rng);
      queries.push_back({sx, sy, gx, gy});
    }
    jump_search_choose_walk(JumpSearchWalk::CellByCell);
    std::vector<jpstest::Outcome> want;
    for (const Query& q : queries) want.push_back(jpstest::run_jps(q.sx, q.sy, q.gx, q.gy));
    jump_search_choose_walk(JumpSearchWalk::Leaping);

    // Each thread its own order of the queries, so that they reach
    // different tiles first.
    std::atomic<int> ready{0};
    std::vector<std::vector<jpstest::Outcome>> got(kThreads, std::vector<jpstest::Outcome>(queries.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        for (size_t i = 0; i < queries.size(); ++i) {
          const size_t q = (i + static_cast<size_t>(t) * 5) % queries.size();
          got[t][q] = jpstest::run_jps(queries[q].sx, queries[q].sy, queries[q].gx, queries[q].gy);
        }
      });
    for (std::thread& t : threads) t.join();
    jump_search_choose_walk(JumpSearchWalk::Automatic);
    for (int t = 0; t < kThreads; ++t)
      for (size_t q = 0; q < queries.size(); ++q)
        ASSERT_TRUE(got[t][q].result == want[q].result && jpstest::same_path(got[t][q].path, want[q].path))
            << "area " << area << " thread " << t << " query " << q << ": "
            << jpstest::path_text(got[t][q].path) << "\n  cell by cell " << jpstest::path_text(want[q].path);
  }
}

}  // namespace
