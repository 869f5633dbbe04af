// The diagonal walks' event maps: every map bit against its definition
// (cell-by-cell scans of a copy of the walls) after a build and after
// edits, and JPS_Fast with leaping walks against the cell-by-cell walks on
// both machine-code copies, with walls added and deleted between queries.
// Without memory for the maps, or with a border cell open, the walks step
// cell by cell and the answers stay the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory_pool/memory_pool.h"
#include "pathfinding/process_grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "test_support/border_backdoor.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/scan_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

using testsupport::GridView;

constexpr int kDirections[4][2] = {{+1, +1}, {-1, -1}, {+1, -1}, {-1, +1}};

bool map_bit(const DiagonalEvents& e, int sx, int sy, int32_t x, int32_t y) {
  const int m = event_map_index(sx, sy);
  const int32_t n = e.size;
  const int32_t line = m < 2 ? (x - y + n) % n : (x + y) % n;
  const uint64_t word = e.maps[(static_cast<int64_t>(m) * n + line) * e.words + (x >> 6)];
  return (word >> (x & 63)) & 1;
}

// A jump point from a free cell, with no goal anywhere.
bool reference_jump(const GridView& g, scanref::Frame frame, scanref::Way way, int32_t pos, int32_t line) {
  const int32_t r = scanref::scan(g, frame, scanref::Query{way, pos, line, -1, -1});
  return r != 0 && r != g.size;
}

// Written from the definition: a wall or a border cell, a jump point of
// either scan in the walk's directions, or a corner that ends the walk.
bool reference_event(const GridView& g, int sx, int sy, int32_t x, int32_t y) {
  if (x == 0 || y == 0 || x == g.size - 1 || y == g.size - 1 || g.wall(x, y)) return true;
  using scanref::Frame;
  using scanref::Way;
  const Way along_x = sx > 0 ? Way::Higher : Way::Lower, along_y = sy > 0 ? Way::Higher : Way::Lower;
  return reference_jump(g, Frame::Rows, along_x, x, y) || reference_jump(g, Frame::Columns, along_y, y, x) ||
         (g.wall(x + sx, y) && g.wall(x, y + sy));
}

// "" when every bit of every map is as defined.
std::string maps_against_definition() {
  DiagonalEvents e;
  if (!diagonal_events_current(g_grid, &e)) return "the maps cannot be had";
  const GridView g = testsupport::snapshot_area(g_grid.area_size);
  for (int32_t y = 0; y < g.size; ++y)
    for (int32_t x = 0; x < g.size; ++x)
      for (const auto& d : kDirections)
        if (map_bit(e, d[0], d[1], x, y) != reference_event(g, d[0], d[1], x, y))
          return "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") walk (" + std::to_string(d[0]) +
                 ", " + std::to_string(d[1]) + "): map " + std::to_string(map_bit(e, d[0], d[1], x, y));
  return "";
}

// Area number `index`: random walls, rooms or a maze, of a side that is a
// multiple of 64 or not.
int32_t build_area(int index, std::mt19937& rng, std::string& what) {
  static const int32_t sides[] = {8, 16, 24, 40, 64, 72, 128, 136};
  const int32_t side = sides[rng() % std::size(sides)];
  switch (index % 4) {
    case 0:
      testsupport::build_rooms(side, 4 + static_cast<int32_t>(rng() % 8), 0.7, 0.05, rng);
      what = "rooms";
      break;
    case 1:
      testsupport::build_maze(side, 1 + static_cast<int32_t>(rng() % 3), 0.1, rng);
      what = "maze";
      break;
    default: {
      const double d = index % 4 == 2 ? 0.1 : 0.35;
      testsupport::build_random(side, d, rng);
      what = "random " + std::to_string(d);
    }
  }
  return side;
}

// A few walls added or deleted, near each other (as a drag does), or all
// over the area; now and then enough of them for a full rebuild.
void edit_walls(int32_t side, std::mt19937& rng) {
  const int32_t edits = rng() % 8 == 0 ? 100 : 1 + static_cast<int32_t>(rng() % 4);
  int32_t x = testsupport::pick(rng, 1, side - 2), y = testsupport::pick(rng, 1, side - 2);
  for (int32_t i = 0; i < edits; ++i) {
    if (rng() % 2) {
      x = testsupport::pick(rng, 1, side - 2);
      y = testsupport::pick(rng, 1, side - 2);
    } else {
      x = std::clamp(x + testsupport::pick(rng, -1, 1), 1, side - 2);
      y = std::clamp(y + testsupport::pick(rng, -1, 1), 1, side - 2);
    }
    if (rng() % 2)
      AddWall(x, y);
    else
      DeleteWall(x, y);
  }
}

jpstest::Outcome run_with(JumpSearchIsa isa, JumpSearchWalk walk, int32_t sx, int32_t sy, int32_t gx,
                          int32_t gy) {
  jump_search_choose(isa);
  jump_search_choose_walk(walk);
  jpstest::Outcome out = jpstest::run_jps(sx, sy, gx, gy);
  jump_search_choose(JumpSearchIsa::Automatic);
  jump_search_choose_walk(JumpSearchWalk::Automatic);
  return out;
}

// "" when both copies give the cell-by-cell answer with leaping walks.
std::string leaping_against_cell_by_cell(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  const jpstest::Outcome want = run_with(JumpSearchIsa::Plain, JumpSearchWalk::CellByCell, sx, sy, gx, gy);
  for (JumpSearchIsa isa : {JumpSearchIsa::Plain, JumpSearchIsa::Bits}) {
    const jpstest::Outcome got = run_with(isa, JumpSearchWalk::Leaping, sx, sy, gx, gy);
    if (got.result != want.result || !jpstest::same_path(got.path, want.path))
      return std::string(isa == JumpSearchIsa::Plain ? "plain" : "bit-instruction") +
             " copy, leaping: " + std::to_string(got.result) + " " + jpstest::path_text(got.path) +
             "\n  cell by cell: " + std::to_string(want.result) + " " + jpstest::path_text(want.path);
  }
  return "";
}

TEST(JpsEventMaps, EveryBitMatchesItsDefinitionAfterBuildsAndEdits) {
  const uint32_t seed = testsupport::test_seed(1313);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (int a = 0; a < 120; ++a) {
    std::string what;
    const int32_t side = build_area(a, rng, what);
    SCOPED_TRACE("area " + std::to_string(a) + " (" + what + ", side " + std::to_string(side) + ")");
    ASSERT_EQ(maps_against_definition(), "") << "after the build";
    for (int round = 0; round < 6; ++round) {
      edit_walls(side, rng);
      ASSERT_EQ(maps_against_definition(), "") << "after edit round " << round;
    }
  }
}

TEST(JpsEventMaps, LeapingWalksGiveTheCellByCellAnswersWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(1314);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  int64_t found = 0, queries = 0;
  for (int a = 0; a < 400; ++a) {
    std::string what;
    const int32_t side = build_area(a, rng, what);
    for (int q = 0; q < 8; ++q) {
      if (q > 0) edit_walls(side, rng);
      const GridView g = testsupport::snapshot_area(side);
      auto [sx, sy] = testsupport::random_free_cell(g, rng);
      // Goals anywhere, walls included: a goal on a walk's line is an event.
      const int32_t gx = testsupport::pick(rng, 0, side - 1), gy = testsupport::pick(rng, 0, side - 1);
      const std::string e = leaping_against_cell_by_cell(sx, sy, gx, gy);
      ASSERT_EQ(e, "") << "area " << a << " (" << what << ", side " << side << ") query " << q << " from ("
                       << sx << ", " << sy << ") to (" << gx << ", " << gy << ")\n  " << e;
      ++queries;
      found += run_with(JumpSearchIsa::Automatic, JumpSearchWalk::Leaping, sx, sy, gx, gy).result;
    }
  }
  EXPECT_GT(found, queries / 4);  // guard against a run that finds nothing
}

TEST(JpsEventMaps, WithoutMemoryForTheMapsTheSearchStillAnswersSilently) {
  std::mt19937 rng(testsupport::test_seed(1315));
  testsupport::build_rooms(128, 9, 0.7, 0.05, rng);
  const std::vector<std::pair<int32_t, int32_t>> goals = {{120, 120}, {5, 100}, {64, 3}};
  std::vector<jpstest::Outcome> want;
  for (auto [gx, gy] : goals)
    want.push_back(run_with(JumpSearchIsa::Plain, JumpSearchWalk::CellByCell, 2, 2, gx, gy));

  CreateArea(128);  // the maps are released: the next search asks for them
  rng.seed(testsupport::test_seed(1315));
  testsupport::build_rooms(128, 9, 0.7, 0.05, rng);
  pool_fail_nth(bitmap_pool(), 1);
  ::testing::internal::CaptureStderr();
  const jpstest::Outcome first = jpstest::run_jps(2, 2, goals[0].first, goals[0].second);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(bitmap_pool().fail_at.load(), 0u) << "the search did not ask for the maps";
  pool_fail_nth(bitmap_pool(), 0);
  EXPECT_EQ(first.result, want[0].result);
  EXPECT_TRUE(jpstest::same_path(first.path, want[0].path)) << jpstest::path_text(first.path);
  DiagonalEvents e;
  EXPECT_FALSE(diagonal_events_current(g_grid, &e)) << "unusable until the walls change";
  for (size_t i = 0; i < goals.size(); ++i)
    EXPECT_EQ(leaping_against_cell_by_cell(2, 2, goals[i].first, goals[i].second), "");

  // An edit, and the maps are tried again.
  AddWall(60, 60);
  DeleteWall(60, 60);
  EXPECT_TRUE(diagonal_events_current(g_grid, &e));
  EXPECT_EQ(maps_against_definition(), "");
  for (size_t i = 0; i < goals.size(); ++i) {
    const jpstest::Outcome got = jpstest::run_jps(2, 2, goals[i].first, goals[i].second);
    EXPECT_TRUE(got.result == want[i].result && jpstest::same_path(got.path, want[i].path));
  }
}

TEST(JpsEventMaps, AnOpenBorderCellLeavesTheWalksCellByCell) {
  std::mt19937 rng(testsupport::test_seed(1316));
  testsupport::build_random(64, 0.2, rng);
  DiagonalEvents e;
  ASSERT_TRUE(diagonal_events_current(g_grid, &e));
  testsupport::open_border_cell(0, 20);
  EXPECT_FALSE(diagonal_events_current(g_grid, &e));
  const GridView g = testsupport::snapshot_area(64);
  for (int q = 0; q < 40; ++q) {
    auto [sx, sy] = testsupport::random_free_cell(g, rng);
    auto [gx, gy] = testsupport::random_free_cell(g, rng);
    EXPECT_EQ(leaping_against_cell_by_cell(sx, sy, gx, gy), "");
  }
  AddWall(0, 20);  // closed again: the maps are back
  EXPECT_TRUE(diagonal_events_current(g_grid, &e));
  EXPECT_EQ(maps_against_definition(), "");
}

TEST(JpsEventMaps, LeapsOnlyWhereFewFreeCellsAreEvents) {
  struct Case {
    const char* what;
    void (*build)(std::mt19937&);
    bool worth_leaping;
  };
  const Case cases[] = {
      {"rooms", [](std::mt19937& rng) { testsupport::build_rooms(256, 32, 0.8, 0.02, rng); }, true},
      {"a few blocks", [](std::mt19937& rng) { testsupport::build_blocks(256, 40, 24, rng); }, true},
      // Scattered walls put a jump point beside most free cells.
      {"sparse random walls", [](std::mt19937& rng) { testsupport::build_random(256, 0.05, rng); }, false},
      {"dense random walls", [](std::mt19937& rng) { testsupport::build_random(256, 0.4, rng); }, false},
      {"maze of one-cell corridors", [](std::mt19937& rng) { testsupport::build_maze(256, 1, 0.0, rng); },
       false},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(testsupport::test_seed(1317));
    c.build(rng);
    DiagonalEvents e;
    ASSERT_TRUE(diagonal_events_current(g_grid, &e)) << c.what;
    EXPECT_EQ(e.worth_leaping, c.worth_leaping) << c.what;
  }
}

TEST(JpsEventMaps, CreateAreaReleasesThem) {
  CreateArea(256);
  const PoolStats bare = pool_stats(bitmap_pool());
  DiagonalEvents e;
  ASSERT_TRUE(diagonal_events_current(g_grid, &e));
  EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, bare.live_blocks + 1);
  CreateArea(256);
  EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, bare.live_blocks);
  EXPECT_EQ(pool_stats(bitmap_pool()).live_bytes, bare.live_bytes);
}

}  // namespace
