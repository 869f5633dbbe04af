// The diagonal walks' event maps: every map bit against its definition
// (cell-by-cell scans of a copy of the walls) after a build and after
// edits, and JPS_Fast with leaping walks against the cell-by-cell walks on
// both machine-code copies, with walls added and deleted between queries;
// the same on wide and tall engine records. Without memory for the maps,
// or with a border cell open, the walks step cell by cell and the answers
// stay the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory_pool/memory_pool.h"
#include "pathfinding/process_grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/jump/diagonal_events_state.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "test_support/border_backdoor.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/jump/event_map_reference.h"
#include "tests/jump/jps_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

using testsupport::GridView;

// "" when every bit of every map is as defined.
std::string maps_against_definition() { return eventref::complete_maps_against_definition(g_grid); }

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

// Records of other shapes than the square: lines of ceil(width / 64) words,
// one per row, taken modulo the height (more than one turn of it on the
// records over twice as wide as high); tiles of 64 x 64 cut at both sides.
struct Shape {
  int32_t width, height;
};
constexpr Shape kShapes[] = {{8, 64},   {64, 8},   {200, 40}, {40, 200},  {520, 16},
                             {16, 520}, {136, 72}, {72, 136}, {1032, 24}, {24, 1032}};

TEST(JpsEventMaps, RectangularRecordsMatchTheDefinitionAfterBuildsAndEdits) {
  const uint32_t seed = testsupport::test_seed(1318);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (const Shape& shape : kShapes)
    for (int kind = 0; kind < 3; ++kind) {
      jpstest::OwnGrid own(shape.width, shape.height);
      ASSERT_TRUE(own.built);
      Grid& grid = own.grid;
      const std::string what = jpstest::fill_walls(grid, kind, rng);
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", " + what);
      ASSERT_EQ(eventref::complete_maps_against_definition(grid), "") << "after the build";
      for (int round = 0; round < 6; ++round) {
        jpstest::edit_walls(grid, rng);
        ASSERT_EQ(eventref::complete_maps_against_definition(grid), "") << "after edit round " << round;
      }
      EXPECT_EQ(diagonal_events_state(grid)->height, shape.height);
    }
}

// Queries on such records from a fresh build on: the first ones leap over
// maps still being built, tile by tile, the later ones over complete maps.
// Each gives the cell-by-cell answer on both copies and the reference's
// waypoints, with edits between the queries; the built tiles stay as
// defined throughout.
TEST(JpsEventMaps, RectangularRecordsLeapToTheCellByCellAnswers) {
  const uint32_t seed = testsupport::test_seed(1319);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  int64_t found = 0, queries = 0, partly_built = 0;
  for (const Shape& shape : kShapes)
    for (int kind = 0; kind < 3; ++kind) {
      jpstest::OwnGrid own(shape.width, shape.height);
      ASSERT_TRUE(own.built);
      Grid& grid = own.grid;
      const std::string what = jpstest::fill_walls(grid, kind, rng);
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", " + what);
      for (int q = 0; q < 12; ++q) {
        if (q > 0 && rng() % 2) jpstest::edit_walls(grid, rng);
        const GridView g = jpstest::view_of(grid);
        auto [sx, sy] = testsupport::random_free_cell(g, rng);
        // Goals anywhere, walls and the border included.
        const int32_t gx = testsupport::pick(rng, 0, g.width - 1),
                      gy = testsupport::pick(rng, 0, g.height - 1);
        DiagonalEvents e;
        partly_built += diagonal_events_for_search(grid, &e) && e.tiles != nullptr;
        const jpstest::Outcome want =
            jpstest::run_on(grid, JumpSearchIsa::Plain, JumpSearchWalk::CellByCell, sx, sy, gx, gy);
        for (JumpSearchIsa isa : {JumpSearchIsa::Plain, JumpSearchIsa::Bits}) {
          const jpstest::Outcome got = jpstest::run_on(grid, isa, JumpSearchWalk::Leaping, sx, sy, gx, gy);
          ASSERT_TRUE(got.result == want.result && jpstest::same_path(got.path, want.path))
              << "query " << q << " from (" << sx << ", " << sy << ") to (" << gx << ", " << gy << ")\n  "
              << (isa == JumpSearchIsa::Plain ? "plain" : "bit-instruction") << " copy, leaping "
              << got.result << " " << jpstest::path_text(got.path) << "\n  cell by cell " << want.result
              << " " << jpstest::path_text(want.path);
        }
        const jpsref::Result ref = jpsref::search(g, sx, sy, gx, gy);
        ASSERT_EQ(want.result == 1, ref.found) << "query " << q;
        ASSERT_TRUE(!ref.found || jpstest::same_path(want.path, ref.path))
            << "query " << q << " from (" << sx << ", " << sy << ") to (" << gx << ", " << gy
            << ")\n  search " << jpstest::path_text(want.path) << "\n  reference "
            << jpstest::path_text(ref.path);
        if (q % 4 == 3) {
          ASSERT_EQ(eventref::built_tiles_against_definition(grid).fault, "") << "after query " << q;
        }
        found += want.result;
        ++queries;
      }
    }
  EXPECT_GT(found, queries / 4);  // guards against a run that finds nothing
  EXPECT_GT(partly_built, 0);     // and one that never leapt over part-built maps
}

}  // namespace
