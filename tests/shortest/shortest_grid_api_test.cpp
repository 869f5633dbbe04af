// The shortest-path search through the grid API: grids of any size, both
// move rules, random edits between queries, every answer against the
// Dijkstra reference on the caller's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid/corvath_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

// The caller's cells inside a ring of walls, as the reference reads them:
// caller cell (x, y) is view cell (x + 1, y + 1).
GridView view_of(const corvath_grid* grid, int32_t width, int32_t height) {
  // The ring adds one cell on each side, so a 3 x 2 grid becomes a 5 x 4 view.
  GridView g = testsupport::empty_view(width + 2, height + 2);
  // Everything starts as wall and the loop below overwrites just the inner cells, which leaves the
  // ring standing.
  std::fill(g.walls.begin(), g.walls.end(), uint8_t{1});
  std::vector<uint8_t> cells(static_cast<size_t>(width) * height);
  EXPECT_EQ(corvath_grid_get_cells(grid, cells.data(), static_cast<size_t>(width)), CORVATH_OK);
  // The cells were read with a stride of width, so rows are packed. In a 3 x 2 grid, caller cell
  // (2, 1) is cells[1 * 3 + 2] = cells[5] and lands at view cell (3, 2).
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      g.walls[g.index(x + 1, y + 1)] = cells[static_cast<size_t>(y) * width + x];
  return g;
}

// Owns one search handle for a test's scope, so the handle is released even when an ASSERT leaves
// the test early. The constructor uses EXPECT because a fatal assertion returns from its function
// and cannot be used in a constructor.
struct Searcher {
  corvath_search* search = nullptr;
  Searcher() { EXPECT_EQ(corvath_search_create(&search), CORVATH_OK); }
  ~Searcher() { corvath_search_free(search); }
};

// Starts from the library's initial query, so that fields not set here keep their defaults.
corvath_query shortest_query(int32_t sx, int32_t sy, int32_t gx, int32_t gy, corvath_move_rule rule) {
  corvath_query q = corvath_query_init();
  q.method = CORVATH_METHOD_SHORTEST;
  q.rule = rule;
  // check reads the path's cells as well as its points, so the query asks for both.
  q.flags = CORVATH_QUERY_CELLS;
  q.start_x = sx;
  q.start_y = sy;
  q.goal_x = gx;
  q.goal_y = gy;
  return q;
}

// One query against the reference; returns whether a path was found.
bool check(corvath_search* s, const corvath_grid* grid, const GridView& view, Cell start, Cell goal,
           corvath_move_rule rule, const std::string& where) {
  const corvath_query q = shortest_query(start.x, start.y, goal.x, goal.y, rule);
  const corvath_status status = corvath_find_path(s, grid, &q);
  const MoveRule engine_rule =
      rule == CORVATH_RULE_NO_CORNER_CUT ? MoveRule::kNoCornerCut : MoveRule::kToolkit;
  // The search takes caller coordinates while the reference works on the ringed view, hence the
  // shift by one in both directions.
  const Cell vs{start.x + 1, start.y + 1}, vg{goal.x + 1, goal.y + 1};
  const double expected = testsupport::reference_shortest(view, vs, vg, engine_rule);
  const std::string what = where + (rule == CORVATH_RULE_NO_CORNER_CUT ? " no-corner-cut" : " toolkit") +
                           " (" + std::to_string(start.x) + ", " + std::to_string(start.y) + ") -> (" +
                           std::to_string(goal.x) + ", " + std::to_string(goal.y) + ")";
  const corvath_point* points = nullptr;
  size_t count = 0;
  // The points are fetched before the outcome is judged: even with no path the call must succeed,
  // and it must then report zero points, not those of an earlier query.
  EXPECT_EQ(corvath_path_points(s, &points, &count), CORVATH_OK);
  if (expected < 0) {
    EXPECT_EQ(status, CORVATH_NO_PATH) << what;
    EXPECT_EQ(count, 0u) << what;
    return false;
  }
  EXPECT_EQ(status, CORVATH_OK) << what;
  // Without a path there is nothing further to compare. The expectation above has already failed
  // the test, so counting this query as not found hides nothing.
  if (status != CORVATH_OK) return false;
  // The points are shifted into the view and checked as a path in their own right, so a correct
  // length with a wrong route still fails. An empty string means that no problem was found.
  std::vector<ShortestCell> path;
  for (size_t i = 0; i < count; ++i) path.push_back({points[i].x + 1, points[i].y + 1});
  double walked = 0;
  EXPECT_EQ(testsupport::shortest_path_problem(view, path, vs, vg, engine_rule, walked), "") << what;
  // No real length is negative, so a value left unwritten would fail the comparison.
  double length = -1;
  EXPECT_EQ(corvath_path_length(s, &length), CORVATH_OK);
  EXPECT_NEAR(length, expected, 1e-9) << what;
  // With n steps there are n + 1 cells, and the length lies between n (all straight) and about
  // 1.414n (all diagonal). Dividing by 1.5 therefore gives a safe lower bound. Three straight and
  // two diagonal steps have length 5.83 and 6 cells, within 4.89 and 6.83.
  const corvath_point* cells = nullptr;
  size_t cell_count = 0;
  EXPECT_EQ(corvath_path_cells(s, &cells, &cell_count), CORVATH_OK);
  // One cell per step: the straight and diagonal steps of the length.
  EXPECT_GE(static_cast<double>(cell_count), length / 1.5 + 1 - 1e-9) << what;
  EXPECT_LE(static_cast<double>(cell_count), length + 1 + 1e-9) << what;
  return true;
}

TEST(ShortestGridApi, MatchesTheReferenceWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(2019);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  Searcher a, b;  // two memories take turns on the same grids
  int found = 0, none = 0;
  // Stopping at the first failure keeps one fault from being reported again by every later query.
  for (int round = 0; round < 60 && !HasFailure(); ++round) {
    const int32_t width = testsupport::pick(rng, 1, 70), height = testsupport::pick(rng, 1, 70);
    corvath_grid* grid = nullptr;
    ASSERT_EQ(corvath_grid_create(width, height, &grid), CORVATH_OK);
    // Densities run from 0 to 0.40 in steps of 0.05, so some grids start empty.
    const double density = 0.05 * testsupport::pick(rng, 0, 8);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        if (testsupport::chance(rng, density)) corvath_grid_set_wall(grid, x, y, 1);
    for (int step = 0; step < 40 && !HasFailure(); ++step) {
      // Edits: one cell, sometimes a rectangle, now and then none.
      const int edit = testsupport::pick(rng, 0, 9);
      // Out of ten draws, six set one cell, two fill a rectangle and two change nothing. A single
      // edit may write the value the cell already has.
      if (edit < 6) {
        const int32_t x = testsupport::pick(rng, 0, width - 1), y = testsupport::pick(rng, 0, height - 1);
        corvath_grid_set_wall(grid, x, y, testsupport::chance(rng, 0.5));
      } else if (edit < 8) {
        const int32_t x = testsupport::pick(rng, 0, width - 1), y = testsupport::pick(rng, 0, height - 1);
        // The sides are limited by the distance to the edge, so the rectangle stays inside the
        // grid. Either side may be 0, which makes an empty fill.
        const int32_t w = testsupport::pick(rng, 0, width - x), h = testsupport::pick(rng, 0, height - y);
        corvath_grid_fill_rect(grid, x, y, w, h, testsupport::chance(rng, 0.4));
      }
      // The walls are read back from the grid instead of being tracked here, so the reference
      // follows what the edits really did.
      const GridView view = view_of(grid, width, height);
      // Start and goal may be walls or the same cell. Walled ends are among the ways a query gets
      // no path.
      const Cell s{testsupport::pick(rng, 0, width - 1), testsupport::pick(rng, 0, height - 1)};
      const Cell t{testsupport::pick(rng, 0, width - 1), testsupport::pick(rng, 0, height - 1)};
      const std::string where = "grid " + std::to_string(round) + " (" + std::to_string(width) + " x " +
                                std::to_string(height) + ") step " + std::to_string(step);
      // Odd steps use a and even steps use b, so each search returns to a grid that may have been
      // edited since it last saw it.
      for (corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT})
        (check(step % 2 ? a.search : b.search, grid, view, s, t, rule, where) ? found : none) += 1;
    }
    corvath_grid_free(grid);
  }
  // These floors keep the test meaningful: of up to 4800 checks, enough must end in a path and
  // enough in none.
  EXPECT_GT(found, 500);
  EXPECT_GT(none, 100);
}

// Grids much wider than high and the reverse (and one in between), whose
// engine sides round up differently: rooms and scattered walls, queries
// from one end to the other and anywhere, the same queries repeated while
// the landmark distances are built over them (the larger grids take more
// than one step), and single-cell and rectangle edits between them, some
// during the build. Two memories take turns, so each meets grids of other
// shapes in between.
TEST(ShortestGridApi, WideAndTallGridsMatchTheReferenceWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(3003);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  const std::pair<int32_t, int32_t> sides[] = {{5, 300},  {300, 5},   {200, 37},
                                               {37, 200}, {1000, 30}, {61, 13}};
  Searcher a, b;
  int found = 0, none = 0;
  for (const auto& [width, height] : sides) {
    corvath_grid* grid = nullptr;
    ASSERT_EQ(corvath_grid_create(width, height, &grid), CORVATH_OK);
    // Rooms repeat every 6 to 11 cells.
    const int32_t room = 6 + static_cast<int32_t>(rng() % 6);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        bool wall = testsupport::chance(rng, 0.06);
        // Room lines replace the scattered draw: their cells are walls except for about 30% left
        // open as doors. In a grid only 5 cells high, y never reaches room - 1, which is at least
        // 5, so just the lines across the long side appear.
        if (x % room == room - 1 || y % room == room - 1) wall = !testsupport::chance(rng, 0.3);
        if (wall) corvath_grid_set_wall(grid, x, y, 1);
      }
    GridView view = view_of(grid, width, height);
    const std::string shape = std::to_string(width) + " x " + std::to_string(height);
    // A few pairs, asked again and again: the build goes on between them.
    std::vector<std::pair<Cell, Cell>> pairs;
    for (int i = 0; i < 6; ++i) {
      Cell s{testsupport::pick(rng, 0, width - 1), testsupport::pick(rng, 0, height - 1)};
      Cell t{testsupport::pick(rng, 0, width - 1), testsupport::pick(rng, 0, height - 1)};
      if (i % 2 == 0) {  // end to end
        // Only the coordinate along the longer side is moved to the ends; the other one stays
        // random.
        if (width >= height)
          s.x = 0, t.x = width - 1;
        else
          s.y = 0, t.y = height - 1;
      }
      pairs.push_back({s, t});
    }
    for (int step = 0; step < 48 && !HasFailure(); ++step) {
      // Steps 7, 23 and 39 set a single cell, while 15, 31 and 47 fill a rectangle. The edit
      // precedes the query of the same step, so even the last one is tested.
      if (step % 8 == 7) {
        const int32_t x = testsupport::pick(rng, 0, width - 1), y = testsupport::pick(rng, 0, height - 1);
        if (step % 16 == 7)
          corvath_grid_set_wall(grid, x, y, testsupport::chance(rng, 0.5));
        else
          corvath_grid_fill_rect(grid, x, y, testsupport::pick(rng, 1, 4), testsupport::pick(rng, 1, 4),
                                 testsupport::chance(rng, 0.5));
        // The rectangle may reach past the edge here, so reading the cells back shows which ones
        // changed. Between edits the view stays valid and is reused.
        view = view_of(grid, width, height);
      }
      // Six pairs in rotation combine with step % 3 below so that pairs 0 and 3 go to b and the
      // other four to a. Each pair thus returns to the same search.
      const auto& [s, t] = pairs[static_cast<size_t>(step) % pairs.size()];
      const std::string where = shape + " step " + std::to_string(step);
      for (corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT})
        (check(step % 3 ? a.search : b.search, grid, view, s, t, rule, where) ? found : none) += 1;
    }
    corvath_grid_free(grid);
  }
  EXPECT_GT(found, 200);
  EXPECT_GT(none, 20);
}

// A traced query: one expansion per node expanded, the start first; every
// line straight or diagonal over free cells; the answer as untraced.
TEST(ShortestGridApi, TraceRecordsExpansionsAndLinesAndLeavesTheAnswerAlone) {
  std::mt19937 rng(17);
  constexpr int32_t kSide = 40;
  corvath_grid* grid = nullptr;
  ASSERT_EQ(corvath_grid_create(kSide, kSide, &grid), CORVATH_OK);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) corvath_grid_set_wall(grid, x, y, testsupport::chance(rng, 0.2));
  // The two corners are the start and the goal, so they are cleared after the random fill, which
  // may have walled them.
  corvath_grid_set_wall(grid, 0, 0, false);
  corvath_grid_set_wall(grid, kSide - 1, kSide - 1, false);
  const GridView view = view_of(grid, kSide, kSide);
  Searcher traced, plain;
  for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
    // Both searches get the same query, and the trace flag added after the plain run is the only
    // difference.
    corvath_query q = shortest_query(0, 0, kSide - 1, kSide - 1, rule);
    const corvath_status want = corvath_find_path(plain.search, grid, &q);
    q.flags |= CORVATH_QUERY_TRACE;
    ASSERT_EQ(corvath_find_path(traced.search, grid, &q), want);
    // The initial values differ, so two calls that wrote nothing could not pass as equal. The
    // lengths are then compared exactly, since tracing must not alter even the rounding.
    double a = -1, b = -2;
    corvath_path_length(traced.search, &a);
    corvath_path_length(plain.search, &b);
    EXPECT_EQ(a, b);
    const corvath_trace_event* events = nullptr;
    size_t count = 0;
    ASSERT_EQ(corvath_trace(traced.search, &events, &count), CORVATH_OK);
    ASSERT_GT(count, 0u);
    // Kind 0 marks an expansion, with its cell in a. The other events are treated as lines from a
    // to b.
    EXPECT_EQ(events[0].kind, 0);
    EXPECT_EQ(events[0].a.x, 0);
    EXPECT_EQ(events[0].a.y, 0);
    uint64_t expansions = 0, expanded = 0;
    for (size_t i = 0; i < count; ++i) {
      const corvath_trace_event& e = events[i];
      if (e.kind == 0) {
        ++expansions;
        continue;
      }
      const int32_t dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
      // This must hold before the walk below: a line of any other slope would step past b and the
      // loop would not end there.
      ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << "line " << i;
      const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
      // The end test sits inside the body so that b itself is checked too. From (2, 5) to (5, 2)
      // the step is (1, -1) and four cells are visited; a line of zero length checks its one cell
      // and stops.
      for (int32_t x = e.a.x, y = e.a.y;; x += sx, y += sy) {
        ASSERT_FALSE(view.wall(x + 1, y + 1))
            << "line " << i << " crosses a wall at (" << x << ", " << y << ")";
        if (x == e.b.x && y == e.b.y) break;
      }
    }
    // The search's own count must agree with the trace, so an expansion recorded twice or left out
    // shows up here.
    ASSERT_EQ(corvath_search_expanded(traced.search, &expanded), CORVATH_OK);
    EXPECT_EQ(expansions, expanded);
  }
  corvath_grid_free(grid);
}

TEST(ShortestGridApi, RefusesCellsOutsideTheGrid) {
  corvath_grid* grid = nullptr;
  ASSERT_EQ(corvath_grid_create(5, 3, &grid), CORVATH_OK);
  Searcher s;
  // Valid cells are x 0 to 4 and y 0 to 2. The list steps just past each side, then tries the
  // extreme integers, where adding an offset before the range check could overflow. The goal (1,
  // 1) is valid, so the start alone causes the refusal.
  const Cell outside[] = {{-1, 0}, {0, -1}, {5, 0}, {0, 3}, {INT32_MAX, 0}, {INT32_MIN, 2}};
  for (const Cell c : outside) {
    const corvath_query q = shortest_query(c.x, c.y, 1, 1, CORVATH_RULE_NO_CORNER_CUT);
    EXPECT_EQ(corvath_find_path(s.search, grid, &q), CORVATH_OUT_OF_RANGE);
  }
  // The same search must still answer after six refusals. The last valid cell as both start and
  // goal gives a path of one point, not an empty one.
  const corvath_query same = shortest_query(4, 2, 4, 2, CORVATH_RULE_PASS_CORNER);
  EXPECT_EQ(corvath_find_path(s.search, grid, &same), CORVATH_OK);
  size_t count = 0;
  const corvath_point* points = nullptr;
  corvath_path_points(s.search, &points, &count);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(points[0].x, 4);
  EXPECT_EQ(points[0].y, 2);
  corvath_grid_free(grid);
}

}  // namespace
