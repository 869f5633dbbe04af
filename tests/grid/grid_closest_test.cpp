// The closest reachable cell (CORVATH_QUERY_CLOSEST) against a brute-force
// scan of the start's region by the documented rule, on seeded grids with
// edits between the queries, for every method; reachable goals answer
// exactly as without the flag.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <random>
#include <vector>

#include "tests/grid/field_reference.h"
#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

constexpr corvath_method kMethods[] = {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR,
                                       CORVATH_METHOD_SHORTEST};

int64_t squared(corvath_point a, corvath_point b) {
  const int64_t dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The cells the start reaches under the rule nearest to the goal.
std::vector<corvath_point> nearest_in_region(const Cells& c, corvath_move_rule rule, corvath_point start,
                                             corvath_point goal) {
  const std::vector<double> reach = fieldtest::dijkstra(c, rule, {start});
  std::vector<corvath_point> best;
  int64_t least = INT64_MAX;
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      if (std::isinf(reach[c.index(x, y)])) continue;
      const int64_t d = squared({x, y}, goal);
      if (d < least) best.clear();
      if (d <= least) best.push_back({x, y});
      least = std::min(least, d);
    }
  return best;
}

// The rule's pick among them for the shortest-path method: least cost, then
// row, then column.
corvath_point pick_by_rule(const Cells& c, corvath_move_rule rule, corvath_point start,
                           const std::vector<corvath_point>& near) {
  const std::vector<double> cost = fieldtest::dijkstra(c, rule, {start});
  corvath_point pick = near.front();
  for (const corvath_point p : near) {
    const double a = cost[c.index(p.x, p.y)], b = cost[c.index(pick.x, pick.y)];
    if (a < b - 1e-9 || (a <= b + 1e-9 && (p.y < pick.y || (p.y == pick.y && p.x < pick.x)))) pick = p;
  }
  return pick;
}

// Rooms whose doors are often shut, so that many goals lie in other regions.
Cells pocketed(std::mt19937& rng, int32_t w, int32_t h) {
  return gridtest::room_cells(w, h, 9, 0.35, 0.08, rng);
}

TEST(ClosestReachable, MatchesTheBruteForceScanOfTheRegion) {
  std::mt19937 rng(testsupport::test_seed(2911));
  auto search = gridtest::new_search();
  int32_t partial = 0, ties = 0;
  // Without and with the shortest-path method's landmark distances built
  // for the current walls (they bound the equally near cells' costs).
  for (const bool landmarks : {false, true})
    for (const auto& [w, h] : {std::pair{60, 45}, std::pair{31, 80}, std::pair{120, 9}}) {
      Cells c = pocketed(rng, w, h);
      auto grid = gridtest::grid_of(c);
      for (int32_t round = 0; round < 40; ++round) {
        for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
          if (landmarks) {
            ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, rule), CORVATH_OK);
          }
        }
        const corvath_point start = gridtest::random_free(c, rng);
        const corvath_point goal{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        for (const corvath_method method : kMethods)
          for (const corvath_move_rule rule : fieldtest::kRules) {
            if (method != CORVATH_METHOD_SHORTEST && rule != CORVATH_RULE_PASS_CORNER) continue;
            const bool reachable =
                !std::isinf(fieldtest::dijkstra(c, rule, {start})[c.index(goal.x, goal.y)]) &&
                !c.wall(goal.x, goal.y);
            SCOPED_TRACE(::testing::Message()
                         << w << " x " << h << " method " << method << " rule " << rule << " start " << start
                         << " goal " << goal << " landmarks " << landmarks);
            corvath_query q =
                gridtest::query(method, start, goal, CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CELLS);
            q.rule = rule;
            const corvath_status st = corvath_find_path(search.get(), grid.get(), &q);
            const std::vector<corvath_point> points = gridtest::path_points(search.get());
            const std::vector<corvath_point> cells = gridtest::path_cells(search.get());
            double length = 0;
            corvath_path_length(search.get(), &length);
            if (reachable) {
              // Exactly today's answer.
              q.flags = CORVATH_QUERY_CELLS;
              ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), st);
              ASSERT_EQ(st, CORVATH_OK);
              ASSERT_EQ(gridtest::path_points(search.get()), points);
              ASSERT_EQ(gridtest::path_cells(search.get()), cells);
              continue;
            }
            ASSERT_EQ(st, CORVATH_PARTIAL_PATH);
            ++partial;
            const std::vector<corvath_point> near = nearest_in_region(c, rule, start, goal);
            ASSERT_FALSE(points.empty());
            const corvath_point end = points.back();
            ASSERT_TRUE(std::find(near.begin(), near.end(), end) != near.end()) << "ends at " << end;
            if (rule != CORVATH_RULE_FREE_DIAGONAL) {
              ASSERT_EQ(gridtest::check_path(c, points, start, end, method == CORVATH_METHOD_ASTAR), "");
            }
            ASSERT_EQ(cells.back(), end);
            if (method == CORVATH_METHOD_SHORTEST) {
              ties += near.size() > 1 ? 1 : 0;
              ASSERT_EQ(end, pick_by_rule(c, rule, start, near));
              const std::vector<double> cost = fieldtest::dijkstra(c, rule, {start});
              ASSERT_TRUE(fieldtest::close(length, cost[c.index(end.x, end.y)], 1e-9))
                  << "not a least-cost path";
              ASSERT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, points), length, 1e-9));
            }
          }
        // An edit between the queries: a wall added or taken away.
        const corvath_point e{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        c.set(e.x, e.y, !c.wall(e.x, e.y));
        ASSERT_EQ(corvath_grid_set_wall(grid.get(), e.x, e.y, c.wall(e.x, e.y)), CORVATH_OK);
      }
    }
  EXPECT_GT(partial, 50) << "too few goals out of reach to test";
  EXPECT_GT(ties, 0) << "no goal with equally near cells";
}

// Small cases the rule decides: a goal in a wall block, a start alone in a
// pocket, ties broken by the path, then by row and column.
TEST(ClosestReachable, Cases) {
  struct Case {
    const char* what;
    std::vector<const char*> rows;
    corvath_point start, goal, want;
  };
  const Case cases[] = {
      {"goal inside a block of walls",
       {"......", ".####.", ".####.", ".####.", "......"},
       {0, 0},
       {2, 2},
       {2, 0}},
      {"start alone in a pocket", {"###...", "#.#...", "###..."}, {1, 1}, {5, 1}, {1, 1}},
      // (3, 0) and (3, 4) are equally near (3, 2); the lower row is nearer along the path.
      {"tie by path cost", {".......", ".......", "###.###", "#######", "......."}, {3, 2}, {3, 3}, {3, 2}},
      {"tie by row", {"..#..", "..#..", "#####", "..#..", "....."}, {0, 0}, {2, 2}, {1, 1}},
      {"tie by column", {"#####", "#...#", "#.#.#", "#####", "....."}, {2, 1}, {2, 3}, {1, 2}},
  };
  auto search = gridtest::new_search();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t h = static_cast<int32_t>(k.rows.size()), w = static_cast<int32_t>(std::strlen(k.rows[0]));
    Cells c(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) c.set(x, y, k.rows[y][x] == '#');
    auto grid = gridtest::grid_of(c);
    for (const corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR,
                                        CORVATH_METHOD_SHORTEST, CORVATH_METHOD_ANY_ANGLE}) {
      const gridtest::Found f =
          gridtest::find(search.get(), grid.get(), method, k.start, k.goal, CORVATH_QUERY_CLOSEST);
      ASSERT_EQ(f.status, CORVATH_PARTIAL_PATH) << "method " << method;
      ASSERT_FALSE(f.points.empty());
      EXPECT_EQ(f.points.front(), k.start);
      EXPECT_EQ(f.points.back(), k.want) << "method " << method;
    }
  }
}

// A goal inside a walled disc of squared radius r2: the cells just outside
// lie equally near it (24 at 325, more than one search takes at once; 12
// at 50; 4 at 49), and the rule picks among them by path cost, then row,
// then column. Starts on the axes and diagonals make mirror-image ties of
// cost; scattered walls outside make the costs differ.
TEST(ClosestReachable, ManyEquallyNearCellsRoundAWalledDisc) {
  std::mt19937 rng(testsupport::test_seed(2912));
  auto search = gridtest::new_search();
  for (const int64_t r2 : {int64_t{325}, int64_t{50}, int64_t{49}})
    for (const double scattered : {0.0, 0.12}) {
      const int32_t side = 64;
      const corvath_point goal{32, 31};
      Cells c(side, side);
      for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
          const int64_t d = squared({x, y}, goal);
          c.set(x, y, d < r2 || (d > r2 + 40 && std::uniform_real_distribution<>(0, 1)(rng) < scattered));
        }
      auto grid = gridtest::grid_of(c);
      std::vector<corvath_point> starts{{32, 0}, {0, 31}, {63, 63}, {0, 0}, {32, 63}};
      for (int i = 0; i < 12; ++i) starts.push_back(gridtest::random_free(c, rng));
      for (const bool landmarks : {false, true})
        for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
          if (landmarks) {
            ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, rule), CORVATH_OK);
          }
          for (const corvath_point start : starts) {
            if (c.wall(start.x, start.y)) continue;
            const std::vector<corvath_point> near = nearest_in_region(c, rule, start, goal);
            if (near.empty() || squared(near.front(), goal) != r2) continue;  // shut off by scattered walls
            SCOPED_TRACE(::testing::Message() << "r2 " << r2 << " rule " << rule << " start " << start
                                              << " landmarks " << landmarks << " near " << near.size());
            corvath_query q = gridtest::query(CORVATH_METHOD_SHORTEST, start, goal,
                                              CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CELLS);
            q.rule = rule;
            ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_PARTIAL_PATH);
            const std::vector<corvath_point> points = gridtest::path_points(search.get());
            const std::vector<corvath_point> cells = gridtest::path_cells(search.get());
            ASSERT_FALSE(points.empty());
            const corvath_point end = points.back();
            ASSERT_EQ(end, pick_by_rule(c, rule, start, near));
            ASSERT_EQ(points.front(), start);
            ASSERT_EQ(gridtest::check_path(c, points, start, end, false), "");
            ASSERT_EQ(cells.back(), end);
            double length = 0;
            corvath_path_length(search.get(), &length);
            const std::vector<double> cost = fieldtest::dijkstra(c, rule, {start});
            ASSERT_TRUE(fieldtest::close(length, cost[c.index(end.x, end.y)], 1e-9))
                << "not a least-cost path";
            ASSERT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, points), length, 1e-9));
            // The same answer as the plain query to that cell.
            q.flags = CORVATH_QUERY_CELLS;
            q.goal_x = end.x;
            q.goal_y = end.y;
            ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
            double plain = 0;
            corvath_path_length(search.get(), &plain);
            ASSERT_TRUE(fieldtest::close(plain, length, 1e-9));
          }
        }
    }
}

TEST(ClosestReachable, StartThatIsAWallHasNoPath) {
  auto grid = gridtest::new_grid(8, 8);
  auto search = gridtest::new_search();
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 1, 1, 1), CORVATH_OK);
  for (const corvath_method method : kMethods) {
    const gridtest::Found f =
        gridtest::find(search.get(), grid.get(), method, {1, 1}, {5, 5}, CORVATH_QUERY_CLOSEST);
    EXPECT_EQ(f.status, CORVATH_NO_PATH);
    EXPECT_TRUE(f.points.empty());
    EXPECT_EQ(gridtest::find(search.get(), grid.get(), method, {0, 0}, {8, 0}, CORVATH_QUERY_CLOSEST).status,
              CORVATH_OUT_OF_RANGE);
  }
  EXPECT_STREQ(corvath_status_name(CORVATH_PARTIAL_PATH), "partial path");
}

}  // namespace
