// The shortest-path walks' event maps: their bits against the definition
// (shortest_events.h) after full builds, single edits, runs of edits and
// bulk edits; and queries that leap over quiet cells against queries that
// step cell by cell and against the Dijkstra reference, with edits between
// queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/engine/shortest/shortest_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

constexpr MoveRule kRules[] = {MoveRule::kToolkit, MoveRule::kNoCornerCut};
const char* rule_name(MoveRule r) { return r == MoveRule::kToolkit ? "toolkit" : "no-corner-cut"; }

struct GridFixture {
  Grid grid;
  explicit GridFixture(int32_t size) : GridFixture(size, size) {}
  GridFixture(int32_t width, int32_t height) { EXPECT_TRUE(grid_build(grid, width, height)); }
  ~GridFixture() {
    PathContext* dropped = nullptr;
    size_t count = 0;
    grid_destroy(grid, &dropped, &count);
  }
  int32_t width() const { return grid.width; }
  int32_t height() const { return grid.height; }
  testsupport::GridView view() const {
    testsupport::GridView v = testsupport::empty_view(grid.width, grid.height);
    for (int32_t y = 0; y < v.height; ++y)
      for (int32_t x = 0; x < v.width; ++x)
        v.walls[v.index(x, y)] = static_cast<uint8_t>(wall_at(grid, x, y));
    return v;
  }
};

// Interior walls of the given density, as one bulk edit; with `rooms`, walls
// every 9 cells with gaps too, so that long quiet diagonals and many
// events both occur.
void fill(GridFixture& f, std::mt19937& rng, double density, bool rooms) {
  for (int32_t y = 1; y < f.height() - 1; ++y)
    for (int32_t x = 1; x < f.width() - 1; ++x) {
      bool wall = testsupport::chance(rng, density);
      if (rooms && (x % 9 == 0 || y % 9 == 0)) wall = !testsupport::chance(rng, 0.25);
      grid_put_cell(f.grid, x, y, wall);
    }
  grid_note_bulk_edit(f.grid);
}

// Wall blocks of 1 to 6 cells a side, one on about every `share`-th cell
// at most, as one bulk edit: few enough free cells are events for the
// maps to be used, and walks still meet corners.
void fill_blocks(GridFixture& f, std::mt19937& rng, double share) {
  for (int32_t y = 1; y < f.height() - 1; ++y)
    for (int32_t x = 1; x < f.width() - 1; ++x) grid_put_cell(f.grid, x, y, false);
  for (int32_t y = 1; y < f.height() - 1; ++y)
    for (int32_t x = 1; x < f.width() - 1; ++x) {
      if (!testsupport::chance(rng, share)) continue;
      const int32_t w = testsupport::pick(rng, 1, 6), h = testsupport::pick(rng, 1, 6);
      for (int32_t j = y; j < std::min(y + h, f.height() - 1); ++j)
        for (int32_t i = x; i < std::min(x + w, f.width() - 1); ++i) grid_put_cell(f.grid, i, j, true);
    }
  grid_note_bulk_edit(f.grid);
}

void toggle(GridFixture& f, std::mt19937& rng) {
  const int32_t x = testsupport::pick(rng, 1, f.width() - 2), y = testsupport::pick(rng, 1, f.height() - 2);
  if (wall_at(f.grid, x, y))
    grid_delete_wall(f.grid, x, y);
  else
    grid_add_wall(f.grid, x, y);
}

// Brings the maps up to date as a query would, then every cell's bits
// against the definition; the number of cells that differ.
int64_t cells_off(GridFixture& f, MoveRule rule, const std::string& where) {
  ShortestEvents events;
  shortest_events_current(f.grid, rule, &events);
  int64_t off = 0;
  for (int32_t y = 0; y < f.height(); ++y)
    for (int32_t x = 0; x < f.width(); ++x) {
      const uint32_t want = shortest_events_of_cell(f.grid, rule, x, y);
      const uint32_t have = shortest_events_stored(f.grid, rule, x, y);
      if (want != have && ++off <= 3)
        ADD_FAILURE() << where << " " << rule_name(rule) << ": cell (" << x << ", " << y << ") holds " << have
                      << ", its definition gives " << want;
    }
  return off;
}

TEST(ShortestEvents, MapBitsFollowTheDefinitionThroughBuildsAndEdits) {
  const uint32_t seed = testsupport::test_seed(4242);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  // Sides on and off whole words of 64 cells; open, cluttered and roomy;
  // squares, areas taller than wide, wider (up to twice: the lines of the
  // maps wrap once more) and more than twice as wide (lines by a modulo).
  struct Case {
    int32_t width, height;
    double density;
    bool rooms;
  };
  const Case cases[] = {{64, 64, 0.05, false}, {72, 72, 0.3, false},  {136, 136, 0.1, true},
                        {24, 24, 0.45, false}, {40, 200, 0.1, true},  {8, 64, 0.2, false},
                        {136, 72, 0.1, true},  {200, 40, 0.05, true}, {520, 16, 0.15, false},
                        {64, 8, 0.3, false}};
  for (const Case& c : cases)
    for (const MoveRule rule : kRules) {
      const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height) + " density " +
                                std::to_string(c.density);
      GridFixture f(c.width, c.height);
      fill(f, rng, c.density, c.rooms);
      EXPECT_EQ(cells_off(f, rule, where + " full build"), 0);
      for (int i = 0; i < 40; ++i) {  // one edit between updates: patched
        toggle(f, rng);
        ASSERT_EQ(cells_off(f, rule, where + " edit " + std::to_string(i)), 0);
      }
      for (int i = 0; i < 10; ++i) toggle(f, rng);  // a few at once: patched in order
      EXPECT_EQ(cells_off(f, rule, where + " ten edits"), 0);
      for (int i = 0; i < 200; ++i) toggle(f, rng);  // too many: rebuilt
      EXPECT_EQ(cells_off(f, rule, where + " many edits"), 0);
      fill(f, rng, c.density, c.rooms);
      EXPECT_EQ(cells_off(f, rule, where + " bulk edit"), 0);
    }
}

// Leaping, stepping and the reference on one grid, both rules.
void compare_queries(GridFixture& f, std::mt19937& rng, int queries, const std::string& where) {
  const testsupport::GridView view = f.view();
  const WallView walls{f.grid.wall_rows, f.grid.wall_columns, f.grid.width,
                       f.grid.height,    f.grid.row_stride,   f.grid.column_stride};
  ShortestMemory leaping, stepping;
  const testsupport::FreedAtEnd freed_leaping{leaping}, freed_stepping{stepping};
  for (int i = 0; i < queries; ++i) {
    const MoveRule rule = kRules[i % 2];
    const ShortestQuery q{testsupport::pick(rng, 1, f.width() - 2),
                          testsupport::pick(rng, 1, f.height() - 2),
                          testsupport::pick(rng, 1, f.width() - 2),
                          testsupport::pick(rng, 1, f.height() - 2),
                          rule,
                          false};
    const std::string what = where + " " + rule_name(rule) + " (" + std::to_string(q.start_x) + ", " +
                             std::to_string(q.start_y) + ") -> (" + std::to_string(q.goal_x) + ", " +
                             std::to_string(q.goal_y) + ")";
    const ShortestStatus a = shortest_path_on_grid(f.grid, leaping, q);
    const ShortestStatus b = shortest_path(stepping, walls, q);
    ASSERT_EQ(a, b) << what;
    const double expected =
        testsupport::reference_shortest(view, {q.start_x, q.start_y}, {q.goal_x, q.goal_y}, rule);
    if (expected < 0) {
      EXPECT_EQ(a, ShortestStatus::kNoPath) << what;
      continue;
    }
    ASSERT_EQ(a, ShortestStatus::kFound) << what;
    EXPECT_NEAR(leaping.length, expected, 1e-9) << what;
    EXPECT_NEAR(stepping.length, expected, 1e-9) << what;
    double walked = 0;
    EXPECT_EQ(testsupport::shortest_path_problem(
                  view, std::vector<ShortestCell>(leaping.waypoints.begin(), leaping.waypoints.end()),
                  {q.start_x, q.start_y}, {q.goal_x, q.goal_y}, rule, walked),
              "")
        << what;
  }
}

TEST(ShortestEvents, LeapingWalksGiveTheSteppingAndReferenceLengthsWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(9191);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (const double density : {0.02, 0.12, 0.3}) {
    GridFixture f(density < 0.1 ? 128 : 80);
    fill(f, rng, density, density > 0.1);
    const std::string where = "density " + std::to_string(density);
    for (int round = 0; round < 12; ++round) {
      compare_queries(f, rng, 12, where + " round " + std::to_string(round));
      const int edits = round % 4 == 3 ? 100 : 1 + round % 3;
      for (int i = 0; i < edits; ++i) toggle(f, rng);
    }
  }
}

// The same on wide and tall areas, whose map lines hold cells of several
// diagonals (one per wrap): a leap must stop at its own diagonal's events
// and the border only. Blocks few enough that the maps are used.
TEST(ShortestEvents, LeapingWalksOnWideAndTallAreasWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(2727);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  struct Case {
    int32_t width, height;
    double blocks;
  };
  const Case cases[] = {
      {40, 200, 0.004}, {200, 40, 0.003}, {136, 72, 0.004}, {520, 16, 0.002}, {16, 520, 0.003}};
  for (const Case& c : cases) {
    GridFixture f(c.width, c.height);
    fill_blocks(f, rng, c.blocks);
    const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
    ShortestEvents events;
    for (const MoveRule rule : kRules)
      EXPECT_TRUE(shortest_events_current(f.grid, rule, &events)) << where << " " << rule_name(rule);
    for (int round = 0; round < 8; ++round) {
      compare_queries(f, rng, 16, where + " round " + std::to_string(round));
      const int edits = round % 4 == 3 ? 100 : 1 + round % 3;
      for (int i = 0; i < edits; ++i) toggle(f, rng);
    }
  }
}

// On an area of more than 2^22 cells a walk reads ahead on its event line
// and asks early for the wall words of its next stop (up to the border,
// never past it): the leaping search still gives the stepping search's
// answers, on valid paths.
TEST(ShortestEvents, LeapingWalksOnALargeAreaGiveTheSteppingAnswers) {
  const uint32_t seed = testsupport::test_seed(4404);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  GridFixture f(2056, 2056);
  fill_blocks(f, rng, 0.002);
  ShortestEvents events;
  for (const MoveRule rule : kRules) EXPECT_TRUE(shortest_events_current(f.grid, rule, &events));
  const testsupport::GridView view = f.view();
  const WallView walls{f.grid.wall_rows, f.grid.wall_columns, f.grid.width,
                       f.grid.height,    f.grid.row_stride,   f.grid.column_stride};
  ShortestMemory leaping, stepping;
  const testsupport::FreedAtEnd freed_leaping{leaping}, freed_stepping{stepping};
  for (int i = 0; i < 24 && !HasFailure(); ++i) {
    const MoveRule rule = kRules[i % 2];
    const ShortestQuery q{testsupport::pick(rng, 1, f.width() - 2),
                          testsupport::pick(rng, 1, f.height() - 2),
                          testsupport::pick(rng, 1, f.width() - 2),
                          testsupport::pick(rng, 1, f.height() - 2),
                          rule,
                          false};
    const std::string what = std::string(rule_name(rule)) + " (" + std::to_string(q.start_x) + ", " +
                             std::to_string(q.start_y) + ") -> (" + std::to_string(q.goal_x) + ", " +
                             std::to_string(q.goal_y) + ")";
    const ShortestStatus a = shortest_path_on_grid(f.grid, leaping, q);
    ASSERT_EQ(a, shortest_path(stepping, walls, q)) << what;
    if (a != ShortestStatus::kFound) continue;
    EXPECT_NEAR(leaping.length, stepping.length, 1e-9) << what;
    double walked = 0;
    EXPECT_EQ(testsupport::shortest_path_problem(
                  view, std::vector<ShortestCell>(leaping.waypoints.begin(), leaping.waypoints.end()),
                  {q.start_x, q.start_y}, {q.goal_x, q.goal_y}, rule, walked),
              "")
        << what;
  }
}

// A rule's maps take 4 x height lines of ceil(width / 64) words, from the
// bitmap pool: sized from the area's own sides, either way round.
TEST(ShortestEvents, MapsAreSizedFromWidthAndHeight) {
  struct Case {
    int32_t width, height;
  };
  for (const Case c : {Case{520, 16}, Case{16, 520}, Case{64, 64}, Case{200, 40}})
    for (const MoveRule rule : kRules) {
      const std::string where =
          std::to_string(c.width) + " x " + std::to_string(c.height) + " " + rule_name(rule);
      GridFixture f(c.width, c.height);
      ShortestEvents events;
      shortest_events_current(f.grid,
                              MoveRule::kNoCornerCut == rule ? MoveRule::kToolkit : MoveRule::kNoCornerCut,
                              &events);  // the state record and the other rule's maps
      const size_t before = pool_stats(bitmap_pool()).live_bytes;
      ASSERT_TRUE(shortest_events_current(f.grid, rule, &events)) << where;
      const size_t words = static_cast<size_t>(c.width + 63) / 64;
      EXPECT_EQ(events.words, static_cast<int32_t>(words)) << where;
      EXPECT_EQ(pool_stats(bitmap_pool()).live_bytes - before, 4 * static_cast<size_t>(c.height) * words * 8)
          << where;
    }
}

TEST(ShortestEvents, LeapingPaysOnlyWhereFewFreeCellsAreEvents) {
  std::mt19937 rng(5);
  GridFixture open(128), dense(128);
  fill(open, rng, 0.0, false);
  fill(dense, rng, 0.45, false);
  ShortestEvents events;
  for (const MoveRule rule : kRules) {
    EXPECT_TRUE(shortest_events_current(open.grid, rule, &events)) << rule_name(rule);
    EXPECT_FALSE(shortest_events_current(dense.grid, rule, &events)) << rule_name(rule);
  }
}

}  // namespace
