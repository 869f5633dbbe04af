// Many threads racing on the first shortest-path queries after each edit,
// when the walks' event maps are brought up to date: every thread gets the
// reference length, and the maps end up matching their definition.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/engine/shortest/shortest_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

// The main thread edits the grid and works out the reference lengths with no searcher running,
// then four threads start together, so their first searches all meet the maps left stale by the
// edit. Once they are joined, the stored maps are compared cell by cell with freshly computed
// ones.
TEST(ShortestEventsThreads, FirstQueriesAfterEachEditRaceToTheSameMaps) {
  const uint32_t seed = testsupport::test_seed(313);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSize = 96;
  Grid grid;
  ASSERT_TRUE(grid_build(grid, kSize, kSize));
  for (int32_t y = 1; y < kSize - 1; ++y)
    for (int32_t x = 1; x < kSize - 1; ++x) grid_put_cell(grid, x, y, testsupport::chance(rng, 0.08));
  grid_note_bulk_edit(grid);
  constexpr int kThreads = 4;
  for (int edit = 0; edit < 12; ++edit) {
    // A single edit (patched), or a burst (rebuilt).
    for (int i = 0; i < (edit % 4 == 3 ? 80 : 1); ++i) {
      const int32_t x = testsupport::pick(rng, 1, kSize - 2), y = testsupport::pick(rng, 1, kSize - 2);
      if (wall_at(grid, x, y))
        grid_delete_wall(grid, x, y);
      else
        grid_add_wall(grid, x, y);
    }
    // This copy is taken after the edits and before the threads start, so the reference and the
    // searches see the same walls.
    testsupport::GridView view = testsupport::empty_view(kSize, kSize);
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x)
        view.walls[view.index(x, y)] = static_cast<uint8_t>(wall_at(grid, x, y));
    std::vector<ShortestQuery> queries;
    std::vector<double> lengths;
    for (int i = 0; i < 16; ++i) {
      const MoveRule rule = i % 2 ? MoveRule::kNoCornerCut : MoveRule::kToolkit;
      queries.push_back({testsupport::pick(rng, 1, kSize - 2), testsupport::pick(rng, 1, kSize - 2),
                         testsupport::pick(rng, 1, kSize - 2), testsupport::pick(rng, 1, kSize - 2), rule,
                         false});
      const ShortestQuery& q = queries.back();
      lengths.push_back(
          testsupport::reference_shortest(view, {q.start_x, q.start_y}, {q.goal_x, q.goal_y}, rule));
    }
    std::atomic<int> wrong{0}, ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        // The grid is shared, but each thread searches with its own memory. The guard on the next
        // line is declared after it, so it is destroyed first, while the memory it refers to still
        // exists.
        ShortestMemory memory;
        const testsupport::FreedAtEnd freed{memory};
        ++ready;
        // Yielding, so that a tool that runs one thread at a time (valgrind)
        // gets to the threads not started yet.
        while (ready.load() < kThreads) std::this_thread::yield();
        for (size_t i = 0; i < queries.size(); ++i) {
          // Thread t starts at query 5t, so the first queries are 0, 5, 10 and 15: two of each
          // rule, which makes both rules' maps contested. Later indexes wrap, so every thread
          // still asks all 16.
          const size_t k = (i + static_cast<size_t>(t) * 5) % queries.size();
          const ShortestStatus s = shortest_path_on_grid(grid, memory, queries[k]);
          // A negative reference length means that no path exists.
          const bool ok = lengths[k] < 0
                              ? s == ShortestStatus::kNoPath
                              : s == ShortestStatus::kFound && std::abs(memory.length - lengths[k]) < 1e-9;
          if (!ok) ++wrong;
        }
      });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0) << "after edit " << edit;
    // The join above has to come first, as it ensures no search is still updating the maps.
    for (const MoveRule rule : {MoveRule::kToolkit, MoveRule::kNoCornerCut})
      for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
          ASSERT_EQ(shortest_events_stored(grid, rule, x, y), shortest_events_of_cell(grid, rule, x, y))
              << "after edit " << edit << " cell (" << x << ", " << y << ")";
  }
  PathContext* dropped = nullptr;
  size_t count = 0;
  grid_destroy(grid, &dropped, &count);
}

}  // namespace
