// JPS_Fast on several threads at once right after wall edits: the first
// searches race to bring the walks' event maps up to date, which must
// happen once and without a data race (the test command runs this under
// ThreadSanitizer), and every thread must get the single-threaded,
// cell-by-cell answers.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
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

std::vector<jpstest::Outcome> answers(const std::vector<Query>& queries) {
  std::vector<jpstest::Outcome> out;
  for (const Query& q : queries) out.push_back(jpstest::run_jps(q.sx, q.sy, q.gx, q.gy));
  return out;
}

TEST(JpsThreads, SearchesRightAfterEditsAgreeOnEveryThread) {
  std::mt19937 rng(testsupport::test_seed(77));
  constexpr int32_t kSide = 192;
  constexpr int kThreads = 4;
  for (int area = 0; area < 3; ++area) {
    if (area == 1)
      testsupport::build_maze(kSide, 2, 0.1, rng);
    else
      testsupport::build_rooms(kSide, 12, 0.7, 0.05, rng);
    for (int round = 0; round < 4; ++round) {
      // Edits first (the maps are now behind), then the expected answers
      // with the walks stepping cell by cell, which never touch the maps.
      for (int i = 0; i < 1 + round * 30; ++i) {
        const int32_t x = testsupport::pick(rng, 1, kSide - 2), y = testsupport::pick(rng, 1, kSide - 2);
        if (rng() % 2)
          AddWall(x, y);
        else
          DeleteWall(x, y);
      }
      const testsupport::GridView g = testsupport::snapshot_area(kSide);
      std::vector<Query> queries;
      for (int q = 0; q < 24; ++q) {
        auto [sx, sy] = testsupport::random_free_cell(g, rng);
        auto [gx, gy] = testsupport::random_free_cell(g, rng);
        queries.push_back({sx, sy, gx, gy});
      }
      jump_search_choose_walk(JumpSearchWalk::CellByCell);
      const std::vector<jpstest::Outcome> want = answers(queries);
      jump_search_choose_walk(JumpSearchWalk::Leaping);  // the maps even where leaps gain little

      std::atomic<int> ready{0};
      std::vector<std::vector<jpstest::Outcome>> got(kThreads);
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          ready.fetch_add(1);
          // Yield while waiting: under valgrind, which runs one thread at a
          // time, a bare spin holds the only slot for its whole time slice.
          while (ready.load() < kThreads) std::this_thread::yield();
          got[t] = answers(queries);
        });
      for (std::thread& t : threads) t.join();
      for (int t = 0; t < kThreads; ++t)
        for (size_t q = 0; q < queries.size(); ++q) {
          const bool same =
              got[t][q].result == want[q].result && jpstest::same_path(got[t][q].path, want[q].path);
          ASSERT_TRUE(same) << "area " << area << " round " << round << " thread " << t << " query " << q
                            << ": " << jpstest::path_text(got[t][q].path) << "\n  cell by cell "
                            << jpstest::path_text(want[q].path);
        }
    }
  }
  jump_search_choose_walk(JumpSearchWalk::Automatic);
}

}  // namespace
