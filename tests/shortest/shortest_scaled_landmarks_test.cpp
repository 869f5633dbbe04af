// The shortest-path search's scaled landmark distances, which areas beyond
// kMaxLandmarkCells keep (16 bits a distance): on small areas told to keep
// them, the table against floor(d / scale) of the exact distances, the
// estimate against the exact distances to a goal (never above, never
// falling by more than a step and a unit of the scale), searches against
// the Dijkstra reference (also with coarse scales, where the search opens
// closed nodes again)
// with edits between queries and during a build taken over queries, and
// every memory request of the build and the patch refused; then on an area
// large enough to take them of itself.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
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

bool ready(const LandmarkGrid& f, MoveRule rule) {
  return shortest_landmarks_stats(f.grid).ready[rule_index(rule)];
}

// A grid of the process area's size and walls, told to keep scaled tables.
std::unique_ptr<LandmarkGrid> scaled_grid_of_process_area(uint64_t least_scale = 0) {
  auto f = std::make_unique<LandmarkGrid>(g_grid.width);
  EXPECT_TRUE(f->built);
  EXPECT_TRUE(shortest_landmarks_set_scaled(f->grid, true, least_scale));
  testsupport::take_process_area(*f);
  return f;
}

struct Problem {
  ShortestQuery query;
  double length;  // -1: no path
};

// From `sources` random free cells to `per_source` goals each reaches.
std::vector<Problem> make_problems(const GridView& g, MoveRule rule, std::mt19937& rng, int sources,
                                   int per_source) {
  std::vector<Problem> out;
  for (int s = 0; s < sources; ++s) {
    const auto [sx, sy] = testsupport::random_free_cell(g, rng);
    const ReferenceDistances d = testsupport::reference_distances(g, {sx, sy}, rule);
    for (int i = 0; i < per_source; ++i) {
      Cell goal{0, 0};
      while (!d.reached[g.index(goal.x, goal.y)])
        goal = {testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
      out.push_back({{sx, sy, goal.x, goal.y, rule, false}, d.cost[g.index(goal.x, goal.y)].value()});
    }
  }
  return out;
}

std::string describe(const ShortestQuery& q) {
  return std::string(rule_name(q.rule)) + " (" + std::to_string(q.start_x) + ", " +
         std::to_string(q.start_y) + ") -> (" + std::to_string(q.goal_x) + ", " + std::to_string(q.goal_y) +
         ")";
}

// The query with the grid's landmarks, and with `also_off` without: both
// must give the reference's length.
void expect_exact(const LandmarkGrid& f, ShortestMemory& m, const Problem& p, const std::string& where,
                  bool also_off = true) {
  for (const bool off : {false, true}) {
    if (off && !also_off) break;
    shortest_landmarks_set_off(f.grid, off);
    const ShortestStatus s = shortest_path_on_grid(f.grid, m, p.query);
    shortest_landmarks_set_off(f.grid, false);
    const std::string what = where + " " + describe(p.query) + (off ? " landmarks off" : " landmarks on");
    if (p.length < 0) {
      EXPECT_EQ(s, ShortestStatus::kNoPath) << what;
      continue;
    }
    ASSERT_EQ(s, ShortestStatus::kFound) << what;
    EXPECT_NEAR(m.length, p.length, 1e-9 * (1 + p.length)) << what;
  }
}

// The rule's table, which must be ready and scaled.
ShortestLandmarks scaled_table(const LandmarkGrid& f, MoveRule rule, const std::string& where) {
  ShortestLandmarks l;
  EXPECT_TRUE(testsupport::ready_landmarks(f.grid, rule, &l)) << where << ": not ready";
  EXPECT_NE(l.scaled, nullptr) << where << ": not scaled";
  EXPECT_EQ(l.table, nullptr) << where;
  return l;
}

struct Kind {
  const char* name;
  int32_t size;
  void (*build)(int32_t size, std::mt19937& rng);  // into the process area
};

// Each kind built at once: the table holds the scaled distances from far
// apart landmarks, the estimate made of it keeps both properties (and is
// sharper than the octile distance somewhere on every kind but open
// ground), and searches with it match the reference.
TEST(ShortestScaledLandmarks, TableHoldsTheScaledDistancesAndTheEstimateBoundsThem) {
  const uint32_t seed = testsupport::test_seed(3141);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  const Kind kinds[] = {
      {"random walls 10%", 64, [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.10, r); }},
      {"random walls 35%", 72, [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.35, r); }},
      {"rooms with doors", 80,
       [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 8, 0.6, 0.02, r); }},
      {"closed rooms", 64, [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 16, 0.0, 0.0, r); }},
      {"maze", 64, [](int32_t n, std::mt19937& r) { testsupport::build_maze(n, 1, 0.05, r); }},
      // About 68000 steps end to end: beyond the cap of 65535 straight steps.
      {"long serpentine", 368, [](int32_t n, std::mt19937&) { testsupport::build_serpentine(n); }},
  };
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const Kind& kind : kinds)
    for (const MoveRule rule : kRules) {
      const std::string where = std::string(kind.name) + " " + rule_name(rule);
      kind.build(kind.size, rng);
      const auto f = scaled_grid_of_process_area();
      ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
      const GridView view = f->view();
      const ShortestLandmarks l = scaled_table(*f, rule, where);
      if (!l.scaled) continue;
      EXPECT_EQ(testsupport::check_scaled_table(l, view, rule), "") << where;
      EXPECT_EQ(testsupport::bounds_problem(l, view, rule, rng, 2), "") << where;
      for (const Problem& p : make_problems(view, rule, rng, 2, 6)) expect_exact(*f, m, p, where);
    }
}

// Scales of one and of four steps, as coarse as the largest mazes' or
// coarser: the estimate falls by up to a scale more than a step, the
// search opens closed nodes again, and every answer is still the
// reference's.
TEST(ShortestScaledLandmarks, CoarseScalesStillGiveExactAnswers) {
  const uint32_t seed = testsupport::test_seed(1732);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  const Kind kinds[] = {
      {"random walls 35%", 72, [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.35, r); }},
      {"rooms with doors", 80,
       [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 8, 0.6, 0.02, r); }},
      {"maze with loops", 64, [](int32_t n, std::mt19937& r) { testsupport::build_maze(n, 1, 0.2, r); }},
  };
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const uint64_t steps : {1, 4})
    for (const Kind& kind : kinds)
      for (const MoveRule rule : kRules) {
        const std::string where =
            std::string(kind.name) + " " + rule_name(rule) + ", scale " + std::to_string(steps) + " steps";
        kind.build(kind.size, rng);
        const auto f = scaled_grid_of_process_area(steps * kShortestStraight);
        ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
        const GridView view = f->view();
        const ShortestLandmarks l = scaled_table(*f, rule, where);
        if (!l.scaled) continue;
        EXPECT_EQ(l.scales[0], steps * kShortestStraight) << where;
        EXPECT_EQ(testsupport::bounds_problem(l, view, rule, rng, 2), "") << where;
        for (const Problem& p : make_problems(view, rule, rng, 4, 10)) expect_exact(*f, m, p, where);
      }
}

struct BuildRun {
  int queries = 0;  // until the table was ready
  uint64_t steps = 0;
};

// Queries the problems in turn until the rule's table is ready, at most
// `limit` queries or, with `stop_after_steps`, that many build steps.
// Every answer must be exact (every 16th with landmarks off too).
BuildRun query_until_ready(const LandmarkGrid& f, ShortestMemory& m, const std::vector<Problem>& problems,
                           int limit, const std::string& where, int stop_after_steps = 0) {
  BuildRun run;
  const MoveRule rule = problems.front().query.rule;
  const uint64_t first = shortest_landmarks_stats(f.grid).steps;
  for (int i = 0; i < limit && !::testing::Test::HasFailure(); ++i) {
    expect_exact(f, m, problems[static_cast<size_t>(i) % problems.size()],
                 where + " query " + std::to_string(i), i % 16 == 0);
    run.queries = i + 1;
    run.steps = shortest_landmarks_stats(f.grid).steps - first;
    if (ready(f, rule)) break;
    if (stop_after_steps > 0 && run.steps >= static_cast<uint64_t>(stop_after_steps)) break;
  }
  return run;
}

// An area built over many queries, and edited between and during them:
// answers stay exact throughout; the first build holds the scaled
// distances; added walls keep the table in use; freed cells (one freed
// while the patch for another is under way, and walls added in the middle
// of a patch) are patched in place, and a bulk edit, with walls added
// during its build, is built again over queries; after each, both
// properties of the estimate hold.
TEST(ShortestScaledLandmarks, EditsBetweenQueriesAndDuringBuildsOverQueriesKeepAnswersExact) {
  const uint32_t seed = testsupport::test_seed(2718);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSize = 160;
  constexpr int kLimit = 40000;
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  for (const MoveRule rule : kRules) {
    const std::string where = rule_name(rule);
    testsupport::build_rooms(kSize, 12, 0.7, 0.03, rng);
    // Without corner cutting, scales of two steps: patches keep to their coarser bound.
    const uint64_t least_scale = rule == MoveRule::kNoCornerCut ? 2 * kShortestStraight : 0;
    const auto f = scaled_grid_of_process_area(least_scale);
    GridView view = f->view();
    const auto free_a_wall = [&] {
      for (;;) {
        const int32_t x = testsupport::pick(rng, 1, kSize - 2), y = testsupport::pick(rng, 1, kSize - 2);
        if (view.wall(x, y)) {
          grid_delete_wall(f->grid, x, y);
          view.walls[view.index(x, y)] = 0;
          return;
        }
      }
    };
    const auto add_walls = [&](int count) {
      for (int i = 0; i < count; ++i) {
        const auto [x, y] = testsupport::random_free_cell(view, rng);
        grid_add_wall(f->grid, x, y);
        view.walls[view.index(x, y)] = 1;
      }
    };
    BuildRun run =
        query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit, where + " first build");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
    EXPECT_GT(run.steps, 1u) << where << ": built in one step";
    EXPECT_EQ(testsupport::check_scaled_table(scaled_table(*f, rule, where), view, rule, least_scale), "")
        << where;

    add_walls(20);
    EXPECT_TRUE(ready(*f, rule)) << where << ": added walls set the table aside";
    query_until_ready(*f, m, make_problems(view, rule, rng, 2, 4), 8, where + " after added walls");
    EXPECT_TRUE(ready(*f, rule)) << where;
    EXPECT_EQ(testsupport::bounds_problem(scaled_table(*f, rule, where), view, rule, rng, 2), "")
        << where << " after added walls";

    free_a_wall();
    query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit, where + " after a freed cell", 1);
    free_a_wall();  // possibly during the first one's patch
    add_walls(5);
    run = query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit,
                            where + " after two freed cells");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not patched after " << run.queries << " queries";
    EXPECT_GT(shortest_landmarks_stats(f->grid).patches, 0u) << where << ": rebuilt, not patched";
    EXPECT_EQ(testsupport::bounds_problem(scaled_table(*f, rule, where), view, rule, rng, 3), "")
        << where << " patched";

    testsupport::build_rooms(kSize, 10, 0.6, 0.05, rng);
    testsupport::take_process_area(*f);
    view = f->view();
    EXPECT_FALSE(ready(*f, rule)) << where << " after a bulk edit";
    query_until_ready(*f, m, make_problems(view, rule, rng, 2, 8), kLimit, where + " after a bulk edit", 3);
    EXPECT_FALSE(ready(*f, rule)) << where << ": built in three steps";
    add_walls(30);
    run = query_until_ready(*f, m, make_problems(view, rule, rng, 3, 16), kLimit,
                            where + " walls added in the build");
    ASSERT_TRUE(ready(*f, rule)) << where << ": not built after " << run.queries << " queries";
    EXPECT_EQ(testsupport::bounds_problem(scaled_table(*f, rule, where), view, rule, rng, 3), "")
        << where << " walls added during the build";
  }
}

// Every memory request of the scaled table's build, of its patch after a
// freed cell and of its build again after a bulk edit (the build's working
// memory is given back between builds), refused in turn:
// shortest_landmarks_finish answers false, queries still answer exactly,
// nothing is held once the grid is gone, and the next call to
// shortest_landmarks_finish builds the table as defined (a patch refused:
// built again from the walls).
TEST(ShortestScaledLandmarks, EveryRefusedRequestCostsTheTableButNoAnswer) {
  const uint32_t seed = testsupport::test_seed(1618);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  constexpr int32_t kSize = 64;
  enum Stage { kBuild, kPatch, kRebuild };
  const char* stage_names[] = {"build", "patch", "rebuild"};
  struct PoolCase {
    const char* name;
    MemoryPool& (*pool)();
  };
  const PoolCase pools[] = {{"bitmap", bitmap_pool}, {"list", list_pool}};
  for (const MoveRule rule : kRules)
    for (const Stage stage : {kBuild, kPatch, kRebuild})
      for (const PoolCase& pc : pools) {
        uint64_t requests = 0, refused = 0;
        for (uint64_t k = 0; k <= requests && !HasFailure(); ++k) {
          const std::string where = std::string(rule_name(rule)) + " " + stage_names[stage] + ", " + pc.name +
                                    " pool, request " + std::to_string(k) + " of " + std::to_string(requests);
          std::mt19937 rng(seed);
          testsupport::build_rooms(kSize, 8, 0.6, 0.02, rng);
          const PoolStats bitmaps = pool_stats(bitmap_pool()), lists = pool_stats(list_pool());
          {
            ShortestMemory m;
            const testsupport::FreedAtEnd freed{m};
            const auto f = scaled_grid_of_process_area();
            GridView view = f->view();
            const std::vector<Problem> problems = make_problems(view, rule, rng, 1, 1);
            expect_exact(*f, m, problems[0], where + " first query", false);  // the other derived maps
            if (stage != kBuild) {
              ASSERT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
              if (stage == kPatch) {
                for (;;) {
                  const auto [x, y] =
                      std::pair{testsupport::pick(rng, 1, kSize - 2), testsupport::pick(rng, 1, kSize - 2)};
                  if (!view.wall(x, y)) continue;
                  grid_delete_wall(f->grid, x, y);
                  view.walls[view.index(x, y)] = 0;
                  break;
                }
              } else {
                testsupport::build_rooms(kSize, 8, 0.5, 0.03, rng);
                testsupport::take_process_area(*f);
                view = f->view();
              }
            }
            const Problem p = make_problems(view, rule, rng, 1, 1)[0];
            const uint64_t seen = pool_stats(pc.pool()).requests;
            if (k > 0) pool_fail_nth(pc.pool(), k);
            const bool finished = shortest_landmarks_finish(f->grid, rule);
            const bool fired = pc.pool().fail_at == 0;
            pool_fail_nth(pc.pool(), 0);
            if (k == 0) requests = pool_stats(pc.pool()).requests - seen;
            EXPECT_TRUE(k == 0 || fired) << where << ": fewer requests than counted";
            EXPECT_EQ(finished, ready(*f, rule)) << where;
            refused += !ready(*f, rule);
            expect_exact(*f, m, p, where + " next query");
            EXPECT_TRUE(shortest_landmarks_finish(f->grid, rule)) << where;
            const ShortestLandmarks l = scaled_table(*f, rule, where);
            if (stage == kPatch && k == 0) {
              EXPECT_EQ(testsupport::bounds_problem(l, view, rule, rng, 2), "") << where;
            } else if (l.scaled) {
              EXPECT_EQ(testsupport::check_scaled_table(l, view, rule), "") << where;
            }
          }
          EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, bitmaps.live_blocks)
              << where << ": bitmap blocks held";
          EXPECT_EQ(pool_stats(bitmap_pool()).live_bytes, bitmaps.live_bytes)
              << where << ": bitmap bytes held";
          EXPECT_EQ(pool_stats(list_pool()).live_blocks, lists.live_blocks) << where << ": list blocks held";
          EXPECT_EQ(pool_stats(list_pool()).live_bytes, lists.live_bytes) << where << ": list bytes held";
        }
        // A patch reuses the build's open list; a rebuild asks again for the
        // working memory that the build gave back.
        if (stage == kRebuild && pc.pool == bitmap_pool) {
          EXPECT_GT(requests, 0u) << rule_name(rule);
        }
        EXPECT_EQ(refused > 0, requests > 0)
            << rule_name(rule) << " " << stage_names[stage] << " " << pc.name << " pool: " << requests
            << " requests, " << refused << " refused";
      }
}

// An area beyond kMaxLandmarkCells (1456 x 1456, mostly open, walls in
// lines with doors) keeps a scaled table of its own accord, within its
// budget: 4 landmarks, 8 bytes per cell, no working memory once built.
// The estimate keeps both properties, searches match the reference, and a
// freed cell is patched in place over the following queries, under one
// rule (the small areas above test both).
TEST(ShortestScaledLandmarks, AreasBeyondTheExactTablesLimitKeepScaledOnes) {
  // The budget at the sizes documented in the grid API.
  for (const auto& [side, count] : {std::pair<uint64_t, int>{1456, 4}, {4104, 4}, {8200, 4}, {16392, 2}}) {
    EXPECT_EQ(scaled_landmark_count(side * side), count) << side;
    EXPECT_LE(uint64_t{2} * scaled_landmark_count(side * side) * side * side, kScaledLandmarkBudget) << side;
  }
  EXPECT_EQ(scaled_landmark_count(kScaledLandmarkBudget), 0);

  const uint32_t seed = testsupport::test_seed(1414);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSize = 1456;  // 1456^2 > 2^21 cells
  ASSERT_GT(uint64_t{kSize} * kSize, kMaxLandmarkCells);
  LandmarkGrid f(kSize);
  ASSERT_TRUE(f.built);
  testsupport::take_view(f, testsupport::random_walls_view(kSize, kSize, 0.02, 96, rng));
  GridView view = f.view();
  ShortestMemory m;
  const testsupport::FreedAtEnd freed{m};
  const MoveRule rule = MoveRule::kNoCornerCut;
  {
    const std::string where = rule_name(rule);
    EXPECT_TRUE(shortest_landmarks_behind(f.grid, rule)) << where;
    const size_t bitmap_bytes = pool_stats(bitmap_pool()).live_bytes;
    ASSERT_TRUE(shortest_landmarks_finish(f.grid, rule)) << where;
    EXPECT_LE(pool_stats(bitmap_pool()).live_bytes - bitmap_bytes, size_t{8} * kSize * kSize + 4096)
        << where << ": more than 8 bytes per cell held after the build";
    const ShortestLandmarks l = scaled_table(f, rule, where);
    EXPECT_EQ(l.count, 4) << where;
  }
  const auto [gx, gy] = testsupport::random_free_cell(view, rng);
  const Cell goal{gx, gy};
  const auto problems_to_goal = [&](const ReferenceDistances& d) {
    std::vector<Problem> out;
    for (int i = 0; i < 4; ++i) {
      const auto [sx, sy] = testsupport::random_free_cell(view, rng);
      const size_t at = view.index(sx, sy);
      out.push_back({{sx, sy, goal.x, goal.y, rule, false}, d.reached[at] ? d.cost[at].value() : -1});
    }
    return out;
  };
  ReferenceDistances d = testsupport::reference_distances(view, goal, rule);
  for (const Problem& p : problems_to_goal(d)) expect_exact(f, m, p, "first build");

  // A door walled up and another opened.
  for (bool freed_one = false; !freed_one;) {
    const int32_t x = testsupport::pick(rng, 1, kSize - 2),
                  y = 96 * testsupport::pick(rng, 1, kSize / 96 - 1);
    if (!view.wall(x, y)) continue;
    grid_delete_wall(f.grid, x, y);
    view.walls[view.index(x, y)] = 0;
    freed_one = true;
  }
  d = testsupport::reference_distances(view, goal, rule);
  const BuildRun run = query_until_ready(f, m, problems_to_goal(d), 20000, "after a freed cell");
  EXPECT_TRUE(ready(f, rule)) << "not patched after " << run.queries << " queries";
  EXPECT_EQ(shortest_landmarks_stats(f.grid).builds, 1u) << "rebuilt, not patched";
  const testsupport::BoundCheck b =
      testsupport::check_bounds(scaled_table(f, rule, "patched"), view, rule, goal, d);
  EXPECT_EQ(b.problem, "");
  EXPECT_GT(b.sharper, 0) << "the landmarks never beat the octile distance";
  for (const Problem& p : problems_to_goal(d)) expect_exact(f, m, p, "patched");
}

}  // namespace
