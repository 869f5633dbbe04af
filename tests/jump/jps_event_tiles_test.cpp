// The walks' event maps while only some of their tiles are built: a search
// builds the tiles its walks reach (and a few more), edits patch the built
// tiles only, many edits void them all. Throughout, every bit of a built
// tile is as defined, and leaping walks give the cell-by-cell answers on
// both machine-code copies.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pathfinding/engine/jump/diagonal_event_tiles.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/jump/diagonal_events_state.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/jump/event_map_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

using testsupport::GridView;

// Every bit of every built tile of the process-wide area's maps.
eventref::Check built_tiles_against_definition() { return eventref::built_tiles_against_definition(g_grid); }

jpstest::Outcome run_with(JumpSearchIsa isa, JumpSearchWalk walk, int32_t sx, int32_t sy, int32_t gx,
                          int32_t gy) {
  jump_search_choose(isa);
  jump_search_choose_walk(walk);
  jpstest::Outcome out = jpstest::run_jps(sx, sy, gx, gy);
  jump_search_choose(JumpSearchIsa::Automatic);
  jump_search_choose_walk(JumpSearchWalk::Automatic);
  return out;
}

// Sides of one tile and of several, multiples of 64 and not.
int32_t build_area(int index, std::mt19937& rng, std::string& what) {
  static const int32_t sides[] = {40, 136, 200, 256, 328};
  const int32_t side = sides[rng() % std::size(sides)];
  switch (index % 4) {
    case 0:
      testsupport::build_rooms(side, 6 + static_cast<int32_t>(rng() % 28), 0.7, 0.03, rng);
      what = "rooms";
      break;
    case 1:
      testsupport::build_maze(side, 1 + static_cast<int32_t>(rng() % 4), 0.1, rng);
      what = "maze";
      break;
    case 2:
      testsupport::build_blocks(side, side / 3, 12, rng);
      what = "blocks";
      break;
    default: testsupport::build_random(side, 0.15, rng); what = "random";
  }
  return side;
}

// A few edits near each other (patched into the built tiles), or now and
// then a hundred all over the area (every tile voided).
void edit_walls(int32_t side, std::mt19937& rng) {
  const int32_t edits = rng() % 4 == 0 ? 100 : 1 + static_cast<int32_t>(rng() % 4);
  int32_t x = testsupport::pick(rng, 1, side - 2), y = testsupport::pick(rng, 1, side - 2);
  for (int32_t i = 0; i < edits; ++i) {
    if (edits > 4) {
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

TEST(JpsEventTiles, PartlyBuiltMapsGiveTheCellByCellAnswersWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(1414);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  int partly_built = 0, found = 0, queries = 0;
  for (int a = 0; a < 28; ++a) {
    std::string what;
    const int32_t side = build_area(a, rng, what);
    SCOPED_TRACE("area " + std::to_string(a) + " (" + what + ", side " + std::to_string(side) + ")");
    for (int q = 0; q < 10; ++q) {
      if (q > 0 && rng() % 2) edit_walls(side, rng);
      const GridView g = testsupport::snapshot_area(side);
      auto [sx, sy] = testsupport::random_free_cell(g, rng);
      const int32_t gx = testsupport::pick(rng, 0, side - 1), gy = testsupport::pick(rng, 0, side - 1);
      // The answer to match first: the cell-by-cell walks leave the maps alone.
      const jpstest::Outcome want =
          run_with(JumpSearchIsa::Plain, JumpSearchWalk::CellByCell, sx, sy, gx, gy);
      const JumpSearchIsa isa = rng() % 2 ? JumpSearchIsa::Plain : JumpSearchIsa::Bits;
      const jpstest::Outcome got = run_with(isa, JumpSearchWalk::Leaping, sx, sy, gx, gy);
      ASSERT_TRUE(got.result == want.result && jpstest::same_path(got.path, want.path))
          << "query " << q << " from (" << sx << ", " << sy << ") to (" << gx << ", " << gy << ")\n  leaping "
          << got.result << " " << jpstest::path_text(got.path) << "\n  cell by cell " << want.result << " "
          << jpstest::path_text(want.path);
      DiagonalEvents e;
      partly_built += diagonal_events_for_search(g_grid, &e) && e.tiles != nullptr;
      if (q % 3 == 2) {
        ASSERT_EQ(built_tiles_against_definition().fault, "") << "after query " << q;
      }
      found += got.result;
      ++queries;
    }
  }
  // Guards against a run that never saw maps part built, or found nothing
  // (how many tiles the searches add between walks depends on their time).
  EXPECT_GT(partly_built, queries / 20);
  EXPECT_GT(found, queries / 4);
}

TEST(JpsEventTiles, ASearchBuildsOnlyPartOfALargeAreaAndLaterOnesCompleteIt) {
  std::mt19937 rng(testsupport::test_seed(1415));
  testsupport::build_rooms(1024, 32, 0.8, 0.02, rng);
  const int32_t tiles = 16 * 16;
  ASSERT_EQ(jpstest::run_jps(40, 40, 100, 90).result, 1);
  DiagonalEvents e;
  ASSERT_TRUE(diagonal_events_for_search(g_grid, &e));
  ASSERT_NE(e.tiles, nullptr) << "a short search built the whole area";
  EXPECT_LT(diagonal_events_state(g_grid)->tiles_built.load(), static_cast<uint32_t>(tiles / 2));
  // Each later search builds a few more, until the walks look at no tile.
  int searches = 0;
  while (e.tiles && searches < 10 * tiles) {
    jpstest::run_jps(40, 40, 100, 90);
    ASSERT_TRUE(diagonal_events_for_search(g_grid, &e));
    ++searches;
  }
  EXPECT_EQ(e.tiles, nullptr) << "still incomplete after " << searches << " searches";
  EXPECT_EQ(diagonal_events_state(g_grid)->tiles_built.load(), static_cast<uint32_t>(tiles));
  // A bulk of edits voids them all at once; a search builds a part again.
  for (int32_t x = 200; x < 300; ++x) AddWall(x, 500);
  jpstest::run_jps(40, 40, 100, 90);
  ASSERT_TRUE(diagonal_events_for_search(g_grid, &e));
  EXPECT_NE(e.tiles, nullptr);
  EXPECT_EQ(built_tiles_against_definition().fault, "");
}

}  // namespace
