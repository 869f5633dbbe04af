// Searches on several threads at once after the walls changed: the labels
// are brought up to date exactly once, and every thread gets the answers
// that the walls alone give. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pathfinding/process_grid.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace {

struct Query {
  int32_t sx, sy, gx, gy;
  int32_t jps, astar, fill;  // the answers from the walls alone
};

TEST(RegionThreads, OneUpdateWhateverTheThreads) {
  std::mt19937 rng(testsupport::test_seed(77));
  testsupport::build_rooms(128, 16, 0.3, 0.05, rng);
  constexpr int32_t kThreads = 6;
  std::vector<PathContext*> contexts;
  for (int32_t t = 0; t < kThreads; ++t) contexts.push_back(A_NewPath());

  for (int32_t round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    // Walls added (a rebuild) or deleted (joined in place).
    for (int32_t i = 0; i < 20; ++i) {
      const int32_t x = testsupport::pick(rng, 1, 126), y = testsupport::pick(rng, 1, 126);
      if (round % 2)
        DeleteWall(x, y);
      else
        AddWall(x, y);
    }
    const testsupport::GridView g = testsupport::snapshot_area(128);
    region_labels_set_mode(g_grid, RegionLabelMode::Off);
    std::vector<Query> queries;
    PathList list;
    PathList_Init(&list);
    for (int32_t q = 0; q < 24; ++q) {
      const auto [sx, sy] = testsupport::random_free_cell(g, rng);
      const auto [gx, gy] = testsupport::random_free_cell(g, rng);
      Query query{sx, sy, gx, gy, 0, 0, 0};
      query.jps = JPS_Fast(sx, sy, gx, gy, &list);
      query.astar = A_pathfind(contexts[0], sx, sy, gx, gy, &list);
      query.fill = HPA_ScanLineFill(sx, sy, gx, gy - 1);
      queries.push_back(query);
    }
    PathList_Free(&list);

    region_labels_set_mode(g_grid, RegionLabelMode::Eager);
    const RegionLabelStats before = region_labels_stats(g_grid);
    std::atomic<int32_t> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        PathList mine;
        PathList_Init(&mine);
        for (size_t i = 0; i < queries.size(); ++i) {
          const Query& q = queries[(i + static_cast<size_t>(t) * 5) % queries.size()];
          switch ((i + static_cast<size_t>(t)) % 3) {
            case 0: wrong += JPS_Fast(q.sx, q.sy, q.gx, q.gy, &mine) != q.jps; break;
            case 1:
              wrong += A_pathfind(contexts[static_cast<size_t>(t)], q.sx, q.sy, q.gx, q.gy, &mine) != q.astar;
              break;
            default: wrong += HPA_ScanLineFill(q.sx, q.sy, q.gx, q.gy - 1) != q.fill; break;
          }
        }
        PathList_Free(&mine);
      });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    const RegionLabelStats after = region_labels_stats(g_grid);
    EXPECT_EQ(after.builds + after.joins, before.builds + before.joins + 1);
  }
  region_labels_set_mode(g_grid, RegionLabelMode::Lazy);
}

}  // namespace
