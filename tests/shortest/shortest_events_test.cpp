// The shortest-path walks' event maps: their bits against the definition
// (shortest_events.h) after full builds, single edits, runs of edits and
// bulk edits; and queries that leap over quiet cells against queries that
// step cell by cell and against the Dijkstra reference, with edits between
// queries.
#include <gtest/gtest.h>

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
  explicit GridFixture(int32_t size) { EXPECT_TRUE(grid_build(grid, size)); }
  ~GridFixture() {
    PathContext* dropped = nullptr;
    size_t count = 0;
    grid_destroy(grid, &dropped, &count);
  }
  int32_t size() const { return grid.area_size; }
  testsupport::GridView view() const {
    testsupport::GridView v;
    v.size = grid.area_size;
    v.walls.resize(static_cast<size_t>(v.size) * v.size);
    for (int32_t y = 0; y < v.size; ++y)
      for (int32_t x = 0; x < v.size; ++x) v.walls[static_cast<size_t>(y) * v.size + x] = wall_at(grid, x, y);
    return v;
  }
};

// Interior walls of the given density, as one bulk edit; with `rooms`, walls
// every 9 cells with gaps too, so that long quiet diagonals and many
// events both occur.
void fill(GridFixture& f, std::mt19937& rng, double density, bool rooms) {
  const int32_t n = f.size();
  for (int32_t y = 1; y < n - 1; ++y)
    for (int32_t x = 1; x < n - 1; ++x) {
      bool wall = testsupport::chance(rng, density);
      if (rooms && (x % 9 == 0 || y % 9 == 0)) wall = !testsupport::chance(rng, 0.25);
      grid_put_cell(f.grid, x, y, wall);
    }
  grid_note_bulk_edit(f.grid);
}

void toggle(GridFixture& f, std::mt19937& rng) {
  const int32_t x = testsupport::pick(rng, 1, f.size() - 2), y = testsupport::pick(rng, 1, f.size() - 2);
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
  for (int32_t y = 0; y < f.size(); ++y)
    for (int32_t x = 0; x < f.size(); ++x) {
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
  // Sizes on and off whole words of 64 cells; open, cluttered and roomy.
  struct Case {
    int32_t size;
    double density;
    bool rooms;
  };
  const Case cases[] = {{64, 0.05, false}, {72, 0.3, false}, {136, 0.1, true}, {24, 0.45, false}};
  for (const Case& c : cases)
    for (const MoveRule rule : kRules) {
      const std::string where = "size " + std::to_string(c.size) + " density " + std::to_string(c.density);
      GridFixture f(c.size);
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
  const WallView walls{f.grid.wall_rows, f.grid.wall_columns, f.grid.area_size, f.grid.row_stride};
  ShortestMemory leaping, stepping;
  const testsupport::FreedAtEnd freed_leaping{leaping}, freed_stepping{stepping};
  for (int i = 0; i < queries; ++i) {
    const MoveRule rule = kRules[i % 2];
    const ShortestQuery q{testsupport::pick(rng, 1, f.size() - 2),
                          testsupport::pick(rng, 1, f.size() - 2),
                          testsupport::pick(rng, 1, f.size() - 2),
                          testsupport::pick(rng, 1, f.size() - 2),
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
