// The nearest of many goals (and many starts) in one search, against the
// best of the single shortest-path queries and a multi-source Dijkstra,
// on seeded grids with goals in several regions and goals that are walls,
// with edits between the queries; and its bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "grid/grid_handle.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"
#include "tests/grid/field_reference.h"
#include "tests/grid/grid_test_support.h"

namespace {

using fieldtest::kInf;
using gridtest::Cells;

// Draws each cell on its own over the whole grid, so the result can hold walls and the same cell
// twice. Callers count on both: a wall goal has to come out as out of reach, and a repeated goal
// makes a tie.
std::vector<corvath_point> random_cells_of(const Cells& c, std::mt19937& rng, int32_t count) {
  std::vector<corvath_point> out;
  for (int32_t i = 0; i < count; ++i)
    out.push_back({testsupport::pick(rng, 0, c.width - 1), testsupport::pick(rng, 0, c.height - 1)});
  return out;
}

// The query borrows the arrays: it keeps only data() pointers and sizes, so both vectors must
// outlive it and must not grow after this call. Fields not set here, such as struct_size and
// cost_rule, keep the values from the init function.
corvath_nearest_query nearest_query(const std::vector<corvath_point>& starts,
                                    const std::vector<corvath_point>& goals, corvath_move_rule rule,
                                    uint32_t flags = 0) {
  corvath_nearest_query q = corvath_nearest_query_init();
  q.starts = starts.data();
  q.start_count = starts.size();
  q.goals = goals.data();
  q.goal_count = goals.size();
  q.rule = rule;
  q.flags = flags;
  return q;
}

// The least cost over single shortest-path queries from every start to
// every goal (the move rules that the shortest-path method takes).
double best_single(corvath_search* s, const corvath_grid* g, corvath_move_rule rule,
                   const std::vector<corvath_point>& starts, const std::vector<corvath_point>& goals,
                   std::vector<double>* per_goal) {
  double best = kInf;
  // One entry per goal in the order of the goals list, so callers can index it with the goal index
  // that the nearest query returns. Infinity stands for a goal that no start reached.
  per_goal->assign(goals.size(), kInf);
  for (size_t j = 0; j < goals.size(); ++j)
    for (const corvath_point a : starts) {
      corvath_query q = gridtest::query(CORVATH_METHOD_SHORTEST, a, goals[j]);
      q.rule = rule;
      // A pair without a path adds nothing, so a goal stays at infinity only if every start fails
      // to reach it.
      if (corvath_find_path(s, g, &q) != CORVATH_OK) continue;
      double length = 0;
      // The length belongs to the last path held by the search, so it is read before the next pair
      // runs on the same search.
      corvath_path_length(s, &length);
      (*per_goal)[j] = std::min((*per_goal)[j], length);
      best = std::min(best, length);
    }
  return best;
}

TEST(NearestGoal, EqualsTheBestOfTheSingleQueries) {
  std::mt19937 rng(testsupport::test_seed(2921));
  // Two searches, so that the reference queries on one never touch the path and working memory of
  // the nearest query on the other.
  auto search = gridtest::new_search();
  auto single = gridtest::new_search();
  int32_t found = 0, none = 0;
  for (const auto& [w, h] : {std::pair{70, 50}, std::pair{24, 90}, std::pair{150, 12}}) {
    Cells c = gridtest::room_cells(w, h, 10, 0.5, 0.1, rng);
    auto grid = gridtest::grid_of(c);
    for (int32_t round = 0; round < 24; ++round) {
      // Goal counts cycle with period 3 and start counts with period 4, so the 24 rounds meet each
      // of the six pairings. Rounds 0, 4 and 8, for instance, take three starts with 1, 8 and 40
      // goals.
      const int32_t goal_count = round % 3 == 0 ? 1 : (round % 3 == 1 ? 8 : 40);
      const std::vector<corvath_point> starts = random_cells_of(c, rng, round % 4 == 0 ? 3 : 1);
      const std::vector<corvath_point> goals = random_cells_of(c, rng, goal_count);
      for (const corvath_move_rule rule : fieldtest::kRules) {
        SCOPED_TRACE(::testing::Message() << w << " x " << h << " round " << round << " rule " << rule
                                          << " seed " << testsupport::test_seed(2921));
        std::vector<double> per_goal;
        double want = kInf;
        // Only these two rules go through the single queries. For the others one Dijkstra from all
        // the starts together gives each cell its cost from the nearest start, which is the same
        // minimum.
        if (rule == CORVATH_RULE_PASS_CORNER || rule == CORVATH_RULE_NO_CORNER_CUT) {
          want = best_single(single.get(), grid.get(), rule, starts, goals, &per_goal);
        } else {
          const std::vector<double> cost = fieldtest::dijkstra(c, rule, starts);
          for (const corvath_point g : goals)
            per_goal.push_back(c.wall(g.x, g.y) ? kInf : cost[c.index(g.x, g.y)]);
          for (const double v : per_goal) want = std::min(want, v);
        }
        const corvath_nearest_query q = nearest_query(starts, goals, rule, CORVATH_QUERY_CELLS);
        // 99 lies beyond the longest list here (40 goals, 3 starts), so an index that the call
        // leaves unwritten fails the range checks below.
        size_t goal = 99, start = 99;
        const corvath_status st = corvath_find_nearest(search.get(), grid.get(), &q, &goal, &start);
        // With no goal in reach the status alone is not enough: the search must also have dropped
        // the path of the query before it.
        if (std::isinf(want)) {
          ASSERT_EQ(st, CORVATH_NO_PATH);
          EXPECT_TRUE(gridtest::path_points(search.get()).empty());
          ++none;
          continue;
        }
        ASSERT_EQ(st, CORVATH_OK);
        ++found;
        double length = 0;
        corvath_path_length(search.get(), &length);
        ASSERT_TRUE(fieldtest::close(length, want, 1e-9)) << length << " want " << want;
        ASSERT_LT(goal, goals.size());
        ASSERT_LT(start, starts.size());
        ASSERT_TRUE(fieldtest::close(per_goal[goal], want, 1e-9))
            << "goal " << goal << " is not a nearest one";
        // Goals listed before the answer must all cost more, which makes the lowest index win a
        // tie. With costs 7, 5, 5 the answer has to be 1: index 2 would pass the check above but
        // fail here, as goal 1 is just as near.
        for (size_t j = 0; j < goal; ++j)
          ASSERT_FALSE(fieldtest::close(per_goal[j], want, 1e-9))
              << "goal " << j << " is as near and listed first";
        const std::vector<corvath_point> points = gridtest::path_points(search.get());
        const std::vector<corvath_point> cells = gridtest::path_cells(search.get());
        ASSERT_FALSE(points.empty());
        // The start index is checked through the path: it must begin at the start that was
        // reported, both as points and cell by cell.
        EXPECT_EQ(points.front(), starts[start]);
        EXPECT_EQ(points.back(), goals[goal]);
        EXPECT_EQ(cells.front(), starts[start]);
        EXPECT_EQ(cells.back(), goals[goal]);
        // Pricing the returned path step by step on the test's own copy of the grid checks the
        // route itself, not just the length that the search reports.
        EXPECT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, points), want, 1e-9));
        EXPECT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, cells), want, 1e-9));
      }
      // Flips six cells, wall to free or free to wall, in the test's copy and in the grid alike.
      // The two must stay equal, because the reference costs of the next round are partly worked
      // out from the copy.
      for (int32_t i = 0; i < 6; ++i) {
        const corvath_point e{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        c.set(e.x, e.y, !c.wall(e.x, e.y));
        ASSERT_EQ(corvath_grid_set_wall(grid.get(), e.x, e.y, c.wall(e.x, e.y)), CORVATH_OK);
      }
    }
  }
  // Guards the test itself: if the random grids gave nearly all hits or nearly all misses, the
  // checks above would pass without testing much.
  EXPECT_GT(found, 100);
  EXPECT_GT(none, 0) << "no query with every goal out of reach";
}

// One start and many goals take the shortest-path queries in the order of
// a bound that the landmark distances lift: with the tables built (exact,
// and scaled as on large areas, whose bound loses a unit a side), the
// answer is still the best of the single queries, the first listed among
// goals of equal cost (goals listed twice, and mirror images about the
// start on an open grid), with goals in other regions and on walls, few
// goals and many; and from many starts to one goal, the other way round.
TEST(NearestGoal, LandmarkBoundsKeepItExact) {
  // Each row sets up how the landmark tables are stored; the whole test body then runs once per
  // row.
  const struct {
    const char* what;
    bool scaled;
    uint64_t least_scale;
  } tables[] = {
      {"exact table", false, 0},
      {"scaled table", true, 0},
      {"coarsely scaled table", true, 3 * kShortestStraight},
  };
  for (const auto& table : tables) {
    SCOPED_TRACE(table.what);
    // Seeded afresh for each table, so all three kinds face the same grid, starts and goals, and a
    // failure in just one of them points at its bound.
    std::mt19937 rng(testsupport::test_seed(2924));
    Cells c = gridtest::room_cells(96, 72, 12, 0.4, 0.08, rng);
    auto grid = gridtest::grid_of(c);
    // Chosen before the prepare call below, so that the tables are built in this form.
    ASSERT_TRUE(shortest_landmarks_set_scaled(grid->grid, table.scaled, table.least_scale));
    auto search = gridtest::new_search();
    auto single = gridtest::new_search();
    for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
      ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, rule), CORVATH_OK);
      // Slot 0 of ready is for the pass-corner rule and slot 1 for the other. Without this check
      // the test could pass with no tables in use at all.
      ASSERT_TRUE(shortest_landmarks_stats(grid->grid).ready[rule == CORVATH_RULE_PASS_CORNER ? 0 : 1]);
      for (int32_t round = 0; round < 16; ++round) {
        SCOPED_TRACE(::testing::Message() << "rule " << rule << " round " << round);
        const std::vector<corvath_point> starts = random_cells_of(c, rng, 1);
        // 300 goals: more than are scanned, so kept on a heap.
        std::vector<corvath_point> goals =
            random_cells_of(c, rng, round % 3 == 0 ? 64 : (round % 3 == 1 ? 6 : 300));
        // Puts a copy of the goal a third of the way in at the middle of the list, always after
        // its original. With 6 goals, goal 2 is repeated at index 3, so if that cell is the
        // nearest the answer must be 2.
        goals.insert(goals.begin() + static_cast<std::ptrdiff_t>(goals.size() / 2), goals[goals.size() / 3]);
        std::vector<double> per_goal;
        const double want = best_single(single.get(), grid.get(), rule, starts, goals, &per_goal);
        const corvath_nearest_query q = nearest_query(starts, goals, rule);
        size_t goal = 99;
        const corvath_status st = corvath_find_nearest(search.get(), grid.get(), &q, &goal, nullptr);
        if (std::isinf(want)) {
          EXPECT_EQ(st, CORVATH_NO_PATH);
          continue;
        }
        ASSERT_EQ(st, CORVATH_OK);
        double length = 0;
        corvath_path_length(search.get(), &length);
        ASSERT_TRUE(fieldtest::close(length, want, 1e-9)) << length << " want " << want;
        ASSERT_LT(goal, goals.size());
        for (size_t j = 0; j < goal; ++j)
          ASSERT_FALSE(fieldtest::close(per_goal[j], want, 1e-9))
              << "goal " << j << " is as near and listed first";
        EXPECT_EQ(gridtest::path_points(search.get()).back(), goals[goal]);
      }
    }
    // Ties: on an open grid, the mirror images of a goal about the start
    // cost the same; the one listed first is the answer whatever the order.
    auto open = gridtest::new_grid(64, 64);
    // The open grid is a separate object, so it needs its own table form and its own prepare call.
    ASSERT_TRUE(shortest_landmarks_set_scaled(open->grid, table.scaled, table.least_scale));
    ASSERT_EQ(corvath_grid_prepare(open.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER),
              CORVATH_OK);
    // The mirror goals lie 20 cells away on one axis and 10 on the other, so each costs 10 + 10 *
    // sqrt(2), about 24.14.
    const std::vector<corvath_point> start{{30, 30}};
    for (const std::vector<corvath_point>& goals :
         {std::vector<corvath_point>{{50, 40}, {10, 20}, {40, 50}, {20, 10}},
          std::vector<corvath_point>{{60, 60}, {20, 10}, {10, 20}, {50, 40}, {40, 50}},
          std::vector<corvath_point>{{40, 50}, {40, 50}, {50, 40}}}) {
      const corvath_nearest_query q = nearest_query(start, goals, CORVATH_RULE_PASS_CORNER);
      size_t goal = 99;
      ASSERT_EQ(corvath_find_nearest(search.get(), open.get(), &q, &goal, nullptr), CORVATH_OK);
      // Only the second list opens with a farther goal: (60, 60) is 30 diagonal steps away, about
      // 42.43, so the first of the tied goals is at index 1. In the third list the same cell comes
      // twice and index 0 must win.
      EXPECT_EQ(goal, goals[0].x == 60 ? 1u : 0u);
      EXPECT_EQ(gridtest::path_points(search.get()).back(), goals[goal]);
    }
    // One goal and the mirror images as starts: the start listed first,
    // the path from it to the goal.
    for (const bool reversed : {false, true}) {
      // The roles are swapped: the vector named start now serves as the list of goals, with (30,
      // 30) as its one entry.
      std::vector<corvath_point> starts{{50, 40}, {10, 20}, {40, 50}, {20, 10}};
      if (reversed) std::reverse(starts.begin(), starts.end());
      // A start that is strictly farther, about 42.43 against 24.14, so the list is not made of
      // ties alone.
      starts.push_back({0, 0});
      const corvath_nearest_query q =
          nearest_query(starts, start, CORVATH_RULE_PASS_CORNER, CORVATH_QUERY_CELLS);
      size_t goal = 9, first = 9;
      ASSERT_EQ(corvath_find_nearest(search.get(), open.get(), &q, &goal, &first), CORVATH_OK);
      EXPECT_EQ(goal, 0u);
      EXPECT_EQ(first, 0u);
      EXPECT_EQ(gridtest::path_points(search.get()).front(), starts[0]);
      EXPECT_EQ(gridtest::path_points(search.get()).back(), start[0]);
      EXPECT_EQ(gridtest::path_cells(search.get()).front(), starts[0]);
      EXPECT_EQ(gridtest::path_cells(search.get()).back(), start[0]);
    }
    // Many goals, the four mirror images last and in either order.
    for (const bool reversed : {false, true}) {
      std::vector<corvath_point> goals;
      // The filler goals stand in columns 62 and 1, at least 29 columns from the start, so each
      // costs 29 or more and none can tie with the mirror images at about 24.14.
      for (int32_t i = 0; i < 300; ++i) goals.push_back({i % 2 == 0 ? 62 : 1, 1 + i % 60});
      const corvath_point mirrors[] = {{50, 40}, {10, 20}, {40, 50}, {20, 10}};
      for (int32_t k = 0; k < 4; ++k) goals.push_back(mirrors[reversed ? 3 - k : k]);
      const corvath_nearest_query q = nearest_query(start, goals, CORVATH_RULE_PASS_CORNER);
      size_t goal = 0;
      ASSERT_EQ(corvath_find_nearest(search.get(), open.get(), &q, &goal, nullptr), CORVATH_OK);
      // The fillers take indices 0 to 299, so the first mirror image is at 300 whichever way round
      // the four are added.
      EXPECT_EQ(goal, 300u);
    }
  }
}

// Goals of equal cost, the first listed lying farther as the crow flies
// (so that it is tried after the other, behind walls): it is the answer,
// whether the search toward it is a query of its own or one toward several
// goals, and whatever farther goals come with it.
TEST(NearestGoal, EqualCostsGoToTheFirstListedWhateverTheirBounds) {
  std::mt19937 rng(testsupport::test_seed(2925));
  Cells c = gridtest::room_cells(80, 60, 10, 0.35, 0.1, rng);
  auto grid = gridtest::grid_of(c);
  auto search = gridtest::new_search();
  // The cost of walking between two cells with no walls in the way. Walls can only add to it, so
  // it is a lower bound on the real cost, and two goals of equal cost can differ in it.
  const auto octile = [](corvath_point a, corvath_point b) {
    const int32_t dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    return std::max(dx, dy) + (M_SQRT2 - 1) * std::min(dx, dy);
  };
  int32_t tied = 0;
  // The pass without tables comes first, because both passes share one grid and nothing here takes
  // the tables away again once they are prepared.
  for (const bool landmarks : {false, true})
    for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
      if (landmarks) {
        ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, rule), CORVATH_OK);
      }
      for (int32_t round = 0; round < 12; ++round) {
        const corvath_point start = gridtest::random_free(c, rng);
        const std::vector<double> cost = fieldtest::dijkstra(c, rule, {start});
        // A pair of equal cost whose octile distances differ most.
        std::map<int64_t, std::vector<corvath_point>> by_cost;
        for (int32_t y = 0; y < c.height; ++y)
          for (int32_t x = 0; x < c.width; ++x) {
            const double d = cost[c.index(x, y)];
            // Costs are grouped after rounding to a millionth, so sums added up in a different
            // order still meet: 1 + sqrt(2) gets the key 2414214. The start itself, at cost 0, and
            // cells out of reach are left out.
            if (!std::isinf(d) && d > 0) by_cost[std::llround(d * 1e6)].push_back({x, y});
          }
        corvath_point far{}, near{};
        // Serves as the least difference worth testing and as the mark for no pair found. Only a
        // greater difference replaces it, so the exact comparison with 0.5 after the loop holds.
        double gap = 0.5;
        for (const auto& [key, cells] : by_cost) {
          // A group with a single cell gives the same cell for both ends, a difference of 0, and
          // so never counts as a pair.
          const auto [lo, hi] = std::minmax_element(
              cells.begin(), cells.end(),
              [&](corvath_point a, corvath_point b) { return octile(start, a) < octile(start, b); });
          if (octile(start, *hi) - octile(start, *lo) > gap) {
            gap = octile(start, *hi) - octile(start, *lo);
            far = *hi;
            near = *lo;
          }
        }
        if (gap == 0.5) continue;
        ++tied;
        const double least = cost[c.index(far.x, far.y)];
        // Up to six extra goals, taken from every 11th column and 7th row, that cost over 1 more
        // than the tied pair. Cells at infinite cost pass the comparison too, so goals out of
        // reach can be among them.
        std::vector<corvath_point> farther;
        for (int32_t y = 0; y < c.height && farther.size() < 6; y += 7)
          for (int32_t x = 0; x < c.width && farther.size() < 6; x += 11)
            if (cost[c.index(x, y)] > least + 1) farther.push_back({x, y});
        SCOPED_TRACE(::testing::Message()
                     << "rule " << rule << " start " << start << " goals " << far << " and " << near << " at "
                     << least << " landmarks " << landmarks);
        // Places the extra goals after the pair, then before it. The index expected for the far
        // goal is therefore the number of goals put ahead of it: 0, then up to 6.
        for (const size_t before : {size_t{0}, farther.size()}) {
          std::vector<corvath_point> goals(farther.begin(),
                                           farther.begin() + static_cast<std::ptrdiff_t>(before));
          // The far goal goes ahead of the near one on purpose: a search that stopped at the first
          // goal it reached by distance bound would answer with the near one.
          goals.push_back(far);
          goals.push_back(near);
          goals.insert(goals.end(), farther.begin() + static_cast<std::ptrdiff_t>(before), farther.end());
          const std::vector<corvath_point> starts{start};
          const corvath_nearest_query q = nearest_query(starts, goals, rule, CORVATH_QUERY_CELLS);
          size_t goal = 99;
          ASSERT_EQ(corvath_find_nearest(search.get(), grid.get(), &q, &goal, nullptr), CORVATH_OK);
          EXPECT_EQ(goal, before);
          double length = 0;
          corvath_path_length(search.get(), &length);
          EXPECT_TRUE(fieldtest::close(length, least, 1e-9)) << length;
          EXPECT_EQ(gridtest::path_points(search.get()).back(), far);
          EXPECT_EQ(gridtest::path_cells(search.get()).back(), far);
          EXPECT_EQ(gridtest::check_path(c, gridtest::path_points(search.get()), start, far, false), "");
        }
      }
    }
  // Rounds without a fitting pair are skipped, so this makes sure that enough of them were really
  // tested.
  EXPECT_GT(tied, 10) << "too few goals of equal cost to test";
}

// With a cost layer: the least cost from the starts (steps priced as
// walked from them) under both cost rules, against the reference.
TEST(NearestGoal, HonoursTheCostLayer) {
  std::mt19937 rng(testsupport::test_seed(2922));
  auto search = gridtest::new_search();
  const Cells c = gridtest::room_cells(60, 40, 10, 0.6, 0.08, rng);
  auto grid = gridtest::grid_of(c);
  fieldtest::Costs costs;
  // One whole-number cost from 1 to 5 for each cell, walls included, as the layer is indexed like
  // the grid. The width passed below is the row stride.
  for (size_t i = 0; i < c.walls.size(); ++i) costs.values.push_back(1.0f + static_cast<float>(rng() % 5));
  ASSERT_EQ(corvath_grid_set_costs(grid.get(), costs.values.data(), c.width), CORVATH_OK);
  for (int32_t round = 0; round < 12; ++round)
    for (const corvath_cost_rule cost_rule : {CORVATH_COST_MEAN, CORVATH_COST_ENTER})
      for (const corvath_move_rule rule : fieldtest::kRules) {
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << " cost rule " << cost_rule << " rule " << rule);
        // The cost rule is set in two places, here for the reference and in the query below. They
        // have to change together or the two sides would price steps differently.
        costs.rule = cost_rule;
        const std::vector<corvath_point> starts = random_cells_of(c, rng, 1 + round % 2);
        const std::vector<corvath_point> goals = random_cells_of(c, rng, round % 3 == 0 ? 30 : 5);
        const std::vector<double> cost = fieldtest::dijkstra(c, rule, starts, costs, false);
        double want = kInf;
        for (const corvath_point g : goals)
          want = std::min(want, c.wall(g.x, g.y) ? kInf : cost[c.index(g.x, g.y)]);
        corvath_nearest_query q = nearest_query(starts, goals, rule, CORVATH_QUERY_CELLS);
        q.cost_rule = cost_rule;
        size_t goal = 0;
        const corvath_status st = corvath_find_nearest(search.get(), grid.get(), &q, &goal, nullptr);
        if (std::isinf(want)) {
          ASSERT_EQ(st, CORVATH_NO_PATH);
          continue;
        }
        ASSERT_EQ(st, CORVATH_OK);
        double got = 0;
        // Compares the path cost, not its length as in the tests above, because with a layer the
        // two differ.
        corvath_path_cost(search.get(), &got);
        ASSERT_TRUE(fieldtest::close(got, want, 1e-9)) << got << " want " << want;
        ASSERT_TRUE(fieldtest::close(
            fieldtest::walked_cost(c, rule, gridtest::path_cells(search.get()), costs), want, 1e-9));
        // Only the end of the path is tied to the reported goal here; which of several equal goals
        // wins is left to the other tests.
        EXPECT_EQ(gridtest::path_points(search.get()).back(), goals[goal]);
      }
}

TEST(NearestGoal, BadInputGivesAStatusAndNoPath) {
  auto grid = gridtest::new_grid(10, 8);
  auto search = gridtest::new_search();
  // On this 10 by 8 grid y runs from 0 to 7, so (0, 8) is just past the edge. It comes second,
  // after a valid cell, so a check of the first entry alone would miss it.
  const std::vector<corvath_point> one = {{1, 1}}, two = {{5, 5}, {7, 2}}, outside = {{5, 5}, {0, 8}};
  corvath_nearest_query small = nearest_query(one, two, CORVATH_RULE_PASS_CORNER);
  // One byte short is enough to be refused. Each broken query starts as a valid one with a single
  // field changed, so the status can only come from that field.
  small.struct_size -= 1;
  corvath_nearest_query no_goals = nearest_query(one, two, CORVATH_RULE_PASS_CORNER);
  no_goals.goal_count = 0;
  corvath_nearest_query null_starts = nearest_query(one, two, CORVATH_RULE_PASS_CORNER);
  null_starts.starts = nullptr;
  corvath_nearest_query bad_rule = nearest_query(one, two, CORVATH_RULE_PASS_CORNER);
  const int32_t nine = 9;
  // Copies the bytes of 9 into the field, which avoids making an out-of-range enum value with a
  // cast.
  std::memcpy(&bad_rule.rule, &nine, sizeof nine);
  const struct {
    const char* what;
    corvath_nearest_query query;
    corvath_status want;
  } cases[] = {
      {"short struct", small, CORVATH_BAD_ARGUMENT},
      {"no goals", no_goals, CORVATH_BAD_ARGUMENT},
      {"null starts", null_starts, CORVATH_BAD_ARGUMENT},
      {"unknown rule", bad_rule, CORVATH_BAD_ARGUMENT},
      {"unknown flag", nearest_query(one, two, CORVATH_RULE_PASS_CORNER, CORVATH_QUERY_TRACE),
       CORVATH_BAD_ARGUMENT},
      {"goal outside", nearest_query(one, outside, CORVATH_RULE_PASS_CORNER), CORVATH_OUT_OF_RANGE},
      {"start outside", nearest_query(outside, one, CORVATH_RULE_PASS_CORNER), CORVATH_OUT_OF_RANGE},
  };
  const corvath_nearest_query good = nearest_query(one, two, CORVATH_RULE_PASS_CORNER);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A good query first leaves a path in the search, so the empty path after the bad one shows
    // that the failed call cleared it. It also shows that both output pointers may be null.
    ASSERT_EQ(corvath_find_nearest(search.get(), grid.get(), &good, nullptr, nullptr), CORVATH_OK);
    // 77 is no valid index for these short lists; finding it unchanged afterwards proves that a
    // failed call writes neither output.
    size_t goal = 77, start = 77;
    EXPECT_EQ(corvath_find_nearest(search.get(), grid.get(), &k.query, &goal, &start), k.want);
    EXPECT_TRUE(gridtest::path_points(search.get()).empty());
    EXPECT_EQ(goal, 77u);
    EXPECT_EQ(start, 77u);
  }
  EXPECT_EQ(corvath_find_nearest(nullptr, grid.get(), &good, nullptr, nullptr), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_find_nearest(search.get(), nullptr, &good, nullptr, nullptr), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_find_nearest(search.get(), grid.get(), nullptr, nullptr, nullptr), CORVATH_BAD_ARGUMENT);
  // Goals that are all walls, or all in another region: no path.
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 5, 5, 1), CORVATH_OK);
  // Walls off the whole column x = 6. The goal (5, 5) is now a wall itself and (7, 2) lies beyond
  // the column from the start (1, 1), so the query that succeeded above has nothing left to reach.
  ASSERT_EQ(corvath_grid_fill_rect(grid.get(), 6, 0, 1, 8, 1), CORVATH_OK);
  EXPECT_EQ(corvath_find_nearest(search.get(), grid.get(), &good, nullptr, nullptr), CORVATH_NO_PATH);
  // A start on a goal: cost 0.
  const corvath_nearest_query same = nearest_query(one, one, CORVATH_RULE_FOUR_WAY);
  size_t goal = 5, start = 5;
  ASSERT_EQ(corvath_find_nearest(search.get(), grid.get(), &same, &goal, &start), CORVATH_OK);
  EXPECT_EQ(goal, 0u);
  EXPECT_EQ(start, 0u);
  // The path is the one shared cell, not an empty list, which tells this case apart from no path.
  EXPECT_EQ(gridtest::path_points(search.get()), one);
}

// The nearest goal found first, then goals tried after it that no path
// reaches (the labels not yet current after cell edits let them through):
// the answer is still the first goal's path, not the emptied memory of the
// last query.
TEST(NearestGoal, UnreachableGoalsTriedLastKeepTheAnswer) {
  // Row y of the grid, with # for a wall. The start (3, 2) is joined to the left part through (2,
  // 2), while (5, 0) and (5, 1) form a closed pocket on the right.
  const char* rows[] = {".##.#.", "...##.", "....##"};
  auto grid = gridtest::new_grid(6, 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 6; ++x)
      ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, rows[y][x] == '#'), CORVATH_OK);
  auto search = gridtest::new_search();
  // The nearest goal is listed first, (0, 0) can be reached at a higher cost, and (5, 1) in the
  // pocket is listed twice, so the search can meet a hopeless goal more than once.
  const std::vector<corvath_point> starts{{3, 2}}, goals{{1, 1}, {0, 0}, {5, 1}, {5, 1}};
  const corvath_nearest_query q = nearest_query(starts, goals, CORVATH_RULE_NO_CORNER_CUT);
  size_t goal = 99;
  // The walls were set cell by cell just above with no prepare call in between, and that is the
  // state this test needs.
  ASSERT_EQ(corvath_find_nearest(search.get(), grid.get(), &q, &goal, nullptr), CORVATH_OK);
  EXPECT_EQ(goal, 0u);
  double cost = 0;
  ASSERT_EQ(corvath_path_cost(search.get(), &cost), CORVATH_OK);
  // One straight step to (2, 2) and one diagonal to (1, 1), which is allowed as (1, 2) and (2, 1)
  // are both free. The direct diagonal from (3, 2) to (2, 1) would cut the corner of the wall at
  // (3, 1).
  EXPECT_NEAR(cost, 1 + M_SQRT2, 1e-12);
  const std::vector<corvath_point> points = gridtest::path_points(search.get());
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.front(), starts[0]);
  EXPECT_EQ(points.back(), goals[0]);
}

}  // namespace
