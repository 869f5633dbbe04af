// Searches on several threads at once after the walls changed: the labels
// are brought up to date exactly once, and every thread gets the answers
// that the walls alone give: through the exports on the process-wide
// square, and through the labels and the fill themselves on wide and tall
// records of the engine. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pathfinding/engine/regions/region_fill.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/regions/own_grid.h"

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
    // 20 walls added (a rebuild) or deleted (joined in place); cells that
    // would not change are passed over, so that every round has edits.
    for (int32_t changed = 0; changed < 20;) {
      const int32_t x = testsupport::pick(rng, 1, 126), y = testsupport::pick(rng, 1, 126);
      if ((IsWall(x, y) != 0) != (round % 2 == 1)) continue;
      if (round % 2)
        DeleteWall(x, y);
      else
        AddWall(x, y);
      ++changed;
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

// The same on records of the engine wider than tall and taller than wide:
// region_labels_apart, as the searches ask it, and the fill, each against
// the walls alone (breadth-first reachability, the fill without labels).
TEST(RegionThreads, OneUpdateOnWideAndTallRecords) {
  std::mt19937 rng(testsupport::test_seed(7240));
  for (const regionstest::Shape shape : {regionstest::Shape{240, 48}, regionstest::Shape{48, 240}}) {
    SCOPED_TRACE(::testing::Message() << shape.width << " x " << shape.height);
    regionstest::OwnGrid own(shape.width, shape.height);
    ASSERT_TRUE(own.built);
    Grid& grid = own.grid;
    regionstest::scatter_walls(grid, 0.35, rng);
    for (int32_t round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      for (int32_t changed = 0; changed < 20;) {
        const int32_t x = testsupport::pick(rng, 1, grid.width - 2),
                      y = testsupport::pick(rng, 1, grid.height - 2);
        if ((wall_bit(grid, x, y) != 0) != (round % 2 == 1)) continue;
        ++changed;
        if (round % 2)
          grid_delete_wall(grid, x, y);
        else
          grid_add_wall(grid, x, y);
      }
      const testsupport::GridView g = regionstest::view_of(grid);
      region_labels_set_mode(grid, RegionLabelMode::Off);
      struct PairQuery {
        int32_t sx, sy, gx, gy;
        bool apart;
        int32_t fill;
      };
      std::vector<PairQuery> queries;
      for (int32_t q = 0; q < 24; ++q) {
        const auto [sx, sy] = testsupport::random_free_cell(g, rng);
        const auto [gx, gy] = testsupport::random_free_cell(g, rng);
        queries.push_back({sx, sy, gx, gy, !testsupport::reachable(g, {sx, sy}, {gx, gy}),
                           scan_line_fill(grid, sx, sy, gx, gy - 1)});
      }

      region_labels_set_mode(grid, RegionLabelMode::Eager);
      const RegionLabelStats before = region_labels_stats(grid);
      std::atomic<int32_t> wrong{0};
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int32_t t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
          while (!go.load()) std::this_thread::yield();
          for (size_t i = 0; i < queries.size(); ++i) {
            const PairQuery& q = queries[(i + static_cast<size_t>(t) * 5) % queries.size()];
            if ((i + static_cast<size_t>(t)) % 2)
              wrong += region_labels_apart(grid, q.sx, q.sy, q.gx, q.gy) != q.apart;
            else
              wrong += scan_line_fill(grid, q.sx, q.sy, q.gx, q.gy - 1) != q.fill;
          }
        });
      go = true;
      for (auto& t : threads) t.join();
      EXPECT_EQ(wrong.load(), 0);
      const RegionLabelStats after = region_labels_stats(grid);
      EXPECT_EQ(after.builds + after.joins, before.builds + before.joins + 1);
    }
  }
}

}  // namespace
