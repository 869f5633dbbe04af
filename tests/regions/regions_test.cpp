// Region labels: the regions themselves against a breadth-first labelling,
// the three exports with the labels on and off under random wall edits,
// what the searches skip, the update rule, no memory, an opened border.
// The threaded test lives in regions_threads_test.cpp.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "test_support/memory_levels.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "test_support/border_backdoor.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

// Restores the default rule whatever a test leaves behind.
class Regions : public ::testing::Test {
 protected:
  void TearDown() override { region_labels_set_mode(g_grid, RegionLabelMode::Lazy); }
};

// 4-connected component of every free cell (-1 for walls), by BFS.
std::vector<int32_t> components(const GridView& g) {
  std::vector<int32_t> id(static_cast<size_t>(g.size) * g.size, -1);
  int32_t next = 0;
  for (int32_t y = 0; y < g.size; ++y)
    for (int32_t x = 0; x < g.size; ++x) {
      if (g.wall(x, y) || id[static_cast<size_t>(y) * g.size + x] >= 0) continue;
      std::deque<Cell> queue{{x, y}};
      id[static_cast<size_t>(y) * g.size + x] = next;
      while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        for (const Cell d : {Cell{-1, 0}, Cell{1, 0}, Cell{0, -1}, Cell{0, 1}}) {
          const Cell n{c.x + d.x, c.y + d.y};
          if (g.wall(n.x, n.y) || id[static_cast<size_t>(n.y) * g.size + n.x] >= 0) continue;
          id[static_cast<size_t>(n.y) * g.size + n.x] = next;
          queue.push_back(n);
        }
      }
      ++next;
    }
  return id;
}

// Grids of closed rooms, islands and mazes.
void build_kind(int32_t kind, int32_t size, std::mt19937& rng) {
  switch (kind % 4) {
    case 0: testsupport::build_rooms(size, 8, 0.35, 0.05, rng); break;
    case 1: testsupport::build_blocks(size, size / 2, 6, rng); break;
    case 2: testsupport::build_maze(size, 1 + static_cast<int32_t>(rng() % 3), 0.05, rng); break;
    default: testsupport::build_scatter(size, 0.35, rng); break;
  }
}

// Random edits in the interior: `delete_share` of them delete a wall.
void random_edits(int32_t size, int32_t count, double delete_share, std::mt19937& rng) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = testsupport::pick(rng, 1, size - 2), y = testsupport::pick(rng, 1, size - 2);
    if (testsupport::chance(rng, delete_share))
      DeleteWall(x, y);
    else
      AddWall(x, y);
  }
}

// Every free cell pair on the grid agrees with the BFS labelling, checked
// through one representative per component and every cell against it.
std::string compare_with_bfs(int32_t size) {
  const GridView g = testsupport::snapshot_area(size);
  const std::vector<int32_t> id = components(g);
  if (!region_labels_current(g_grid, RegionQuery::Search)) return "labels not current";
  std::vector<Cell> first;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      const int32_t c = id[static_cast<size_t>(y) * size + x];
      if (c < 0) continue;
      if (c == static_cast<int32_t>(first.size())) first.push_back({x, y});
      const Cell r = first[static_cast<size_t>(c)];
      if (!region_labels_same(g_grid, x, y, r.x, r.y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") split from its region";
      // And apart from the previous component's representative.
      if (c > 0 && region_labels_same(g_grid, x, y, first[static_cast<size_t>(c) - 1].x,
                                      first[static_cast<size_t>(c) - 1].y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") joined to another region";
    }
  return "";
}

TEST_F(Regions, LabelsMatchBreadthFirstComponentsThroughEdits) {
  const uint32_t seed = testsupport::test_seed(14);
  std::mt19937 rng(seed);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  const int32_t sizes[] = {8, 16, 40, 64, 72, 136};
  const RegionLabelStats at_start = region_labels_stats(g_grid);
  for (int32_t round = 0; round < 24; ++round) {
    const int32_t size = sizes[round % 6];
    build_kind(round, size, rng);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " size " << size);
    ASSERT_EQ(compare_with_bfs(size), "");
    for (int32_t step = 0; step < 8; ++step) {
      // Runs of deletions only (joined in place), then mixed edits.
      random_edits(size, 1 + step * size / 8, step % 2 == 0 ? 1.0 : 0.5, rng);
      ASSERT_EQ(compare_with_bfs(size), "") << "step " << step;
    }
  }
  const RegionLabelStats at_end = region_labels_stats(g_grid);
  EXPECT_GT(at_end.joins, at_start.joins + 24) << "the deletions were not joined in place";
  EXPECT_GT(at_end.builds, at_start.builds + 24);
}

TEST_F(Regions, ManyDeletionsInOneRowFallBackToARebuild) {
  // A comb of one-cell pockets: every freed wall between two walls makes a
  // run of its own, more than a row keeps room for.
  CreateArea(64);
  for (int32_t x = 1; x < 63; ++x) AddWall(x, 5);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_EQ(compare_with_bfs(64), "");
  for (int32_t x = 2; x < 62; x += 2) DeleteWall(x, 5);
  EXPECT_EQ(compare_with_bfs(64), "");
}

struct Answers {
  int32_t jps = 0, astar = 0, fill = 0;
  std::vector<PathPoint> jps_path, astar_path;
};

Answers ask(PathContext* context, Cell s, Cell t) {
  Answers a;
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, 7, 7);  // a search must clear what was there
  a.jps = JPS_Fast(s.x, s.y, t.x, t.y, &list);
  a.jps_path = testsupport::points_of(&list);
  PathList_Insert(&list, 7, 7);
  a.astar = A_pathfind(context, s.x, s.y, t.x, t.y, &list);
  a.astar_path = testsupport::points_of(&list);
  PathList_Free(&list);
  a.fill = HPA_ScanLineFill(s.x, s.y, t.x, t.y - 1);
  return a;
}

std::string differs(const Answers& want, const Answers& got) {
  auto same = [](const std::vector<PathPoint>& a, const std::vector<PathPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
    return true;
  };
  std::string out;
  if (want.jps != got.jps || !same(want.jps_path, got.jps_path)) out += "JPS_Fast; ";
  if (want.astar != got.astar || !same(want.astar_path, got.astar_path)) out += "A_pathfind; ";
  if (want.fill != got.fill) out += "HPA_ScanLineFill; ";
  return out;
}

TEST_F(Regions, EveryResultAndListUnchangedUnderRandomEdits) {
  const uint32_t seed = testsupport::test_seed(1414);
  std::mt19937 rng(seed);
  const int32_t sizes[] = {16, 40, 64, 104};
  int32_t apart = 0, joined = 0;
  const RegionLabelStats at_start = region_labels_stats(g_grid);
  for (int32_t round = 0; round < 48; ++round) {
    const int32_t size = sizes[round % 4];
    build_kind(round, size, rng);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    for (int32_t q = 0; q < 24; ++q) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " query " << q);
      // Edits of one kind (joined in place, or answered from the labels as
      // built) and mixed ones.
      const double delete_share[] = {1.0, 0.0, 0.3, 0.8};
      if (q % 3 == 2) random_edits(size, 1 + static_cast<int32_t>(rng() % 6), delete_share[(q / 3) % 4], rng);
      // Starts and goals anywhere inside, walls and border cells included.
      const Cell s{testsupport::pick(rng, 0, size - 1), testsupport::pick(rng, 0, size - 1)};
      const Cell t{testsupport::pick(rng, 0, size - 1), testsupport::pick(rng, 0, size - 1)};
      region_labels_set_mode(g_grid, RegionLabelMode::Off);
      const Answers want = ask(context, s, t);
      for (const RegionLabelMode mode : {RegionLabelMode::Lazy, RegionLabelMode::Eager}) {
        region_labels_set_mode(g_grid, mode);
        // Lazy: no probe, which would count as a query.
        const bool used =
            mode == RegionLabelMode::Eager && region_labels_current(g_grid, RegionQuery::Search);
        ASSERT_EQ(differs(want, ask(context, s, t)), "")
            << "labels " << (mode == RegionLabelMode::Lazy ? "lazy" : "eager") << ", start (" << s.x << ", "
            << s.y << ") goal (" << t.x << ", " << t.y << ")";
        if (used && mode == RegionLabelMode::Eager && !IsWall(s.x, s.y) && !IsWall(t.x, t.y))
          (region_labels_same(g_grid, s.x, s.y, t.x, t.y) ? joined : apart) += 1;
      }
    }
  }
  EXPECT_GT(apart, 40);
  EXPECT_GT(joined, 40);
  EXPECT_GT(region_labels_stats(g_grid).joins, at_start.joins);
  EXPECT_GT(region_labels_stats(g_grid).apart_as_built, at_start.apart_as_built);
}

// Requests a call makes of the node table and heap pools.
uint64_t search_requests() {
  return pool_stats(heap_pool()).requests + pool_stats(heap_index_pool()).requests +
         pool_stats(node_table_pool()).requests;
}

TEST_F(Regions, SearchesAnswerApartCellsBeforeMakingATableOrHeap) {
  // Two closed halves.
  CreateArea(32);
  for (int32_t y = 1; y < 31; ++y) AddWall(16, y);
  AddWall(25, 25);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  struct Case {
    const char* name;
    Cell start, goal;
  };
  const Case cases[] = {
      {"free cells apart", {3, 3}, {28, 20}},
      {"A_pathfind to a wall goal", {3, 3}, {25, 25}},
  };
  PathList list;
  PathList_Init(&list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = search_requests();
    PathList_Insert(&list, 1, 1);
    EXPECT_EQ(A_pathfind(context, c.start.x, c.start.y, c.goal.x, c.goal.y, &list), 0);
    EXPECT_EQ(PathList_Size(&list), 0);
    if (!IsWall(c.goal.x, c.goal.y)) {
      PathList_Insert(&list, 1, 1);
      EXPECT_EQ(JPS_Fast(c.start.x, c.start.y, c.goal.x, c.goal.y, &list), 0);
      EXPECT_EQ(PathList_Size(&list), 0);
    }
    EXPECT_EQ(search_requests(), before);
  }
  // The context is still ready.
  EXPECT_EQ(A_pathfind(context, 3, 3, 10, 20, &list), 1);
  EXPECT_GT(PathList_Size(&list), 0);
  PathList_Free(&list);
}

TEST_F(Regions, UpdateRule) {
  CreateArea(64);
  for (int32_t y = 1; y < 63; y += 2) AddWall(20, y);
  PathList list;
  PathList_Init(&list);
  auto builds = [] { return region_labels_stats(g_grid).builds; };
  auto search = [&] { return JPS_Fast(1, 1, 2, 2, &list); };

  // The first query on new walls is left to the search; the second builds.
  uint64_t b = builds();
  search();
  EXPECT_EQ(builds(), b);
  search();
  EXPECT_EQ(builds(), b + 1);

  // The wall drag: an added wall, then a search, frame after frame.
  b = builds();
  for (int32_t x = 30; x < 40; ++x) {
    AddWall(x, 30);
    search();
  }
  EXPECT_EQ(builds(), b) << "a drag that adds walls rebuilt the labels";

  // Deletions are joined in place at the next query.
  search();
  b = builds();
  const uint64_t j = region_labels_stats(g_grid).joins;
  DeleteWall(35, 30);
  search();
  DeleteWall(20, 5);
  search();
  EXPECT_EQ(builds(), b);
  EXPECT_EQ(region_labels_stats(g_grid).joins, j + 2);

  // A fill rebuilds at once; so does the query after a search that found
  // nothing.
  AddWall(35, 30);
  b = builds();
  HPA_ScanLineFill(1, 1, 5, 5);
  EXPECT_EQ(builds(), b + 1);
  for (int32_t y = 1; y < 63; ++y) AddWall(32, y);  // two halves
  b = builds();
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(builds(), b);
  AddWall(50, 50);
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(builds(), b + 1);

  // Added walls only split regions: cells apart before are still apart,
  // with neither a rebuild nor a search.
  AddWall(51, 51);
  b = builds();
  const uint64_t requests = search_requests();
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(search_requests(), requests);
  EXPECT_EQ(builds(), b);
  PathList_Free(&list);
}

TEST_F(Regions, NoMemoryForTheLabelsLeavesEveryAnswerAndNoMessage) {
  std::mt19937 rng(testsupport::test_seed(5));
  testsupport::build_maze(64, 1, 0.0, rng);
  for (int32_t y = 1; y < 63; ++y) AddWall(40, y);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const Cell s{1, 1}, t{45, 3};
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  const Answers want = ask(context, s, t);
  ASSERT_EQ(want.jps, 0);

  // Count the build's requests on the bitmap pool, then fail each in turn.
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  const uint64_t first = pool_stats(bitmap_pool()).requests;
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  const uint64_t requests = pool_stats(bitmap_pool()).requests - first;
  ASSERT_GE(requests, 3u);
  for (uint64_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(::testing::Message() << "request " << k << " of " << requests);
    AddWall(50, 50);  // new walls: the labels must be built again
    DeleteWall(50, 50);
    AddWall(51, 51);
    const PoolStats before = pool_stats(bitmap_pool());
    const RegionLabelStats held = region_labels_stats(g_grid);
    pool_fail_nth(bitmap_pool(), k);
    ::testing::internal::CaptureStderr();
    const bool current = region_labels_current(g_grid, RegionQuery::Search);
    const Answers got = ask(context, s, t);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    pool_fail_nth(bitmap_pool(), 0);
    EXPECT_FALSE(current);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(differs(want, got), "");
    // What the labels held is given back, nothing else is lost.
    const PoolStats after = pool_stats(bitmap_pool());
    EXPECT_EQ(after.live_blocks, before.live_blocks - held.blocks);
    EXPECT_EQ(after.live_bytes, before.live_bytes - held.bytes);
    EXPECT_EQ(region_labels_stats(g_grid).blocks, 0u);
    // The next edit tries again.
    DeleteWall(51, 51);
    EXPECT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
    EXPECT_EQ(differs(want, ask(context, s, t)), "");
  }
  // CreateArea gives the labels' memory back. (It gives the walks' event
  // maps back too: released first, so that only the labels count here.)
  diagonal_events_release(g_grid);
  const PoolStats with_labels = pool_stats(bitmap_pool());
  const RegionLabelStats held = region_labels_stats(g_grid);
  ASSERT_GT(held.blocks, 0u);
  CreateArea(64);
  EXPECT_EQ(region_labels_stats(g_grid).blocks, 0u);
  EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, with_labels.live_blocks - held.blocks);
}

TEST_F(Regions, AnOpenedBorderTurnsTheLabelsOffUntilItIsWalledAgain) {
  CreateArea(16);
  for (int32_t y = 1; y < 15; ++y) AddWall(8, y);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  testsupport::open_border_cell(0, 4);
  testsupport::open_border_cell(8, 0);
  EXPECT_FALSE(region_labels_current(g_grid, RegionQuery::Search));
  PathContext* context = A_NewPath();
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  const Answers want = ask(context, {2, 4}, {12, 4});
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  EXPECT_EQ(differs(want, ask(context, {2, 4}, {12, 4})), "");
  AddWall(0, 4);
  AddWall(8, 0);
  EXPECT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  EXPECT_FALSE(region_labels_same(g_grid, 2, 4, 12, 4));
}

}  // namespace
