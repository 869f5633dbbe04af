// Several threads querying one grid, each with its own search memory,
// while the grid's landmark tables (both rules) are built over their
// queries: from the bulk edit that made the area, after added walls (the
// tables stay in use), after a freed cell and another freed while the build
// was under way, and after a bulk edit. Every answer is the reference's,
// and every table built follows its definition; the same with the scaled
// tables of large areas.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <string>
#include <thread>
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

constexpr MoveRule kRules[] = {MoveRule::kToolkit, MoveRule::kNoCornerCut};
constexpr int kThreads = 4;

struct Problem {
  ShortestQuery query;
  double length;
};

// Both rules, alternating: from a few sources to goals they reach.
std::vector<Problem> make_problems(const GridView& g, std::mt19937& rng) {
  std::vector<Problem> out;
  for (int s = 0; s < 2; ++s) {
    const auto [sx, sy] = testsupport::random_free_cell(g, rng);
    for (const MoveRule rule : kRules) {
      const testsupport::ReferenceDistances d = testsupport::reference_distances(g, {sx, sy}, rule);
      for (int i = 0; i < 12; ++i) {
        Cell goal{0, 0};
        while (!d.reached[g.index(goal.x, goal.y)])
          goal = {testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
        out.push_back({{sx, sy, goal.x, goal.y, rule, false}, d.cost[g.index(goal.x, goal.y)].value()});
      }
    }
  }
  return out;
}

bool both_ready(const Grid& grid) {
  const ShortestLandmarkStats s = shortest_landmarks_stats(grid);
  return s.ready[0] && s.ready[1];
}

struct Phase {
  int wrong = 0;      // answers off the reference
  int set_aside = 0;  // queries after which a table that had to stay ready was not
  std::string first;  // the first wrong answer
};

// Every thread runs the problems in its own order, round after round: until
// both tables are ready (`until_ready`, at most `rounds` rounds), or for
// `rounds` rounds; with `keep_ready` the tables must stay ready throughout.
Phase run_threads(const Grid& grid, const std::vector<Problem>& problems, bool until_ready, int rounds,
                  bool keep_ready) {
  std::atomic<int> wrong{0}, set_aside{0}, waiting{kThreads};
  std::mutex lock;
  std::string first;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ShortestMemory memory;
      const testsupport::FreedAtEnd freed{memory};
      --waiting;
      // Yielding, so that a tool that runs one thread at a time (valgrind)
      // gets to the threads not started yet.
      while (waiting.load() > 0) std::this_thread::yield();
      for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < problems.size(); ++i) {
          const Problem& p = problems[(i + static_cast<size_t>(t) * 7) % problems.size()];
          const ShortestStatus s = shortest_path_on_grid(grid, memory, p.query);
          if (s != ShortestStatus::kFound || std::abs(memory.length - p.length) > 1e-9 * (1 + p.length)) {
            if (wrong++ == 0) {
              const std::lock_guard<std::mutex> hold(lock);
              first = std::string(testsupport::rule_name(p.query.rule)) + " (" +
                      std::to_string(p.query.start_x) + ", " + std::to_string(p.query.start_y) + ") -> (" +
                      std::to_string(p.query.goal_x) + ", " + std::to_string(p.query.goal_y) + "): status " +
                      std::to_string(static_cast<int>(s)) + ", length " + std::to_string(memory.length) +
                      ", the reference's " + std::to_string(p.length);
            }
          }
          if (keep_ready && !both_ready(grid)) ++set_aside;
        }
        if (until_ready && both_ready(grid)) break;
      }
    });
  for (std::thread& t : threads) t.join();
  return Phase{wrong.load(), set_aside.load(), first};
}

void expect_tables_follow_their_definition(const LandmarkGrid& f, const std::string& where) {
  const GridView view = f.view();
  for (const MoveRule rule : kRules) {
    ShortestLandmarks l;
    ASSERT_TRUE(testsupport::ready_landmarks(f.grid, rule, &l))
        << where << " " << testsupport::rule_name(rule) << ": not ready";
    if (l.scaled) {
      EXPECT_EQ(testsupport::check_scaled_table(l, view, rule), "")
          << where << " " << testsupport::rule_name(rule);
      continue;
    }
    EXPECT_EQ(testsupport::check_table(l.table, view, rule).problem, "")
        << where << " " << testsupport::rule_name(rule);
  }
}

// A table patched after walls were added holds lower bounds, not the exact
// distances: both properties of the estimate, for a few goals.
void expect_tables_bound_the_distances(const LandmarkGrid& f, std::mt19937& rng, const std::string& where) {
  const GridView view = f.view();
  for (const MoveRule rule : kRules) {
    ShortestLandmarks l;
    ASSERT_TRUE(testsupport::ready_landmarks(f.grid, rule, &l))
        << where << " " << testsupport::rule_name(rule) << ": not ready";
    EXPECT_EQ(testsupport::bounds_problem(l, view, rule, rng, 2), "")
        << where << " " << testsupport::rule_name(rule);
  }
}

// With `scaled`, the grid keeps the scaled tables of large areas.
void query_while_the_tables_are_built(bool scaled) {
  const uint32_t seed = testsupport::test_seed(2324);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSize = 96;  // built over queries: larger than one step's 64 x 64
  constexpr int kRounds = 400;   // a bound on queries, far above what a build needs
  const auto build = [&] { testsupport::build_rooms(kSize, 10, 0.7, 0.03, rng); };
  build();
  LandmarkGrid f(kSize);
  ASSERT_TRUE(f.built);
  ASSERT_TRUE(shortest_landmarks_set_scaled(f.grid, scaled));
  testsupport::take_process_area(f);
  const auto free_a_wall = [&] {
    for (;;) {
      const int32_t x = testsupport::pick(rng, 1, kSize - 2), y = testsupport::pick(rng, 1, kSize - 2);
      if (wall_at(f.grid, x, y)) return grid_delete_wall(f.grid, x, y);
    }
  };

  Phase p = run_threads(f.grid, make_problems(f.view(), rng), true, kRounds, false);
  EXPECT_EQ(p.wrong, 0) << "first build: " << p.first;
  expect_tables_follow_their_definition(f, "first build");

  GridView view = f.view();
  for (int i = 0; i < 20; ++i) {
    const auto [x, y] = testsupport::random_free_cell(view, rng);
    grid_add_wall(f.grid, x, y);
    view.walls[view.index(x, y)] = 1;
  }
  ASSERT_TRUE(both_ready(f.grid)) << "added walls set the tables aside";
  p = run_threads(f.grid, make_problems(view, rng), false, 2, true);
  EXPECT_EQ(p.wrong, 0) << "after added walls: " << p.first;
  EXPECT_EQ(p.set_aside, 0) << "after added walls";

  free_a_wall();
  EXPECT_FALSE(shortest_landmarks_stats(f.grid).ready[0]);
  p = run_threads(f.grid, make_problems(f.view(), rng), false, 1, false);
  EXPECT_EQ(p.wrong, 0) << "after a freed cell: " << p.first;
  free_a_wall();  // possibly while the patch for the first is under way
  p = run_threads(f.grid, make_problems(f.view(), rng), true, kRounds, false);
  EXPECT_EQ(p.wrong, 0) << "after a second freed cell: " << p.first;
  expect_tables_bound_the_distances(f, rng, "after two freed cells");

  build();
  testsupport::take_process_area(f);
  EXPECT_FALSE(shortest_landmarks_stats(f.grid).ready[1]);
  p = run_threads(f.grid, make_problems(f.view(), rng), true, kRounds, false);
  EXPECT_EQ(p.wrong, 0) << "after a bulk edit: " << p.first;
  expect_tables_follow_their_definition(f, "after a bulk edit");
}

TEST(ShortestLandmarksThreads, QueriesWhileTheTablesAreBuiltOverThemStayExact) {
  query_while_the_tables_are_built(false);
}

TEST(ShortestLandmarksThreads, QueriesWhileScaledTablesAreBuiltOverThemStayExact) {
  query_while_the_tables_are_built(true);
}

}  // namespace
