// A* on unsafe input and when memory runs out: starts and goals off the map
// or on its border, deleted border walls, missing area, context or list,
// and a failed request in each pool a search draws on.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/astar/astar_run.h"
#include "heap/heap_internal.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/process_grid.h"
#include "test_support/border_backdoor.h"

namespace {

using astar_test::Cell;
using astar_test::format_path;
using astar_test::Outcome;
using astar_test::ScopedList;
using astar_test::search;
using testsupport::GridView;

// The context gives what a fresh one gives on a query across the area.
void expect_context_usable(PathContext* context, int32_t size) {
  const Cell start{1, 1}, goal{size - 2, size - 2};
  PathContext* fresh = A_NewPath();
  ASSERT_NE(fresh, nullptr);
  Outcome want = search(fresh, start, goal);
  EXPECT_EQ(search(context, start, goal), want);
}

TEST(AstarUnsafeInput, EveryBorderCellAsStart) {
  const int32_t size = 16;
  std::mt19937 rng(testsupport::test_seed(55));
  testsupport::build_random(size, 0.2, rng);
  GridView view = testsupport::snapshot_area(size);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  for (int32_t i = 0; i < size; ++i) {
    for (Cell start : {Cell{i, 0}, Cell{0, i}, Cell{size - 1, i}, Cell{i, size - 1}}) {
      for (Cell goal : {Cell{1, 1}, Cell{size - 2, size - 2}, Cell{1, size / 2}, start}) {
        SCOPED_TRACE(::testing::Message() << "start (" << start.x << ", " << start.y << ") goal (" << goal.x
                                          << ", " << goal.y << ")");
        Outcome o = search(context, start, goal);
        ASSERT_EQ(o.found, testsupport::reachable(view, start, goal) ? 1 : 0);
        if (o.found) {
          EXPECT_EQ(testsupport::validate_cell_path(view, o.path, start, goal), "");
        }
      }
    }
  }
  expect_context_usable(context, size);
}

struct OffMapQuery {
  const char* name;
  Cell start;
  Cell goal;
};

const OffMapQuery kOffMap[] = {
    {"start left of the area", {-1, 5}, {5, 5}},         {"start above the area", {5, -1}, {5, 5}},
    {"start right of the area", {16, 5}, {5, 5}},        {"start below the area", {5, 16}, {5, 5}},
    {"start far negative", {INT_MIN, INT_MIN}, {5, 5}},  {"start far positive", {INT_MAX, INT_MAX}, {5, 5}},
    {"start off the map equals goal", {-3, 7}, {-3, 7}}, {"goal left of the area", {5, 5}, {-1, 5}},
    {"goal far positive", {5, 5}, {INT_MAX, INT_MAX}},   {"goal far negative", {5, 5}, {INT_MIN, 0}},
    {"goal mixed", {1, 1}, {INT_MAX, INT_MIN}},
};

TEST(AstarUnsafeInput, StartsAndGoalsOffTheMapGiveZero) {
  CreateArea(16);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  ScopedList l;
  for (const OffMapQuery& q : kOffMap) {
    SCOPED_TRACE(q.name);
    PathList_Insert(&l.list, 4, 4);
    EXPECT_EQ(A_pathfind(context, q.start.x, q.start.y, q.goal.x, q.goal.y, &l.list), 0);
    EXPECT_EQ(PathList_Size(&l.list), 0);
  }
  expect_context_usable(context, 16);
}

// Cells outside the area are walls even when the border is gone.
TEST(AstarUnsafeInput, OpenedBorder) {
  const int32_t size = 16;
  CreateArea(size);
  for (int32_t i = 0; i < size; ++i) {
    testsupport::open_border_cell(0, i);
    testsupport::open_border_cell(i, size - 1);
  }
  GridView view = testsupport::snapshot_area(size);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const OffMapQuery queries[] = {
      {"into the opened column", {1, 5}, {0, 5}},    {"along the opened column", {0, 1}, {0, 14}},
      {"from the opened corner", {0, 15}, {8, 8}},   {"along the opened bottom row", {0, 15}, {14, 15}},
      {"beyond the opened column", {0, 5}, {-1, 5}}, {"beyond the opened row", {3, 15}, {3, 16}},
  };
  for (const OffMapQuery& q : queries) {
    SCOPED_TRACE(q.name);
    Outcome o = search(context, q.start, q.goal);
    ASSERT_EQ(o.found, testsupport::reachable(view, q.start, q.goal) ? 1 : 0);
    if (o.found) {
      EXPECT_EQ(testsupport::validate_cell_path(view, o.path, q.start, q.goal), "") << format_path(o.path);
    } else {
      EXPECT_TRUE(o.path.empty());
    }
  }
}

TEST(AstarUnsafeInput, MissingContextListOrArea) {
  CreateArea(16);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  ScopedList l;
  PathList_Insert(&l.list, 1, 1);
  EXPECT_EQ(A_pathfind(nullptr, 1, 1, 5, 5, &l.list), 0);
  EXPECT_EQ(PathList_Size(&l.list), 0);
  EXPECT_EQ(A_pathfind(context, 1, 1, 5, 5, nullptr), 0);
  expect_context_usable(context, 16);

  CreateArea(20);  // not a multiple of 8: no area afterwards
  EXPECT_EQ(A_NewPath(), nullptr);
  PathList_Insert(&l.list, 1, 1);
  EXPECT_EQ(A_pathfind(nullptr, 1, 1, 1, 1, &l.list), 0);
  EXPECT_EQ(PathList_Size(&l.list), 0);
  CreateArea(16);
  context = A_NewPath();
  ASSERT_NE(context, nullptr);
  expect_context_usable(context, 16);
}

size_t heap_blocks() { return pool_stats(heap_pool()).live_blocks; }

TEST(AstarAllocationFailure, NewPathReleasesWhatItMade) {
  CreateArea(32);
  MemoryPool* pools[] = {&list_pool(), &heap_pool(), &node_table_pool()};
  for (MemoryPool* pool : pools) {
    node_table_drop_cache();  // so that Hash_New asks its pool
    PathContext* tail = g_grid.contexts_tail;
    const size_t lists = pool_stats(list_pool()).live_blocks;
    const size_t heaps = heap_blocks();
    const size_t tables = node_table_memory().live_tables;
    pool_fail_nth(*pool, 1);
    PathContext* context = A_NewPath();
    pool_fail_nth(*pool, 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(g_grid.contexts_tail, tail);
    EXPECT_EQ(pool_stats(list_pool()).live_blocks, lists);
    EXPECT_EQ(heap_blocks(), heaps);
    EXPECT_EQ(node_table_memory().live_tables, tables);
  }
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(g_grid.contexts_tail, context);
  expect_context_usable(context, 32);
}

// Fails the n-th request of `pool` during one search, for n = 1, 2, ...,
// after `prepare` has set the context up so that the search must ask,
// until a search runs without a failure. Every search either gives the
// undisturbed answer or 0 with an empty list, holds on to no memory, and
// leaves the context giving the undisturbed answer next time.
template <typename Prepare>
void sweep_failures(MemoryPool& pool, const char* pool_name, Prepare prepare) {
  SCOPED_TRACE(pool_name);
  const int32_t size = 64;
  std::mt19937 rng(testsupport::test_seed(99));
  const Cell start{1, 1}, goal{size - 2, size - 2};
  do {
    testsupport::build_random(size, 0.3, rng);
    DeleteWall(start.x, start.y);
    DeleteWall(goal.x, goal.y);
  } while (!testsupport::reachable(testsupport::snapshot_area(size), start, goal));
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const Outcome want = search(context, start, goal);
  ASSERT_EQ(want.found, 1);
  const size_t heaps = heap_blocks();
  const size_t tables = node_table_memory().live_tables;
  ScopedList l;
  int32_t failed_searches = 0;
  for (uint64_t n = 1;; ++n) {
    ASSERT_LT(n, 100000u);
    PathList_Insert(&l.list, 7, 7);
    prepare(context);
    pool_fail_nth(pool, n);
    Outcome o = search(context, start, goal, &l.list);
    const bool fired = pool.fail_at == 0;
    pool_fail_nth(pool, 0);
    if (!fired) {
      EXPECT_EQ(o, want);
      break;
    }
    // A failure while renewing the table at the end does not spoil the
    // answer already found; any earlier one ends the search with 0.
    if (o.found) {
      EXPECT_EQ(o, want) << "request " << n;
    } else {
      EXPECT_TRUE(o.path.empty()) << "request " << n;
      ++failed_searches;
    }
    EXPECT_EQ(heap_blocks(), heaps) << "request " << n;
    EXPECT_LE(node_table_memory().live_tables, tables) << "request " << n;
    ASSERT_EQ(search(context, start, goal), want) << "request " << n;
    EXPECT_EQ(node_table_memory().live_tables, tables) << "request " << n;
  }
  EXPECT_GT(failed_searches, 0);
}

TEST(AstarAllocationFailure, HeapCannotGrow) {
  // Heap blocks keep no room across Heap_Clear that would spare a request.
  sweep_failures(heap_pool(), "heap pool", [](PathContext*) {});
}

TEST(AstarAllocationFailure, NodeTableCannotGrow) {
  // A renewed table reuses the memory of the last one; only a table made
  // from nothing has to ask its pool for pages and records.
  sweep_failures(node_table_pool(), "node table pool", [](PathContext* context) {
    Hash_Free(context->NodeTable);
    node_table_drop_cache();
    context->NodeTable = Hash_New(g_grid.width / 10, 15, g_grid.width);
  });
}

// The table renewed at the end of a search normally reuses the memory just
// freed, so its failure is staged: a context left without a table makes
// one at the next search, or answers 0 while memory stays short.
TEST(AstarAllocationFailure, MissingTableIsMadeByTheNextSearch) {
  CreateArea(32);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const Outcome want = search(context, {1, 1}, {30, 30});
  ASSERT_EQ(want.found, 1);

  Hash_Free(context->NodeTable);
  context->NodeTable = nullptr;
  node_table_drop_cache();
  ScopedList l;
  PathList_Insert(&l.list, 2, 2);
  pool_fail_nth(node_table_pool(), 1);
  EXPECT_EQ(search(context, {1, 1}, {30, 30}, &l.list).found, 0);
  pool_fail_nth(node_table_pool(), 0);
  EXPECT_EQ(PathList_Size(&l.list), 0);
  EXPECT_EQ(context->NodeTable, nullptr);
  EXPECT_EQ(search(context, {1, 1}, {30, 30}), want);
  EXPECT_NE(context->NodeTable, nullptr);
  EXPECT_EQ(node_table_memory().live_tables, 1u);
}

// Likewise a context whose heap went missing gets a new one.
TEST(AstarAllocationFailure, MissingHeapIsMadeByTheNextSearch) {
  CreateArea(32);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const Outcome want = search(context, {1, 1}, {30, 30});
  Heap_Free(context->NodeHeap);
  context->NodeHeap = nullptr;
  pool_fail_nth(heap_pool(), 1);
  EXPECT_EQ(search(context, {1, 1}, {30, 30}).found, 0);
  pool_fail_nth(heap_pool(), 0);
  EXPECT_EQ(search(context, {1, 1}, {30, 30}), want);
  EXPECT_NE(context->NodeHeap, nullptr);
}

// The caller's list grows with malloc, outside every pool switch, so its
// failure is staged in a child process whose data limit is set just above
// what it holds: the table and heap memory of a first search are kept for
// the second, and only the list has to grow.
#if !defined(__SANITIZE_ADDRESS__)
size_t data_bytes_in_use() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  size_t kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmData:", 7) == 0) kb = std::strtoul(line + 7, nullptr, 10);
  std::fclose(f);
  return kb * 1024;
}

// A serpentine: every other row walled but for a gap at alternate ends.
void build_serpentine(int32_t size) {
  CreateArea(size);
  for (int32_t y = 2; y < size - 2; y += 2) {
    const int32_t gap = (y / 2) % 2 ? size - 2 : 1;
    for (int32_t x = 1; x < size - 1; ++x)
      if (x != gap) AddWall(x, y);
  }
}

int child_search_with_short_memory() {
  const int32_t size = 512;
  build_serpentine(size);
  PathContext* context = A_NewPath();
  const Cell start{1, 1}, goal{1, size - 3};
  ScopedList warm;
  if (A_pathfind(context, start.x, start.y, goal.x, goal.y, &warm.list) != 1) return 10;
  const int32_t points = PathList_Size(&warm.list);
  const int32_t expanded = astar_last_search_stats().expanded;
  if (points < 100000) return 11;
  PathList_Free(&warm.list);

  rlimit old_limit{};
  getrlimit(RLIMIT_DATA, &old_limit);
  // Room for a list of a few tens of thousands of points, not for this one.
  rlimit low = old_limit;
  low.rlim_cur = data_bytes_in_use() + (256u << 10);
  if (setrlimit(RLIMIT_DATA, &low) != 0) return 12;
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, 5, 5);
  const int32_t found = A_pathfind(context, start.x, start.y, goal.x, goal.y, &list);
  const int32_t left = PathList_Size(&list);
  const int32_t expanded_short = astar_last_search_stats().expanded;
  setrlimit(RLIMIT_DATA, &old_limit);
  if (found != 0) return 13;
  if (left != 0) return 14;
  if (expanded_short != expanded) return 15;  // it failed in the list, not before
  if (A_pathfind(context, start.x, start.y, goal.x, goal.y, &list) != 1) return 16;
  if (PathList_Size(&list) != points) return 17;
  PathList_Free(&list);
  return 0;
}

TEST(AstarAllocationFailure, PathListCannotGrow) {
  EXPECT_EXIT(std::exit(child_search_with_short_memory()), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
