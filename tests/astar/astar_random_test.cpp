// A* against the reachability reference on seeded random grids, and the
// search contexts: reuse, several at once, and their end at CreateArea.
#include <gtest/gtest.h>

#include "heap/heap_internal.h"
#include "tests/astar/astar_run.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/process_grid.h"

namespace {

using astar_test::Cell;
using astar_test::format_path;
using astar_test::Outcome;
using astar_test::path_cost;
using astar_test::search;
using testsupport::GridView;

Cell random_free_cell(const GridView& g, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> coord(1, g.width - 2);
  for (;;) {
    Cell c{coord(rng), coord(rng)};
    if (!g.wall(c.x, c.y)) return c;
  }
}

std::string where(uint32_t seed, int32_t round, int32_t size, Cell s, Cell g) {
  return "seed " + std::to_string(seed) + " round " + std::to_string(round) + " size " +
         std::to_string(size) + " from (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") to (" +
         std::to_string(g.x) + ", " + std::to_string(g.y) + ")";
}

// Sizes 16 to 256, weighted toward the small ones so that thousands of grids
// stay quick under the sanitizers.
int32_t random_size(std::mt19937& rng) {
  const int32_t sizes[] = {16, 16, 24, 32, 32, 40, 48, 64, 64, 96, 128, 256};
  return sizes[std::uniform_int_distribution<size_t>(0, std::size(sizes) - 1)(rng)];
}

TEST(AstarDifferential, FindsAPathExactlyWhenOneExists) {
  const uint32_t seed = testsupport::test_seed(4107);
  std::mt19937 rng(seed);
  const double densities[] = {0.0, 0.1, 0.25, 0.35, 0.45};
  int32_t found = 0, unreachable = 0;
  for (int32_t round = 0; round < 2500; ++round) {
    const int32_t size = random_size(rng);
    testsupport::build_random(size, densities[round % 5], rng);
    GridView view = testsupport::snapshot_area(size);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    for (int32_t q = 0; q < 2; ++q) {
      Cell start = random_free_cell(view, rng);
      Cell goal = random_free_cell(view, rng);
      const std::string at = where(seed, round, size, start, goal);
      Outcome o = search(context, start, goal);
      const bool exists = testsupport::reachable(view, start, goal);
      ASSERT_EQ(o.found, exists ? 1 : 0) << at;
      if (!exists) {
        ASSERT_TRUE(o.path.empty()) << at;
        ++unreachable;
        continue;
      }
      ++found;
      ASSERT_EQ(testsupport::validate_cell_path(view, o.path, start, goal), "") << at << "\n"
                                                                                << format_path(o.path);
      // G only falls along Parent, by at least each step's cost.
      ASSERT_GE(o.goal_g, path_cost(o.path)) << at;
    }
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(unreachable, 300);
}

// Goals that are walls and starts that are walls are part of the contract
// too: a wall goal is never reached, a wall start is left like any cell.
TEST(AstarDifferential, WallStartsAndWallGoals) {
  const uint32_t seed = testsupport::test_seed(977);
  std::mt19937 rng(seed);
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t size = 8 * std::uniform_int_distribution<int32_t>(2, 6)(rng);
    testsupport::build_random(size, 0.3, rng);
    GridView view = testsupport::snapshot_area(size);
    PathContext* context = A_NewPath();
    std::uniform_int_distribution<int32_t> coord(0, size - 1);
    for (int32_t q = 0; q < 4; ++q) {
      Cell start{coord(rng), coord(rng)};
      Cell goal{coord(rng), coord(rng)};
      const std::string at = where(seed, round, size, start, goal);
      Outcome o = search(context, start, goal);
      ASSERT_EQ(o.found, testsupport::reachable(view, start, goal) ? 1 : 0) << at;
      if (o.found) {
        ASSERT_EQ(testsupport::validate_cell_path(view, o.path, start, goal), "") << at;
      } else {
        ASSERT_TRUE(o.path.empty()) << at;
      }
    }
  }
}

struct Query {
  Cell start;
  Cell goal;
};

// Toggles a handful of interior cells, never the start or goal cells used.
void edit_walls(int32_t size, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> coord(1, size - 2);
  for (int32_t i = 0; i < 12; ++i) {
    int32_t x = coord(rng), y = coord(rng);
    if (IsWall(x, y))
      DeleteWall(x, y);
    else
      AddWall(x, y);
  }
}

TEST(AstarContexts, ReusedContextMatchesAFreshOne) {
  const uint32_t seed = testsupport::test_seed(31337);
  std::mt19937 rng(seed);
  const int32_t size = 64;
  testsupport::build_random(size, 0.3, rng);
  PathContext* reused = A_NewPath();
  ASSERT_NE(reused, nullptr);
  std::uniform_int_distribution<int32_t> coord(1, size - 2);
  for (int32_t round = 0; round < 300; ++round) {
    if (round % 3 == 0) edit_walls(size, rng);
    Cell start{coord(rng), coord(rng)};
    Cell goal{coord(rng), coord(rng)};
    const std::string at = where(seed, round, size, start, goal);
    Outcome again = search(reused, start, goal);
    // Half of the fresh contexts get table memory never used before.
    if (round % 2) node_table_drop_cache();
    PathContext* fresh = A_NewPath();
    ASSERT_NE(fresh, nullptr);
    Outcome first = search(fresh, start, goal);
    ASSERT_EQ(again, first) << at << "\n" << format_path(again.path) << "\n" << format_path(first.path);
    // Two searches in a row with nothing changed agree as well.
    ASSERT_EQ(search(reused, start, goal), first) << at;
  }
}

TEST(AstarContexts, InterleavedContextsDoNotDisturbEachOther) {
  const uint32_t seed = testsupport::test_seed(2718);
  std::mt19937 rng(seed);
  const int32_t size = 48;
  testsupport::build_random(size, 0.25, rng);
  GridView view = testsupport::snapshot_area(size);
  std::vector<Query> queries;
  for (int32_t i = 0; i < 60; ++i)
    queries.push_back({random_free_cell(view, rng), random_free_cell(view, rng)});

  PathContext* single = A_NewPath();
  std::vector<Outcome> expected;
  for (const Query& q : queries) expected.push_back(search(single, q.start, q.goal));

  PathContext* contexts[] = {A_NewPath(), A_NewPath(), A_NewPath()};
  for (PathContext* c : contexts) ASSERT_NE(c, nullptr);
  EXPECT_NE(contexts[0], contexts[1]);
  EXPECT_NE(contexts[1], contexts[2]);
  for (size_t i = 0; i < queries.size(); ++i)
    ASSERT_EQ(search(contexts[i % 3], queries[i].start, queries[i].goal), expected[i]) << "query " << i;
  ASSERT_EQ(search(single, queries[0].start, queries[0].goal), expected[0]);
}

TEST(AstarContexts, CreateAreaDropsTheContextsAndNewOnesWork) {
  CreateArea(32);
  PathContext* a = A_NewPath();
  PathContext* b = A_NewPath();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(g_grid.contexts_head, a);
  EXPECT_EQ(g_grid.contexts_tail, b);
  EXPECT_EQ(a->next, b);
  Outcome before = search(a, {1, 1}, {30, 30});
  ASSERT_EQ(before.found, 1);

  CreateArea(32);
  EXPECT_EQ(g_grid.contexts_head, nullptr);
  PathContext* c = A_NewPath();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(search(c, {1, 1}, {30, 30}), before);

  // A different size: the new context's table covers the new area.
  CreateArea(128);
  PathContext* d = A_NewPath();
  ASSERT_NE(d, nullptr);
  Outcome far = search(d, {1, 1}, {126, 126});
  ASSERT_EQ(far.found, 1);
  EXPECT_EQ(far.path.size(), 126u);
}

// A caller that keeps a context across CreateArea gets "no path" with its
// list emptied, from then on, and the context's table and heap are given
// back at once; only its small record stays, so the address never names
// a newer context.
TEST(AstarContexts, AContextKeptAcrossCreateAreaFindsNothing) {
  CreateArea(1024);
  PathContext* old_context = A_NewPath();
  ASSERT_NE(old_context, nullptr);
  ASSERT_EQ(search(old_context, {1, 1}, {1000, 1000}).found, 1);
  const size_t tables = node_table_memory().live_tables;
  const size_t heaps = pool_stats(heap_pool()).live_blocks;

  CreateArea(64);
  EXPECT_EQ(node_table_memory().live_tables, tables - 1);
  EXPECT_EQ(pool_stats(heap_pool()).live_blocks, heaps - 1);
  PathContext* fresh = A_NewPath();
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old_context);

  astar_test::ScopedList l;
  ASSERT_TRUE(PathList_Insert(&l.list, 3, 4));
  const Outcome stale = search(old_context, {1, 1}, {40, 40}, &l.list);
  EXPECT_EQ(stale.found, 0);
  EXPECT_TRUE(stale.path.empty());
  EXPECT_EQ(search(old_context, {1, 1}, {1, 1}).found, 0);
  EXPECT_EQ(search(fresh, {1, 1}, {40, 40}).found, 1);

  // Still dropped after further areas, and still harmless.
  CreateArea(1024);
  EXPECT_EQ(search(old_context, {1, 1}, {1000, 1000}).found, 0);
  EXPECT_EQ(search(fresh, {1, 1}, {1000, 1000}).found, 0);
}

}  // namespace
