// JPS_Fast when the caller's list cannot grow. The list takes its memory
// from malloc, so this program puts its own malloc in front of the C
// library's, with a switch that fails a chosen call. Sanitizer builds own
// malloc themselves; there the test is skipped.
#include <gtest/gtest.h>

#include <cstddef>
#include <random>

#include "heap/heap_internal.h"
#include "tests/jump/jps_test_support.h"
#include "node_table/node_table_internal.h"
#include "test_support/grid_builders.h"

#if defined(__SANITIZE_ADDRESS__)
#define LIST_FAULTS_AVAILABLE 0
#else
#define LIST_FAULTS_AVAILABLE 1

extern "C" void* __libc_malloc(size_t);

namespace {
// Calls of malloc still to pass before one fails; 0 = off.
long g_malloc_fail_countdown = 0;
}  // namespace

extern "C" void* malloc(size_t bytes) {
  if (g_malloc_fail_countdown > 0 && --g_malloc_fail_countdown == 0) return nullptr;
  return __libc_malloc(bytes);
}
#endif

namespace {

TEST(JpsListFailure, ListThatCannotGrowEndsTheSearchCleanly) {
#if !LIST_FAULTS_AVAILABLE
  GTEST_SKIP() << "malloc belongs to the sanitizer in this build";
#else
  std::mt19937 rng(11);
  testsupport::build_maze(128, 1, 0.02, rng);
  // A long way through the maze: more waypoints than a list's first block.
  PathList list;
  PathList_Init(&list);
  ASSERT_EQ(JPS_Fast(1, 1, 125, 125, &list), 1);
  const auto baseline = testsupport::points_of(&list);
  ASSERT_GT(baseline.size(), 64u);
  PathList_Free(&list);

  for (long nth : {1, 2}) {
    SCOPED_TRACE("malloc call " + std::to_string(nth));
    PathList_Init(&list);
    const PoolStats heap_before = pool_stats(heap_pool());
    g_malloc_fail_countdown = nth;
    const int32_t r = JPS_Fast(1, 1, 125, 125, &list);
    const bool fired = g_malloc_fail_countdown == 0;
    g_malloc_fail_countdown = 0;
    ASSERT_TRUE(fired);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(PathList_Size(&list), 0);
    EXPECT_EQ(pool_stats(heap_pool()).live_blocks, heap_before.live_blocks);
    EXPECT_EQ(node_table_memory().live_tables, 0u);
    // The same list serves the next search.
    ASSERT_EQ(JPS_Fast(1, 1, 125, 125, &list), 1);
    EXPECT_TRUE(jpstest::same_path(testsupport::points_of(&list), baseline));
    PathList_Free(&list);
  }
#endif
}

}  // namespace
