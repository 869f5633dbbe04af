// The shortest-path search's landmark distances: the table against the
// exact distances from its landmarks, the estimate made of it against the
// exact distances to a goal (never above, never falling by more than a
// step), distances beyond the cap, searches with the table against the
// Dijkstra reference while edits come between queries and the table is
// built over them, and the build's memory refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_grid.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/landmark_checks.h"
#include "test_support/shortest_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;
using testsupport::LandmarkGrid;
using testsupport::ReferenceDistances;
using testsupport::rule_name;

constexpr MoveRule kRules[] = {MoveRule::kToolkit, MoveRule::kNoCornerCut};
int rule_index(MoveRule r) { return r == MoveRule::kNoCornerCut ? 1 : 0; }

struct Kind {
  const char* name;
  int32_t size;
  void (*build)(int32_t size, std::mt19937& rng);  // into the process area
};

const Kind kScatter10{"random walls 10%", 64,
                      [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.10, r); }};
const Kind kScatter35{"random walls 35%", 72,
                      [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.35, r); }};
const Kind kRooms{"rooms with doors", 80,
                  [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 8, 0.6, 0.02, r); }};
const Kind kMaze{"maze", 64, [](int32_t n, std::mt19937& r) { testsupport::build_maze(n, 1, 0.05, r); }};
const Kind kSerpentine{"serpentine", 40, [](int32_t n, std::mt19937&) { testsupport::build_serpentine(n); }};
const Kind kKinds[] = {kScatter10, kScatter35, kRooms, kMaze, kSerpentine};
// No region holds a quarter of the free cells: the build tries several probes.
const Kind kClosedRooms{"closed rooms", 64,
                        [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 16, 0.0, 0.0, r); }};

std::unique_ptr<LandmarkGrid> make_grid(const Kind& kind, int32_t size, std::mt19937& rng) {
  kind.build(size, rng);
  auto f = std::make_unique<LandmarkGrid>(size);
  EXPECT_TRUE(f->built);
  testsupport::take_process_area(*f);
  return f;
}

std::string describe(const ShortestQuery& q) {
  return std::string(rule_name(q.rule)) + " (" + std::to_string(q.start_x) + ", " +
         std::to_string(q.start_y) + ") -> (" + std::to_string(q.goal_x) + ", " + std::to_string(q.goal_y) +
         ")";
}

// A free cell the reference reached, at random, on an area of width x
// height cells or `size` a side.
Cell reached_cell(const ReferenceDistances& d, int32_t width, int32_t height, std::mt19937& rng) {
  for (;;) {
    const Cell c{testsupport::pick(rng, 1, width - 2), testsupport::pick(rng, 1, height - 2)};
    if (d.reached[static_cast<size_t>(c.y) * static_cast<size_t>(width) + static_cast<size_t>(c.x)]) return c;
  }
}
Cell reached_cell(const ReferenceDistances& d, int32_t size, std::mt19937& rng) {
  return reached_cell(d, size, size, rng);
}

// Counts of nodes expanded, with the grid's landmarks and without.
struct Expanded {
  uint64_t with = 0, without = 0;
};

// One query on the grid as it stands, then again with landmarks off: both
// must give `expected` (-1: no path). Switching them off and on leaves the
// build's state as it was.
void expect_exact(const LandmarkGrid& f, ShortestMemory& m, const ShortestQuery& q, double expected,
                  const std::string& where, Expanded* expanded = nullptr, bool also_off = true) {
  const double tolerance = 1e-9 * (1 + expected);
  for (const bool off : {false, true}) {
    if (off && !also_off) break;
    shortest_landmarks_set_off(f.grid, off);
    const ShortestStatus s = shortest_path_on_grid(f.grid, m, q);
    shortest_landmarks_set_off(f.grid, false);
    const std::string what = where + " " + describe(q) + (off ? " landmarks off" : " landmarks on");
    if (expected < 0) {
      EXPECT_EQ(s, ShortestStatus::kNoPath) << what;
      continue;
    }
    ASSERT_EQ(s, ShortestStatus::kFound) << what;
    EXPECT_NEAR(m.length, expected, tolerance) << what;
    if (expanded) (off ? expanded->without : expanded->with) += m.expanded;
  }
}

bool ready(const LandmarkGrid& f, MoveRule rule) {
  return shortest_landmarks_stats(f.grid).ready[rule_index(rule)];
}

TEST(ShortestLandmarks, TableHoldsTheExactDistancesFromFarApartLandmarks) {
  const uint32_t seed = testsupport::test_seed(6061);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (const Kind& kind : {kScatter10, kScatter35, kRooms, kMaze, kSerpentine, kClosedRooms}) {
    const auto f = make_grid(kind, kind.size, rng);
    const GridView view = f->view();
    for (const MoveRule rule : kRules) {
      const std::string where = std::string(kind.name) + " " + rule_name(rule);
      ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
      const uint32_t* table = testsupport::ready_table(f->grid, rule);
      ASSERT_NE(table, nullptr) << where;
      const testsupport::TableCheck check = testsupport::check_table(table, view, rule);
      EXPECT_EQ(check.problem, "") << where;
      EXPECT_EQ(check.landmarks.size(), static_cast<size_t>(testsupport::landmarks_of(kind.size))) << where;
      EXPECT_EQ(check.capped, 0) << where;
    }
  }
}

// Freed cells patch a ready table in place, at the next query: from a table
// of exact distances the patch gives the exact distances of the new walls,
// also when a freed cell joins regions (closed rooms opened) or many cells
// are freed at once; freed cells after added walls keep both properties of
// the estimate.
TEST(ShortestLandmarks, FreedCellsArePatchedToTheExactDistances) {
  const uint32_t seed = testsupport::test_seed(7123);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const Kind& kind : {kScatter35, kRooms, kMaze, kClosedRooms})
    for (const MoveRule rule : kRules)
      for (const int cells : {1, 6, 40}) {
        const std::string where =
            std::string(kind.name) + " " + rule_name(rule) + ", " + std::to_string(cells) + " freed";
        const int32_t size = std::min<int32_t>(kind.size, 64);  // patched in one step
        const auto f = make_grid(kind, size, rng);
        ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
        const uint64_t patches = shortest_landmarks_stats(f->grid).patches;
        for (int i = 0; i < cells;) {
          const int32_t x = testsupport::pick(rng, 1, size - 2), y = testsupport::pick(rng, 1, size - 2);
          if (wall_at(f->grid, x, y)) grid_delete_wall(f->grid, x, y), ++i;
        }
        EXPECT_FALSE(ready(*f, rule)) << where;
        GridView view = f->view();
        const auto [gx, gy] = testsupport::random_free_cell(view, rng);
        const ReferenceDistances to_goal = testsupport::reference_distances(view, {gx, gy}, rule);
        const Cell start = reached_cell(to_goal, size, rng);
        expect_exact(*f, m, {start.x, start.y, gx, gy, rule, false},
                     to_goal.cost[static_cast<size_t>(start.y) * size + start.x].value(), where, nullptr);
        ASSERT_TRUE(ready(*f, rule)) << where << ": not patched by the first query";
        EXPECT_EQ(shortest_landmarks_stats(f->grid).patches, patches + 1) << where;
        EXPECT_EQ(
            testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule, false).problem, "")
            << where;

        for (int i = 0; i < 10; ++i) {
          const auto [x, y] = testsupport::random_free_cell(view, rng);
          grid_add_wall(f->grid, x, y);
        }
        for (int i = 0; i < cells;) {
          const int32_t x = testsupport::pick(rng, 1, size - 2), y = testsupport::pick(rng, 1, size - 2);
          if (wall_at(f->grid, x, y)) grid_delete_wall(f->grid, x, y), ++i;
        }
        ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
        view = f->view();
        EXPECT_EQ(testsupport::bounds_problem(testsupport::ready_table(f->grid, rule), view, rule, rng, 1),
                  "")
            << where << ", after added walls and freed cells";
      }
}

TEST(ShortestLandmarks, AreasWithNoFreeCellOrOneAreMeasuredToo) {
  for (const bool one_free : {false, true}) {
    CreateArea(16);
    for (int32_t y = 1; y < 15; ++y)
      for (int32_t x = 1; x < 15; ++x)
        if (!one_free || x != 6 || y != 9) AddWall(x, y);
    LandmarkGrid f(16);
    ASSERT_TRUE(f.built);
    testsupport::take_process_area(f);
    const GridView view = f.view();
    for (const MoveRule rule : kRules) {
      const std::string where = std::string(one_free ? "one free cell " : "no free cell ") + rule_name(rule);
      ASSERT_TRUE(shortest_landmarks_finish(f.grid, rule)) << where;
      const uint32_t* table = testsupport::ready_table(f.grid, rule);
      ASSERT_NE(table, nullptr) << where;
      const testsupport::TableCheck check = testsupport::check_table(table, view, rule);
      EXPECT_EQ(check.problem, "") << where;
      for (const Cell& l : check.landmarks) EXPECT_EQ(l, (Cell{6, 9})) << where;
      ShortestMemory m;
      const testsupport::FreedAtEnd freed{m};
      EXPECT_EQ(shortest_path_on_grid(f.grid, m, {6, 9, 6, 9, rule, false}),
                one_free ? ShortestStatus::kFound : ShortestStatus::kNoPath)
          << where;
      EXPECT_EQ(shortest_path_on_grid(f.grid, m, {6, 9, 2, 2, rule, false}), ShortestStatus::kNoPath)
          << where;
    }
  }
}

TEST(ShortestLandmarks, EstimateStaysBelowTheDistanceAndFallsByAtMostAStepAlsoAfterAddedWalls) {
  const uint32_t seed = testsupport::test_seed(7172);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  for (const Kind& kind : kKinds)
    for (const MoveRule rule : kRules) {
      const auto f = make_grid(kind, kind.size, rng);
      const std::string where = std::string(kind.name) + " " + rule_name(rule);
      ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
      const uint32_t* table = testsupport::ready_table(f->grid, rule);
      ASSERT_NE(table, nullptr) << where;
      GridView view = f->view();
      int64_t sharper = 0;
      for (int i = 0; i < 4; ++i) {
        const auto [x, y] = testsupport::random_free_cell(view, rng);
        const Cell goal{x, y};
        const testsupport::BoundCheck b = testsupport::check_bounds(
            table, view, rule, goal, testsupport::reference_distances(view, goal, rule));
        EXPECT_EQ(b.problem, "") << where;
        sharper += b.sharper;
      }
      EXPECT_GT(sharper, 0) << where << ": the landmarks never beat the octile distance";
      // Added walls only lengthen paths: the table stays in use and both
      // properties still hold on the new walls.
      for (int i = 0; i < 25; ++i) {
        const auto [x, y] = testsupport::random_free_cell(view, rng);
        grid_add_wall(f->grid, x, y);
        view.walls[view.index(x, y)] = 1;
      }
      ASSERT_TRUE(ready(*f, rule)) << where << ": added walls set the table aside";
      ASSERT_EQ(testsupport::ready_table(f->grid, rule), table) << where;
      EXPECT_EQ(testsupport::bounds_problem(table, view, rule, rng, 3), "") << where << " after added walls";
    }
}

TEST(ShortestLandmarks, DistancesBeyondTheCapKeepBothPropertiesAndSearchesStayExact) {
  // About 79 000 steps from one end of the corridor to the other.
  constexpr int32_t kSize = 400;
  std::mt19937 rng(testsupport::test_seed(8283));
  const auto f = make_grid(kSerpentine, kSize, rng);
  const GridView view = f->view();
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const MoveRule rule : kRules) {
    const std::string where = rule_name(rule);
    ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
    const uint32_t* table = testsupport::ready_table(f->grid, rule);
    ASSERT_NE(table, nullptr) << where;
    const testsupport::TableCheck check = testsupport::check_table(table, view, rule);
    EXPECT_EQ(check.problem, "") << where;
    EXPECT_GT(check.capped, 0) << where << ": no distance reached the cap";
    ASSERT_EQ(check.landmarks.size(), static_cast<size_t>(testsupport::landmarks_of(view))) << where;
    // Goals at the two ends (where the other end is capped) and in the middle.
    for (const Cell goal : {check.landmarks[0], check.landmarks[1], Cell{kSize / 2, kSize / 2 - 1}}) {
      const ReferenceDistances to_goal = testsupport::reference_distances(view, goal, rule);
      EXPECT_EQ(testsupport::check_bounds(table, view, rule, goal, to_goal).problem, "") << where;
      for (int i = 0; i < 3; ++i) {
        const Cell start = i == 0 ? (goal == check.landmarks[0] ? check.landmarks[1] : check.landmarks[0])
                                  : reached_cell(to_goal, kSize, rng);
        const ShortestQuery q{start.x, start.y, goal.x, goal.y, rule, false};
        expect_exact(*f, m, q, to_goal.cost[static_cast<size_t>(start.y) * kSize + start.x].value(), where);
      }
    }
  }
}

// Single edits and bulk edits between queries on areas built in one step
// (up to 64 x 64): a table that was ready is patched by the first query
// after a freed cell; after a bulk edit (or a freed cell before the table
// was ever ready) it is rebuilt from the second query; it stays ready
// after an added wall; and every answer is the reference's with landmarks
// on and off.
TEST(ShortestLandmarks, SearchesMatchTheReferenceWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(9394);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  struct Case {
    Kind kind;
    int32_t size;
    bool winding;  // where the landmarks must save expansions
  };
  const Case cases[] = {
      {kScatter10, 64, false}, {kScatter35, 48, false}, {kRooms, 64, true}, {kMaze, 56, true}};
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const auto& [kind, size, winding] : cases) {
    const auto f = make_grid(kind, size, rng);
    int since_freed[2] = {0, 0};  // queries per rule since the latest freeing edit
    int ready_after[2] = {2, 2};  // queries after it that the table takes to be ready
    Expanded expanded;
    for (int round = 0; round < 24 && !HasFailure(); ++round) {
      std::string where = std::string(kind.name) + " round " + std::to_string(round);
      if (round > 0) {
        const bool was_ready[2] = {ready(*f, kRules[0]), ready(*f, kRules[1])};
        bool freeing = true, bulk = false;
        if (round % 8 == 0) {
          bulk = true;
          kind.build(size, rng);
          testsupport::take_process_area(*f);
          where += " after a bulk edit";
        } else {
          const int32_t x = testsupport::pick(rng, 1, size - 2), y = testsupport::pick(rng, 1, size - 2);
          freeing = wall_at(f->grid, x, y) != 0;
          if (freeing)
            grid_delete_wall(f->grid, x, y);
          else
            grid_add_wall(f->grid, x, y);
          where += freeing ? " after a freed cell" : " after an added wall";
        }
        for (const MoveRule rule : kRules) {
          const int r = rule_index(rule);
          if (freeing) {
            since_freed[r] = 0;
            ready_after[r] = was_ready[r] && !bulk ? 1 : 2;
          }
          EXPECT_EQ(ready(*f, rule), freeing ? false : was_ready[r]) << where << " " << rule_name(rule);
        }
      }
      const GridView view = f->view();
      for (const MoveRule rule : kRules)
        for (int i = 0; i < 3; ++i) {
          const auto [gx, gy] = testsupport::random_free_cell(view, rng);
          const ReferenceDistances to_goal = testsupport::reference_distances(view, {gx, gy}, rule);
          const Cell start = reached_cell(to_goal, size, rng);
          const ShortestQuery q{start.x, start.y, gx, gy, rule, false};
          expect_exact(*f, m, q, to_goal.cost[static_cast<size_t>(start.y) * size + start.x].value(), where,
                       &expanded);
          const int r = rule_index(rule);
          ++since_freed[r];
          EXPECT_EQ(ready(*f, rule), since_freed[r] >= ready_after[r])
              << where << " " << describe(q) << ", query " << since_freed[r] << " since the freeing edit";
        }
    }
    if (winding) {
      EXPECT_LT(expanded.with, expanded.without) << kind.name << ": the landmarks saved no expansion";
    }
  }
}

// Exact lengths from a few sources to goals they reach, for one rule.
struct Problem {
  ShortestQuery query;
  double length;
};

std::vector<Problem> make_problems(const GridView& g, MoveRule rule, std::mt19937& rng, int sources,
                                   int per_source) {
  std::vector<Problem> out;
  for (int s = 0; s < sources; ++s) {
    const auto [sx, sy] = testsupport::random_free_cell(g, rng);
    const ReferenceDistances d = testsupport::reference_distances(g, {sx, sy}, rule);
    for (int i = 0; i < per_source; ++i) {
      const Cell goal = reached_cell(d, g.width, g.height, rng);
      out.push_back({{sx, sy, goal.x, goal.y, rule, false}, d.cost[g.index(goal.x, goal.y)].value()});
    }
  }
  return out;
}

struct BuildRun {
  int queries = 0;  // until the table was ready
  uint64_t steps = 0;
};

// Queries the problems in turn until the rule's table is ready, or at most
// `limit` queries (a step does at least 128 cells' work, so a count bounds
// the build without a clock). Every answer must be exact (every 16th with
// landmarks off too), and the table must not be ready before a build
// completes.
BuildRun query_until_ready(const LandmarkGrid& f, ShortestMemory& m, const std::vector<Problem>& problems,
                           int limit, const std::string& where, int stop_after_steps = 0) {
  BuildRun run;
  const MoveRule rule = problems.front().query.rule;
  const ShortestLandmarkStats first = shortest_landmarks_stats(f.grid);
  for (int i = 0; i < limit && !::testing::Test::HasFailure(); ++i) {
    const Problem& p = problems[static_cast<size_t>(i) % problems.size()];
    const ShortestLandmarkStats before = shortest_landmarks_stats(f.grid);
    expect_exact(f, m, p.query, p.length, where + " query " + std::to_string(i), nullptr, i % 16 == 0);
    const ShortestLandmarkStats after = shortest_landmarks_stats(f.grid);
    EXPECT_LE(after.steps, before.steps + 1) << where;
    EXPECT_EQ(after.ready[rule_index(rule)], after.builds > before.builds || after.patches > before.patches ||
                                                 before.ready[rule_index(rule)])
        << where << " query " << i;
    run.queries = i + 1;
    run.steps = after.steps - first.steps;
    if (after.ready[rule_index(rule)]) break;
    if (stop_after_steps > 0 && run.steps >= static_cast<uint64_t>(stop_after_steps)) break;
  }
  return run;
}

// A larger area, built over many queries: answers stay exact while it is
// built, while freed cells are patched in (one freed in the middle of the
// patch for another) and when walls are added in the middle of a patch;
// after each build or patch the table holds the exact distances (or, with
// walls added meanwhile, keeps both properties of the estimate).
TEST(ShortestLandmarks, LargerAreaIsBuiltOverQueriesWithEditsDuringTheBuild) {
  const uint32_t seed = testsupport::test_seed(1051);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSize = 160;
  constexpr int kLimit = 40000;
  const Kind rooms{"rooms", kSize,
                   [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 12, 0.7, 0.03, r); }};
  const auto f = make_grid(rooms, kSize, rng);
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  uint64_t steps = 0, builds = 0;
  const auto free_a_wall = [&](const GridView& view) {
    for (;;) {
      const int32_t x = testsupport::pick(rng, 1, kSize - 2), y = testsupport::pick(rng, 1, kSize - 2);
      if (view.wall(x, y)) return grid_delete_wall(f->grid, x, y);
    }
  };
  for (const MoveRule rule : kRules) {
    const std::string where = rule_name(rule);
    GridView view = f->view();
    // From the bulk edit that made the area.
    BuildRun run =
        query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit, where + " first build");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
    EXPECT_EQ(testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule).problem, "")
        << where;
    steps += run.steps, ++builds;

    // A freed cell, and another while the patch for the first is under way:
    // the patched table holds the exact distances again.
    free_a_wall(view);
    EXPECT_FALSE(ready(*f, rule)) << where;
    view = f->view();
    run = query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit,
                            where + " after a freed cell", 3);
    steps += run.steps;
    free_a_wall(view);
    EXPECT_FALSE(ready(*f, rule)) << where;
    view = f->view();
    run = query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit,
                            where + " after a second freed cell");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not patched after " << run.queries << " queries";
    EXPECT_EQ(testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule, false).problem,
              "")
        << where << " patched after two freed cells";
    steps += run.steps, ++builds;

    // Walls added in the middle of a patch: what it lowered before them
    // measured the old walls, what after the new ones; both bound the new
    // distances.
    free_a_wall(view);
    view = f->view();
    run = query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit,
                            where + " before added walls", 3);
    steps += run.steps;
    for (int i = 0; i < 40; ++i) {
      const auto [x, y] = testsupport::random_free_cell(view, rng);
      grid_add_wall(f->grid, x, y);
      view.walls[static_cast<size_t>(y) * kSize + x] = 1;
    }
    run =
        query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit, where + " after added walls");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
    steps += run.steps, ++builds;
    const uint32_t* table = testsupport::ready_table(f->grid, rule);
    EXPECT_EQ(testsupport::bounds_problem(table, view, rule, rng, 3), "")
        << where << " walls added during the build";

    // A bulk edit sets the table aside like a freed cell.
    rooms.build(kSize, rng);
    testsupport::take_process_area(*f);
    EXPECT_FALSE(ready(*f, rule)) << where;
    view = f->view();
    run =
        query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit, where + " after a bulk edit");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not rebuilt after " << run.queries << " queries";
    EXPECT_EQ(testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule).problem, "")
        << where << " after a bulk edit";
    steps += run.steps, ++builds;
  }
  // Steps last a quarter of the latest query's time (at least 20 us): a
  // build in one step would need a query stalled for longer than four
  // builds. Every build in one step means the area was not built over queries.
  EXPECT_GT(steps, builds) << "every build of a 160 x 160 area took a single step";
}

// The build's memory refused, request by request: the table's allocation
// (bitmap pool) and its passes' open list (list pool). The query that takes
// the step still answers exactly, the build is not tried again until the
// next freeing edit, after which the table is built, and nothing is held
// once the grid and the search memory are released.
struct RefusalRun {
  uint64_t requests = 0;  // made by the query that takes the step (k = 0)
  bool cost_the_build = false;
};

// The scenario with the pool's k-th request of that query refused (0: none).
// The process area holds the walls.
RefusalRun refuse_during_the_build(MoveRule rule, MemoryPool& pool, uint64_t k, std::mt19937& rng,
                                   const std::string& where) {
  RefusalRun run;
  const int32_t kSize = g_grid.width;  // the process area is a square
  const auto f = std::make_unique<LandmarkGrid>(kSize);
  EXPECT_TRUE(f->built);
  testsupport::take_process_area(*f);
  GridView view = f->view();
  const auto [gx, gy] = testsupport::random_free_cell(view, rng);
  const Cell goal{gx, gy};
  const ReferenceDistances to_goal = testsupport::reference_distances(view, goal, rule);
  const Cell start = reached_cell(to_goal, kSize, rng);
  const ShortestQuery q{start.x, start.y, goal.x, goal.y, rule, false};
  const double length = to_goal.cost[static_cast<size_t>(start.y) * kSize + start.x].value();
  Cell walled = start;
  while (walled == start || walled == goal) {
    const auto [x, y] = testsupport::random_free_cell(view, rng);
    walled = {x, y};
  }
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  // The first query after the bulk edit brings the other derived maps up
  // and grows the search memory; the second takes the step.
  expect_exact(*f, m, q, length, where);
  EXPECT_FALSE(ready(*f, rule)) << where;
  const uint64_t seen = pool_stats(pool).requests;
  const ShortestLandmarkStats before = shortest_landmarks_stats(f->grid);
  if (k > 0) pool_fail_nth(pool, k);
  const ShortestStatus s = shortest_path_on_grid(f->grid, m, q);
  const bool fired = pool.fail_at == 0;
  pool_fail_nth(pool, 0);
  run.requests = pool_stats(pool).requests - seen;
  EXPECT_TRUE(k == 0 || fired) << where << ": the query made fewer requests than counted";
  EXPECT_EQ(s, ShortestStatus::kFound) << where;
  EXPECT_NEAR(m.length, length, 1e-9) << where;
  const ShortestLandmarkStats after = shortest_landmarks_stats(f->grid);
  if (k == 0) {
    EXPECT_TRUE(after.ready[rule_index(rule)]) << where;
  }
  if (after.ready[rule_index(rule)]) return run;
  run.cost_the_build = true;
  EXPECT_EQ(after.builds, before.builds) << where;
  // Not tried again: not after more queries, nor after an added wall.
  expect_exact(*f, m, q, length, where + " next query");
  grid_add_wall(f->grid, walled.x, walled.y);
  view = f->view();
  const ReferenceDistances walled_in = testsupport::reference_distances(view, goal, rule);
  const size_t at = static_cast<size_t>(start.y) * kSize + start.x;
  for (int i = 0; i < 2; ++i)
    expect_exact(*f, m, q, walled_in.reached[at] ? walled_in.cost[at].value() : -1,
                 where + " after an added wall");
  EXPECT_FALSE(ready(*f, rule)) << where << ": retried before a freeing edit";
  EXPECT_EQ(shortest_landmarks_stats(f->grid).steps, after.steps) << where << ": retried";
  if (k % 2 == 0) {
    // Building it at once tries again.
    EXPECT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
    EXPECT_TRUE(ready(*f, rule)) << where << ": not built by shortest_landmarks_finish";
    if (const uint32_t* table = testsupport::ready_table(f->grid, rule)) {
      EXPECT_EQ(testsupport::check_table(table, view, rule).problem, "") << where;
    }
  }
  // The next freeing edit builds it, from the second query on.
  grid_delete_wall(f->grid, walled.x, walled.y);
  view = f->view();
  EXPECT_FALSE(ready(*f, rule)) << where;
  for (int i = 0; i < 2; ++i) expect_exact(*f, m, q, length, where + " after a freed cell");
  EXPECT_TRUE(ready(*f, rule)) << where << ": not built after the freeing edit";
  if (const uint32_t* table = testsupport::ready_table(f->grid, rule)) {
    EXPECT_EQ(testsupport::check_table(table, view, rule).problem, "") << where;
  }
  return run;
}

TEST(ShortestLandmarks, RefusedMemoryCostsTheBuildButNoAnswer) {
  const uint32_t seed = testsupport::test_seed(1213);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  struct PoolCase {
    const char* name;
    MemoryPool& (*pool)();
  };
  const PoolCase pools[] = {{"bitmap", bitmap_pool}, {"list", list_pool}};
  for (const MoveRule rule : kRules)
    for (const PoolCase& pc : pools) {
      uint64_t requests = 0, cost_the_build = 0;
      for (uint64_t k = 0; k <= requests && !HasFailure(); ++k) {
        const std::string where = std::string(rule_name(rule)) + " " + pc.name + " pool, request " +
                                  std::to_string(k) + " of " + std::to_string(requests);
        std::mt19937 rng(seed);
        kRooms.build(64, rng);  // built in one step
        const PoolStats bitmaps = pool_stats(bitmap_pool()), lists = pool_stats(list_pool());
        const RefusalRun run = refuse_during_the_build(rule, pc.pool(), k, rng, where);
        if (k == 0) requests = run.requests;
        cost_the_build += run.cost_the_build;
        const PoolStats bitmaps_after = pool_stats(bitmap_pool()), lists_after = pool_stats(list_pool());
        EXPECT_EQ(bitmaps_after.live_blocks, bitmaps.live_blocks) << where << ": bitmap blocks held";
        EXPECT_EQ(bitmaps_after.live_bytes, bitmaps.live_bytes) << where << ": bitmap bytes held";
        EXPECT_EQ(lists_after.live_blocks, lists.live_blocks) << where << ": list blocks held";
        EXPECT_EQ(lists_after.live_bytes, lists.live_bytes) << where << ": list bytes held";
      }
      EXPECT_GT(cost_the_build, 0u) << rule_name(rule) << " " << pc.name
                                    << " pool: no refused request reached the build";
    }
}

// shortest_landmarks_finish with each of its requests refused: false (and
// nothing held), and the next call builds the table.
TEST(ShortestLandmarks, FinishWithoutMemoryAnswersFalseAndTheNextCallBuilds) {
  std::mt19937 rng(testsupport::test_seed(1415));
  kMaze.build(64, rng);
  for (MemoryPool& (*pool)() : {bitmap_pool, list_pool})
    for (uint64_t k = 1, requests = 1; k <= requests && !HasFailure(); ++k) {
      const std::string where = std::string(pool == bitmap_pool ? "bitmap" : "list") + " pool, request " +
                                std::to_string(k) + " of " + std::to_string(requests);
      const PoolStats bitmaps = pool_stats(bitmap_pool()), lists = pool_stats(list_pool());
      {
        const auto f = std::make_unique<LandmarkGrid>(64);
        ASSERT_TRUE(f->built);
        testsupport::take_process_area(*f);
        if (k == 1) {  // count the requests of a build that is given everything
          LandmarkGrid counted(64);
          testsupport::take_process_area(counted);
          const uint64_t seen = pool_stats(pool()).requests;
          ASSERT_TRUE(shortest_landmarks_finish(counted.grid, MoveRule::kToolkit));
          requests = pool_stats(pool()).requests - seen;
        }
        pool_fail_nth(pool(), k);
        const bool built = shortest_landmarks_finish(f->grid, MoveRule::kToolkit);
        const bool fired = pool().fail_at == 0;
        pool_fail_nth(pool(), 0);
        ASSERT_TRUE(fired) << where;
        EXPECT_FALSE(built) << where;
        EXPECT_FALSE(ready(*f, MoveRule::kToolkit)) << where;
        EXPECT_TRUE(shortest_landmarks_finish(f->grid, MoveRule::kToolkit)) << where;
        const uint32_t* table = testsupport::ready_table(f->grid, MoveRule::kToolkit);
        ASSERT_NE(table, nullptr) << where;
        EXPECT_EQ(testsupport::check_table(table, f->view(), MoveRule::kToolkit).problem, "") << where;
      }
      EXPECT_EQ(pool_stats(bitmap_pool()).live_bytes, bitmaps.live_bytes) << where << ": bitmap bytes held";
      EXPECT_EQ(pool_stats(list_pool()).live_bytes, lists.live_bytes) << where << ": list bytes held";
      EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, bitmaps.live_blocks) << where;
      EXPECT_EQ(pool_stats(list_pool()).live_blocks, lists.live_blocks) << where;
    }
}

// Larger areas keep fewer landmarks per cell (8 above 2^19 cells, 4 above
// 2^20), so that a table stays within 32 MiB: the table of each size has
// that many landmarks, the estimate made of all of them keeps both
// properties, and searches with it match the reference.
TEST(ShortestLandmarks, LargerAreasKeepFewerLandmarksPerCell) {
  const uint32_t seed = testsupport::test_seed(7121);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  struct Tier {
    int32_t size;
    int landmarks;
  };
  // Areas built in one step keep 4, so that the step stays short.
  EXPECT_EQ(testsupport::landmarks_of(64), 4);
  EXPECT_EQ(testsupport::landmarks_of(72), 16);
  EXPECT_EQ(testsupport::landmarks_of(720), 16);
  for (const Tier tier : {Tier{728, 8}, Tier{1032, 4}}) {
    const std::string where = "size " + std::to_string(tier.size);
    EXPECT_EQ(testsupport::landmarks_of(tier.size), tier.landmarks) << where;
    const auto f = make_grid(kScatter10, tier.size, rng);
    const GridView view = f->view();
    ASSERT_TRUE(shortest_landmarks_finish(f->grid, MoveRule::kNoCornerCut)) << where;
    const uint32_t* table = testsupport::ready_table(f->grid, MoveRule::kNoCornerCut);
    ASSERT_NE(table, nullptr) << where;
    EXPECT_EQ(testsupport::bounds_problem(table, view, MoveRule::kNoCornerCut, rng, 1), "") << where;
    ShortestMemory m;
    const testsupport::FreedAtEnd freed{m};
    for (int i = 0; i < 2; ++i) {
      const auto [sx, sy] = testsupport::random_free_cell(view, rng);
      const ReferenceDistances from =
          testsupport::reference_distances(view, {sx, sy}, MoveRule::kNoCornerCut);
      const Cell goal = reached_cell(from, view.width, view.height, rng);
      const ShortestQuery q{sx, sy, goal.x, goal.y, MoveRule::kNoCornerCut, false};
      expect_exact(*f, m, q, from.cost[view.index(goal.x, goal.y)].value(), where, nullptr, false);
    }
  }
}

// Areas other than squares: a grid of width x height cells with random
// walls (and with `rooms`, walls along every rooms-th row and column with
// doors), as one bulk edit.
std::unique_ptr<LandmarkGrid> make_shaped_grid(int32_t width, int32_t height, double density, int32_t rooms,
                                               std::mt19937& rng) {
  auto f = std::make_unique<LandmarkGrid>(width, height);
  EXPECT_TRUE(f->built);
  testsupport::take_view(*f, testsupport::random_walls_view(width, height, density, rooms, rng));
  return f;
}

std::string shape_of(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// Wide and tall areas, from one step's 4096 cells (4 landmarks) up: the
// table holds the exact distances from landmarks placed far apart, the
// estimate keeps both properties, and the table and the build's memory
// are per cell of the area (not of a square of its longer side).
TEST(ShortestLandmarks, WideAndTallAreasHoldTheExactDistances) {
  const uint32_t seed = testsupport::test_seed(5150);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  struct Shape {
    int32_t width, height;
    double density;
    int32_t rooms;
  };
  const Shape shapes[] = {{512, 8, 0.1, 0},   {8, 512, 0.1, 0},   {200, 40, 0.05, 7},
                          {40, 200, 0.05, 7}, {520, 16, 0.25, 0}, {136, 72, 0.03, 9}};
  for (const Shape& s : shapes)
    for (const MoveRule rule : kRules) {
      const std::string where = shape_of(s.width, s.height) + " " + rule_name(rule);
      const auto f = make_shaped_grid(s.width, s.height, s.density, s.rooms, rng);
      const GridView view = f->view();
      const size_t cells = view.cells();
      const int count = testsupport::landmarks_of(s.width, s.height);
      const size_t bitmaps = pool_stats(bitmap_pool()).live_bytes;
      ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
      // The table (aligned to a cache line in its block), then per cell two
      // distances of the build and a bit.
      EXPECT_EQ(pool_stats(bitmap_pool()).live_bytes - bitmaps,
                cells * count * 4 + 64 + cells * 8 + (cells + 63) / 64 * 8)
          << where;
      const uint32_t* table = testsupport::ready_table(f->grid, rule);
      ASSERT_NE(table, nullptr) << where;
      const testsupport::TableCheck check = testsupport::check_table(table, view, rule);
      EXPECT_EQ(check.problem, "") << where;
      EXPECT_EQ(check.landmarks.size(), static_cast<size_t>(count)) << where;
      EXPECT_EQ(testsupport::bounds_problem(table, view, rule, rng, 2), "") << where;
    }
}

// A wide and a tall area built over queries (about four times one step's
// cells), with edits during the build and the patches: answers stay exact
// throughout; after a build or patch from unchanged walls the table holds
// the exact distances, with walls added during it both properties hold.
TEST(ShortestLandmarks, WideAndTallAreasAreBuiltOverQueriesWithEditsDuringTheBuild) {
  const uint32_t seed = testsupport::test_seed(6262);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int kLimit = 40000;
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  uint64_t steps = 0, builds = 0;
  for (const auto& [width, height] : {std::pair<int32_t, int32_t>{320, 48}, {48, 320}})
    for (const MoveRule rule : kRules) {
      const std::string where = shape_of(width, height) + " " + rule_name(rule);
      const auto f = make_shaped_grid(width, height, 0.03, 10, rng);
      const auto free_a_wall = [&](const GridView& view) {
        for (;;) {
          const int32_t x = testsupport::pick(rng, 1, width - 2), y = testsupport::pick(rng, 1, height - 2);
          if (view.wall(x, y)) return grid_delete_wall(f->grid, x, y);
        }
      };
      GridView view = f->view();
      BuildRun run =
          query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit, where + " first build");
      ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
      EXPECT_EQ(testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule).problem, "")
          << where;
      steps += run.steps, ++builds;

      // A freed cell, another during its patch.
      free_a_wall(view);
      view = f->view();
      query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit, where + " after a freed cell",
                        2);
      free_a_wall(view);
      view = f->view();
      run = query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit,
                              where + " after two freed cells");
      ASSERT_TRUE(ready(*f, rule)) << where << ": not patched after " << run.queries << " queries";
      EXPECT_EQ(testsupport::check_table(testsupport::ready_table(f->grid, rule), view, rule, false).problem,
                "")
          << where << " patched";

      // A bulk edit, then walls added while its build is under way.
      testsupport::take_view(*f, testsupport::random_walls_view(width, height, 0.05, 8, rng));
      view = f->view();
      EXPECT_FALSE(ready(*f, rule)) << where;
      query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit, where + " after a bulk edit", 3);
      for (int i = 0; i < 30; ++i) {
        const auto [x, y] = testsupport::random_free_cell(view, rng);
        grid_add_wall(f->grid, x, y);
        view.walls[view.index(x, y)] = 1;
      }
      run = query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit,
                              where + " after added walls");
      ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
      steps += run.steps, ++builds;
      EXPECT_EQ(testsupport::bounds_problem(testsupport::ready_table(f->grid, rule), view, rule, rng, 2), "")
          << where << " walls added during the build";
    }
  EXPECT_GT(steps, builds) << "every build of a 15360-cell area took a single step";
}

// Whether an area keeps exact or scaled landmark distances counts its
// cells, width x height: an area of 8192 x 256 (2^21 cells) keeps exact
// ones, whose longer side squared would be far too many; one more line of 8
// cells across keeps scaled ones (shortest_scaled_landmarks_test). Either
// way a fresh area is behind until its table is built.
TEST(ShortestLandmarks, TheLimitCountsTheCellsNotTheLongerSide) {
  struct Shape {
    int32_t width, height;
    bool exact;
  };
  for (const Shape s :
       {Shape{8192, 256, true}, Shape{256, 8192, true}, Shape{8192, 264, false}, Shape{264, 8192, false}}) {
    EXPECT_EQ(static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) <= kMaxLandmarkCells, s.exact)
        << shape_of(s.width, s.height);
    for (const MoveRule rule : kRules) {
      LandmarkGrid f(s.width, s.height);
      ASSERT_TRUE(f.built) << shape_of(s.width, s.height);
      EXPECT_TRUE(shortest_landmarks_behind(f.grid, rule)) << shape_of(s.width, s.height);
    }
  }
}

}  // namespace
