// A long mixed run on a 256 area: wall edits, both searches, fills and now
// and then a CreateArea of another size. After every search the pools hold
// what they held before it (the node table's cache apart), every path is
// valid, the answers agree with the reference reachability at regular
// checks, and at the end everything the libraries took is given back.
//
// CORVATH_SOAK_OPERATIONS overrides the count (100000).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "test_support/memory_levels.h"
#include "test_support/grid_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

constexpr int32_t kSide = 256;

struct Soak {
  std::mt19937 rng;
  GridView mirror;  // what the walls must be, kept without IsWall
  PathContext* context = nullptr;
  PathList list;
  uint64_t edits = 0, jps = 0, astar = 0, fills = 0, areas = 0, found = 0, checked = 0;
};

void fresh_area(Soak& s, int32_t side, double density) {
  CreateArea(side);
  s.mirror = testsupport::empty_view(side, side);
  std::bernoulli_distribution wall(density);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
      if (border || wall(s.rng)) {
        AddWall(x, y);
        s.mirror.walls[s.mirror.index(x, y)] = 1;
      }
    }
  s.context = A_NewPath();
  ASSERT_NE(s.context, nullptr);
}

Cell interior_cell(Soak& s) {
  std::uniform_int_distribution<int32_t> at(1, s.mirror.width - 2);
  return Cell{at(s.rng), at(s.rng)};
}

// A goal near the start mostly (a search the size of a game query), now
// and then anywhere.
Cell goal_for(Soak& s, Cell start) {
  if (std::uniform_int_distribution<int>(0, 7)(s.rng) == 0) return interior_cell(s);
  std::uniform_int_distribution<int32_t> d(-24, 24);
  auto clamp = [&](int32_t v) { return std::max(1, std::min(s.mirror.width - 2, v)); };
  return Cell{clamp(start.x + d(s.rng)), clamp(start.y + d(s.rng))};
}

void search(Soak& s, bool jps) {
  const Cell start = interior_cell(s), goal = goal_for(s, start);
  hardening::settle_derived_maps();
  const hardening::Levels before = hardening::current_levels();
  PathList_Insert(&s.list, -3, -3);
  const int32_t r = jps ? JPS_Fast(start.x, start.y, goal.x, goal.y, &s.list)
                        : A_pathfind(s.context, start.x, start.y, goal.x, goal.y, &s.list);
  const std::string leak = hardening::compare_levels(
      before, hardening::current_levels(), jps ? hardening::Compare::Exact : hardening::Compare::KeptMemory);
  ASSERT_EQ(leak, "") << (jps ? "JPS_Fast" : "A_pathfind");
  (jps ? s.jps : s.astar) += 1;
  s.found += r;
  if (r) {
    const auto path = testsupport::points_of(&s.list);
    const std::string e = jps ? testsupport::validate_waypoint_path(s.mirror, path, start, goal)
                              : testsupport::validate_cell_path(s.mirror, path, start, goal);
    ASSERT_EQ(e, "") << (jps ? "JPS_Fast" : "A_pathfind") << " (" << start.x << ", " << start.y << ") -> ("
                     << goal.x << ", " << goal.y << ")";
  } else {
    ASSERT_EQ(PathList_Size(&s.list), 0);
  }
  // The reference is a whole-area search; ask it now and then.
  if ((s.jps + s.astar) % 64 == 0 && !s.mirror.wall(start.x, start.y) && !s.mirror.wall(goal.x, goal.y)) {
    ++s.checked;
    ASSERT_EQ(r, testsupport::reachable(s.mirror, start, goal) ? 1 : 0)
        << (jps ? "JPS_Fast" : "A_pathfind") << " (" << start.x << ", " << start.y << ") -> (" << goal.x
        << ", " << goal.y << ")";
  }
}

void fill(Soak& s) {
  const Cell start = interior_cell(s), target = interior_cell(s);
  const hardening::Levels before = hardening::current_levels();
  const int32_t met = HPA_ScanLineFill(start.x, start.y, target.x, target.y);
  ASSERT_TRUE(met == 0 || met == 1);
  ASSERT_EQ(hardening::compare_levels(before, hardening::current_levels(), hardening::Compare::Exact), "")
      << "HPA_ScanLineFill";
  ++s.fills;
}

void edit(Soak& s) {
  const Cell c = interior_cell(s);
  const bool add = std::bernoulli_distribution(0.45)(s.rng);
  if (add)
    AddWall(c.x, c.y);
  else
    DeleteWall(c.x, c.y);
  s.mirror.walls[s.mirror.index(c.x, c.y)] = add;
  ++s.edits;
}

uint64_t operation_count() {
  const char* v = std::getenv("CORVATH_SOAK_OPERATIONS");
  return v ? std::strtoull(v, nullptr, 10) : 100000;
}

TEST(Soak, MixedOperationsKeepMemoryAndPathsSound) {
  Soak s;
  s.rng.seed(testsupport::test_seed(2026));
  PathList_Init(&s.list);
  const auto began = std::chrono::steady_clock::now();
  const size_t dropped_before = dropped_context_count();
  fresh_area(s, kSide, 0.25);
  const uint64_t operations = operation_count();
  std::uniform_int_distribution<int> pick(0, 999);
  for (uint64_t i = 0; i < operations; ++i) {
    const int op = pick(s.rng);
    if (op < 700) {
      edit(s);
    } else if (op < 800) {
      ASSERT_NO_FATAL_FAILURE(search(s, true));
    } else if (op < 900) {
      ASSERT_NO_FATAL_FAILURE(search(s, false));
    } else if (op < 995) {
      ASSERT_NO_FATAL_FAILURE(fill(s));
    } else {
      // Another size for a moment, one search there, then back.
      static constexpr int32_t kSizes[] = {8, 16, 64, 128, 512};
      const int32_t side = kSizes[std::uniform_int_distribution<int>(0, 4)(s.rng)];
      ASSERT_NO_FATAL_FAILURE(fresh_area(s, side, 0.2));
      ASSERT_NO_FATAL_FAILURE(search(s, s.areas % 2 == 0));
      ASSERT_NO_FATAL_FAILURE(fresh_area(s, kSide, std::uniform_real_distribution<double>(0.1, 0.35)(s.rng)));
      s.areas += 2;
    }
    if (i % 20000 == 0) {
      const GridView now = testsupport::snapshot_area(s.mirror.width);
      ASSERT_EQ(now.walls, s.mirror.walls) << "the wall maps drifted from the edits made";
    }
  }
  PathList_Free(&s.list);

  // Everything back: the contexts go with the next area (but for their
  // small records, one for each area made), the cache on request.
  CreateArea(8);
  node_table_drop_cache();
  const hardening::Levels end = hardening::current_levels();
  EXPECT_EQ(end.heaps.live_blocks, 0u);
  EXPECT_EQ(end.heap_indexes.live_blocks, 0u);
  EXPECT_EQ(end.lists.live_blocks, 0u);
  EXPECT_EQ(dropped_context_count(), dropped_before + 1 + s.areas);
  EXPECT_EQ(end.tables.live_tables, 0u);
  EXPECT_EQ(pool_stats(node_table_pool()).live_blocks, 0u);
  EXPECT_EQ(end.bitmaps.live_blocks, 2u);

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "soak: %llu operations soaked (%llu wall edits, %llu JPS_Fast, %llu A_pathfind, %llu fills, %llu "
      "areas), "
      "%llu paths, %llu checked against the reference, %.1f s\n",
      static_cast<unsigned long long>(operations), static_cast<unsigned long long>(s.edits),
      static_cast<unsigned long long>(s.jps), static_cast<unsigned long long>(s.astar),
      static_cast<unsigned long long>(s.fills), static_cast<unsigned long long>(s.areas),
      static_cast<unsigned long long>(s.found), static_cast<unsigned long long>(s.checked), seconds);
}

}  // namespace
