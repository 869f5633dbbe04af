// The shortest-path search against a Dijkstra written from the definitions,
// under both move rules: small hand-checked cases, then seeded random,
// room and maze grids with every path validated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pathfinding/engine/shortest/octile_probe.h"
#include "pathfinding/engine/shortest/shortest_path.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

// Absolute, not relative: lengths here are small sums of 1 and the square root of 2, so rounding
// stays far below it, while a path one step off misses by far more.
constexpr double kTolerance = 1e-9;
constexpr MoveRule kRules[] = {MoveRule::kToolkit, MoveRule::kNoCornerCut};

const char* rule_name(MoveRule r) { return r == MoveRule::kToolkit ? "toolkit" : "no-corner-cut"; }

// Runs one query and checks it against the reference; returns the status.
ShortestStatus check_query(ShortestMemory& memory, const GridView& g, const WallView& view, Cell s, Cell t,
                           MoveRule rule, const std::string& where) {
  ShortestQuery q{s.x, s.y, t.x, t.y, rule, true};
  const ShortestStatus status = shortest_path(memory, view, q);
  // The reference reads `g` and the search reads `view`, so the caller must pass two forms of the
  // same walls. A negative length means no path, which includes a start or goal standing on a
  // wall.
  const double expected = testsupport::reference_shortest(g, s, t, rule);
  const std::string what = where + " " + rule_name(rule) + " (" + std::to_string(s.x) + ", " +
                           std::to_string(s.y) + ") -> (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                           ")";
  if (expected < 0) {
    EXPECT_EQ(status, ShortestStatus::kNoPath) << what;
    // The same memory may hold a path from an earlier query, so a failed search has to leave no
    // waypoints behind.
    EXPECT_TRUE(memory.waypoints.empty()) << what;
    return status;
  }
  EXPECT_EQ(status, ShortestStatus::kFound) << what;
  // Without a path there is nothing to measure, and taking the ends of an empty cell list below
  // would be undefined.
  if (status != ShortestStatus::kFound) return status;
  double walked = 0;
  // The helper validates the waypoints under the rule and returns their own length in `walked`.
  // Comparing that with `memory.length`, and `memory.length` with the reference, catches both a
  // path that is too long and a reported length that does not belong to the path.
  const std::string problem = testsupport::shortest_path_problem(
      g, std::vector<ShortestCell>(memory.waypoints.begin(), memory.waypoints.end()), s, t, rule, walked);
  EXPECT_EQ(problem, "") << what;
  EXPECT_NEAR(memory.length, expected, kTolerance) << what;
  EXPECT_NEAR(walked, memory.length, kTolerance) << what;
  // Every cell of the path, one step apart, from start to goal.
  EXPECT_EQ(memory.cells.front(), (ShortestCell{s.x, s.y})) << what;
  EXPECT_EQ(memory.cells.back(), (ShortestCell{t.x, t.y})) << what;
  return status;
}

// One drawn map with a query and its expected length under each rule. `start` and `goal` count
// from the first character of the rows, so the test adds 1 to both coordinates before querying.
struct AsciiCase {
  const char* name;
  std::vector<std::string> rows;  // placed at (1, 1)
  Cell start, goal;               // in the rows' frame
  double toolkit, no_corner_cut;  // expected lengths, -1 for no path
};

// Has to stand above `kCases`, whose lengths are computed from it: globals in one file are
// initialised in the order they are defined.
const double r2 = std::sqrt(2.0);

// The rules differ where a diagonal step passes a wall. In "one corner" the toolkit rule steps
// straight past the single wall for r2, while the other goes right and then down for 2. With two
// touching walls neither rule passes. In "corridor with a bend" the toolkit path is 2 straight, 2
// diagonal and 2 straight, 4 + 2 * r2; without cutting corners it is 3 + 2 + 3 = 8.
const AsciiCase kCases[] = {
    {"open diagonal", {"....", "....", "....", "...."}, {0, 0}, {3, 3}, 3 * r2, 3 * r2},
    {"knight move", {"....", "....", "...."}, {0, 0}, {2, 1}, 1 + r2, 1 + r2},
    {"one corner", {"..", "#."}, {0, 0}, {1, 1}, r2, 2},
    {"two touching walls", {".#", "#."}, {0, 0}, {1, 1}, -1, -1},
    {"around a pillar", {"...", ".#.", "..."}, {0, 1}, {2, 1}, 2 * r2, 4},
    {"start is goal", {"..", ".."}, {1, 0}, {1, 0}, 0, 0},
    {"goal is a wall", {"..", ".#"}, {0, 0}, {1, 1}, -1, -1},
    {"start is a wall", {"#.", ".."}, {0, 0}, {1, 1}, -1, -1},
    {"walled in", {"...#.", "..#..", ".#..."}, {0, 0}, {4, 2}, -1, -1},
    {"corridor with a bend", {"....#", "###.#", "....."}, {0, 0}, {0, 2}, 4 + 2 * r2, 8},
    {"long straight", {"..........", ".........."}, {0, 0}, {9, 0}, 9, 9},
};

TEST(ShortestPath, SmallCasesBothRules) {
  // One memory serves all the cases, so each search also has to cope with what the previous one
  // left, such as a found path followed by a blocked goal.
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  for (const AsciiCase& c : kCases) {
    const GridView g = testsupport::ascii_grid(c.rows);
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    const Cell s{c.start.x + 1, c.start.y + 1}, t{c.goal.x + 1, c.goal.y + 1};
    for (MoveRule rule : kRules) {
      const double expected = rule == MoveRule::kToolkit ? c.toolkit : c.no_corner_cut;
      // Checks the reference against the hand-worked length first, so a mistake in either stops
      // the test here instead of showing up as a search error.
      ASSERT_NEAR(testsupport::reference_shortest(g, s, t, rule), expected, kTolerance)
          << c.name << " " << rule_name(rule) << ": the reference disagrees with the table";
      check_query(memory, g, packed.view, s, t, rule, c.name);
    }
  }
}

TEST(ShortestPath, RefusesCellsOutsideAndUnusableViews) {
  // 16 x 8 cells: a rectangle, so that a swapped stride shows.
  const GridView g = testsupport::ascii_grid({"..........", ".........."});
  const testsupport::PackedWalls packed = testsupport::pack_walls(g);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  const int32_t right = g.width - 1, bottom = g.height - 1;
  const Cell outside[] = {{0, 1}, {1, 0}, {right, 1}, {1, bottom}, {-5, 1}, {1, 1 << 30}};
  for (const Cell c : outside) {
    EXPECT_EQ(shortest_path(memory, packed.view, {c.x, c.y, 1, 1}), ShortestStatus::kOutOfRange);
    EXPECT_EQ(shortest_path(memory, packed.view, {1, 1, c.x, c.y}), ShortestStatus::kOutOfRange);
  }
  // Views whose sides or strides do not fit together, or no maps.
  struct Bad {
    const char* what;
    void (*spoil)(WallView&);
  };
  const Bad bad_views[] = {
      {"row stride", [](WallView& v) { v.row_stride = 3; }},
      {"column stride", [](WallView& v) { v.column_stride += 1; }},
      {"strides swapped on a rectangle", [](WallView& v) { std::swap(v.row_stride, v.column_stride); }},
      {"width not a multiple of 8", [](WallView& v) { v.width += 1; }},
      {"height below 8", [](WallView& v) { v.height = 0, v.column_stride = 0; }},
      {"negative width", [](WallView& v) { v.width = -8, v.row_stride = -1; }},
      {"side beyond 16-bit cells", [](WallView& v) { v.width = 65536, v.row_stride = 8192; }},
      {"no rows", [](WallView& v) { v.rows = nullptr; }},
      {"no columns", [](WallView& v) { v.columns = nullptr; }},
  };
  for (const Bad& b : bad_views) {
    WallView bad = packed.view;
    b.spoil(bad);
    EXPECT_EQ(shortest_path(memory, bad, {1, 1, 2, 2}), ShortestStatus::kBadArgument) << b.what;
    EXPECT_TRUE(memory.waypoints.empty()) << b.what;
  }
}

// Grid number `index` of a run: random walls of several densities mostly,
// some rooms, mazes and blocks, built in the library's area and copied out.
GridView build_grid(int index, std::mt19937& rng, std::string& what) {
  static const int32_t sides[] = {8, 16, 16, 24, 32, 40, 64, 72};
  static const double densities[] = {0.0, 0.05, 0.15, 0.25, 0.35, 0.45};
  const int32_t side = sides[rng() % std::size(sides)];
  // Remainders 0, 1 and 2 fall to the default, so half of the grids are random walls and a sixth
  // each are rooms, mazes and blocks.
  switch (index % 6) {
    case 3:
      testsupport::build_rooms(side, 4 + static_cast<int32_t>(rng() % 8), 0.7, 0.05, rng);
      what = "rooms";
      break;
    case 4:
      testsupport::build_maze(side, 1 + static_cast<int32_t>(rng() % 3), 0.1, rng);
      what = "maze";
      break;
    case 5:
      testsupport::build_blocks(side, side / 2, 5, rng);
      what = "blocks";
      break;
    default: {
      const double d = densities[rng() % std::size(densities)];
      testsupport::build_scatter(side, d, rng);
      what = "random " + std::to_string(d);
    }
  }
  return testsupport::snapshot_area(side);
}

TEST(ShortestPath, MatchesTheReferenceOnSeededGrids) {
  const uint32_t seed = testsupport::test_seed(1919);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  int found = 0, none = 0;
  for (int a = 0; a < 600 && !HasFailure(); ++a) {
    std::string what;
    const GridView g = build_grid(a, rng, what);
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    what = "grid " + std::to_string(a) + " (" + what + ", side " + std::to_string(g.width) + ")";
    for (int q = 0; q < 6; ++q) {
      const Cell s{testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
      const Cell t{testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
      for (MoveRule rule : kRules)
        (check_query(memory, g, packed.view, s, t, rule, what) == ShortestStatus::kFound ? found : none) += 1;
    }
  }
  // The run must exercise both outcomes.
  EXPECT_GT(found, 1000);
  EXPECT_GT(none, 100);
}

// The search toward the nearest of several goals, set on one another's
// rows, columns and diagonals (where a scan or a walk must stop at the
// nearer and may not pass it): the least length of the reference's, every
// goal as near in the answer with its length, the path to each valid;
// with the box estimate too, and cut off below and above the least.
TEST(ShortestPath, NearestOfSeveralGoalsMatchesTheReference) {
  const uint32_t seed = testsupport::test_seed(2926);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  int tied = 0, found = 0;
  for (int a = 0; a < 240 && !HasFailure(); ++a) {
    std::string what;
    const GridView g = build_grid(a, rng, what);
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    const auto free_inner = [&](Cell c) {
      return c.x >= 1 && c.y >= 1 && c.x <= g.width - 2 && c.y <= g.height - 2 && !g.wall(c.x, c.y);
    };
    const Cell s{testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
    if (!free_inner(s)) continue;
    const Cell anchor{testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)};
    std::vector<ShortestCell> goals;
    const auto add = [&](Cell c) {
      if (goals.size() < kMostShortestGoals && free_inner(c) &&
          std::find(goals.begin(), goals.end(), ShortestCell{c.x, c.y}) == goals.end())
        goals.push_back({c.x, c.y});
    };
    const int32_t count = testsupport::pick(rng, 2, kMostShortestGoals);
    for (int32_t k = 0; k < 4 * count; ++k) {
      const int32_t d = testsupport::pick(rng, -g.width / 2, g.width / 2);
      switch (k % 5) {
        case 0: add({anchor.x + d, anchor.y}); break;
        case 1: add({anchor.x, anchor.y + d}); break;
        case 2: add({anchor.x + d, anchor.y + d}); break;
        case 3: add({anchor.x + d, anchor.y - d}); break;
        default: add({testsupport::pick(rng, 1, g.width - 2), testsupport::pick(rng, 1, g.height - 2)});
      }
      if (static_cast<int32_t>(goals.size()) == count) break;
    }
    if (goals.empty()) continue;
    std::vector<double> want(goals.size());
    double least = -1;
    for (const MoveRule rule : kRules) {
      for (size_t i = 0; i < goals.size(); ++i)
        want[i] = testsupport::reference_shortest(g, s, {goals[i].x, goals[i].y}, rule);
      least = -1;
      for (const double w : want)
        if (w >= 0 && (least < 0 || w < least)) least = w;
      for (const bool box : {false, true})
        for (const double cutoff : {double{INFINITY}, least - 0.5, least}) {
          SCOPED_TRACE(::testing::Message()
                       << "grid " << a << " (" << what << ") " << rule_name(rule) << " from (" << s.x << ", "
                       << s.y << "), " << goals.size() << " goals, box " << box << ", cutoff " << cutoff);
          ShortestGoalsQuery q{s.x, s.y, goals.data(), static_cast<int>(goals.size()), rule, box, cutoff};
          ShortestReachedGoal reached[kMostShortestGoals];
          int reached_count = -1;
          const ShortestStatus st =
              shortest_path_to_nearest(memory, packed.view, q, nullptr, nullptr, reached, &reached_count);
          if (least < 0 || cutoff < least) {
            EXPECT_EQ(st, ShortestStatus::kNoPath);
            EXPECT_EQ(reached_count, 0);
            continue;
          }
          ASSERT_EQ(st, ShortestStatus::kFound);
          ASSERT_GE(reached_count, 1);
          ++found;
          EXPECT_NEAR(reached[0].length, least, kTolerance);
          int as_near = 0;
          for (const double w : want) as_near += w >= 0 && std::abs(w - least) <= kTolerance ? 1 : 0;
          EXPECT_EQ(reached_count, as_near);
          tied += as_near > 1 ? 1 : 0;
          for (int r = 0; r < reached_count; ++r)
            EXPECT_NEAR(reached[r].length, want[static_cast<size_t>(reached[r].goal)], kTolerance);
          // Each reached goal's path, taken after the others.
          for (int r = reached_count - 1; r >= 0; --r) {
            const ShortestCell goal = goals[static_cast<size_t>(reached[r].goal)];
            ASSERT_TRUE(shortest_take_path(memory, g.width, {s.x, s.y}, goal, true));
            double walked = 0;
            EXPECT_EQ(testsupport::shortest_path_problem(
                          g, std::vector<ShortestCell>(memory.waypoints.begin(), memory.waypoints.end()), s,
                          {goal.x, goal.y}, rule, walked),
                      "");
            EXPECT_NEAR(memory.length, reached[r].length, kTolerance);
            EXPECT_EQ(memory.cells.back(), goal);
          }
        }
    }
  }
  EXPECT_GT(found, 300);
  EXPECT_GT(tied, 5);
}

TEST(ShortestPath, NearestOfSeveralGoalsRefusesBadInput) {
  // The rows at (1, 1): the wall at (4, 2).
  const GridView g = testsupport::ascii_grid({"........", "...#....", "........"});
  const testsupport::PackedWalls packed = testsupport::pack_walls(g);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  const ShortestCell free_goals[] = {{6, 3}, {7, 1}};
  const ShortestCell wall_goal[] = {{6, 3}, {4, 2}};
  const ShortestCell outside[] = {{6, 3}, {g.width - 1, 3}};
  const struct {
    const char* what;
    ShortestGoalsQuery query;
    ShortestStatus want;
  } cases[] = {
      {"no goals", {1, 1, free_goals, 0}, ShortestStatus::kBadArgument},
      {"too many goals", {1, 1, free_goals, kMostShortestGoals + 1}, ShortestStatus::kBadArgument},
      {"null goals", {1, 1, nullptr, 2}, ShortestStatus::kBadArgument},
      {"a goal that is a wall", {1, 1, wall_goal, 2}, ShortestStatus::kBadArgument},
      {"a cutoff that is NaN",
       {1, 1, free_goals, 2, MoveRule::kToolkit, false, NAN},
       ShortestStatus::kBadArgument},
      {"a goal on the border", {1, 1, outside, 2}, ShortestStatus::kOutOfRange},
      {"a start on the border", {0, 1, free_goals, 2}, ShortestStatus::kOutOfRange},
      {"a start that is a wall", {4, 2, free_goals, 2}, ShortestStatus::kNoPath},
      {"a negative cutoff", {1, 1, free_goals, 2, MoveRule::kToolkit, false, -1}, ShortestStatus::kNoPath},
      {"the start among the goals", {6, 3, free_goals, 2}, ShortestStatus::kFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShortestReachedGoal reached[kMostShortestGoals];
    int count = -1;
    EXPECT_EQ(shortest_path_to_nearest(memory, packed.view, c.query, nullptr, nullptr, reached, &count),
              c.want);
    EXPECT_EQ(count, c.want == ShortestStatus::kFound ? 1 : 0);
    if (c.want == ShortestStatus::kFound) {
      EXPECT_EQ(reached[0].goal, 0);
      EXPECT_EQ(reached[0].length, 0);
    }
  }
}

// Wide and tall areas, read through views of their own sides: random
// walls, rooms, open ground; pairs anywhere and pairs from one end of the
// long axis to the other (long scans along it, walks that meet the near
// border long before the far one). Sides from 8 up, and up to 65 times as
// long as wide.
TEST(ShortestPath, MatchesTheReferenceOnWideAndTallAreas) {
  const uint32_t seed = testsupport::test_seed(3141);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  struct Fill {
    double density;
    int32_t rooms;
  };
  const Fill fills[] = {{0.0, 0}, {0.08, 0}, {0.3, 0}, {0.03, 7}};
  const std::pair<int32_t, int32_t> sides[] = {{8, 64},   {64, 8},   {200, 40}, {40, 200},
                                               {16, 520}, {520, 16}, {136, 72}, {8, 520}};
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  int found = 0, none = 0;
  for (const auto& [width, height] : sides)
    for (const Fill& fill : fills) {
      const GridView g = testsupport::random_walls_view(width, height, fill.density, fill.rooms, rng);
      const testsupport::PackedWalls packed = testsupport::pack_walls(g);
      const std::string what = std::to_string(width) + " x " + std::to_string(height) + " density " +
                               std::to_string(fill.density) + (fill.rooms ? " rooms" : "");
      for (int q = 0; q < 16 && !HasFailure(); ++q) {
        Cell s{testsupport::pick(rng, 1, width - 2), testsupport::pick(rng, 1, height - 2)};
        Cell t{testsupport::pick(rng, 1, width - 2), testsupport::pick(rng, 1, height - 2)};
        if (q % 2 == 1) {  // end to end along the longer side
          if (width >= height)
            s.x = testsupport::pick(rng, 1, 4), t.x = width - 1 - testsupport::pick(rng, 1, 4);
          else
            s.y = testsupport::pick(rng, 1, 4), t.y = height - 1 - testsupport::pick(rng, 1, 4);
        }
        for (MoveRule rule : kRules)
          (check_query(memory, g, packed.view, s, t, rule, what) == ShortestStatus::kFound ? found : none) +=
              1;
      }
    }
  EXPECT_GT(found, 300);
  EXPECT_GT(none, 30);
}

// The node records are one per cell of the area, width x height: not a
// square of the longer side. A memory grown for one shape serves another
// of no more cells as it is.
TEST(ShortestPath, NodeRecordsArePerCellOfTheArea) {
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  struct Step {
    int32_t width, height;
    size_t records;  // after the query
  };
  const Step steps[] = {{520, 16, 520 * 16}, {16, 520, 520 * 16}, {64, 64, 520 * 16}, {8, 1096, 8 * 1096}};
  std::mt19937 rng(12);
  for (const Step& st : steps) {
    GridView g = testsupport::random_walls_view(st.width, st.height, 0.2, 0, rng);
    g.walls[g.index(1, 1)] = g.walls[g.index(st.width - 2, st.height - 2)] = 0;
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    const std::string what = std::to_string(st.width) + " x " + std::to_string(st.height);
    // Far corners, both free: the query gets as far as the records.
    check_query(memory, g, packed.view, {1, 1}, {st.width - 2, st.height - 2}, MoveRule::kToolkit, what);
    EXPECT_EQ(memory.nodes.size(), st.records) << what;
  }
}

// Pairs far apart on a large, thinly walled grid, whose probe boxes are too
// large for the probe to run before the search: the probe then runs once
// the search has expanded a node per 32 words of its sets (one expansion
// past: the answer is the probe's), and the answer is exact either way.
// A search that finds no path that short goes on to the end.
TEST(ShortestPath, LargeBoxesProbeOnceTheSearchRunsLong) {
  const uint32_t seed = testsupport::test_seed(5150);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  constexpr int32_t kSide = 1200;
  const GridView g = testsupport::random_walls_view(kSide, kSide, 0.08, 0, rng);
  const testsupport::PackedWalls packed = testsupport::pack_walls(g);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  int probed = 0, searched = 0;
  for (int i = 0; i < 16 && !HasFailure() && (probed == 0 || searched == 0 || i < 6); ++i) {
    // Opposite corners' regions: boxes of 1000 lines or more, 10 words or more across.
    const auto free_cell = [&](int32_t from) {
      for (;;) {
        const Cell c{from + testsupport::pick(rng, 0, 60), from + testsupport::pick(rng, 0, 200)};
        if (!g.wall(c.x, c.y)) return c;
      }
    };
    const Cell s = free_cell(1), t = free_cell(kSide - 202);
    const MoveRule rule = kRules[i % 2];
    const uint64_t words = octile_probe_words({s.x, s.y}, {t.x, t.y});
    ASSERT_GT(words, uint64_t{1} << 13) << "the pair's box is small enough to be probed first";
    if (check_query(memory, g, packed.view, s, t, rule, "pair " + std::to_string(i)) !=
        ShortestStatus::kFound)
      continue;
    (memory.expanded == words / 32 ? probed : searched) += 1;
  }
  EXPECT_GT(probed, 0) << "no query was answered by the probe put off";
  EXPECT_GT(searched, 0) << "every query was answered by the probe put off";
}

// On an area of more than 2^22 cells the walls come from memory rather than
// the caches, and the probe goes first only on boxes of up to 2^11 words:
// between 2^11 and 2^13 it waits for the search there, while on a smaller
// area it goes first. The same walled-in room of thin walls sits in both
// areas, so that the reference floods only the room; every answer is
// exact either way.
TEST(ShortestPath, OnLargeAreasTheProbeGoesFirstOnlyOnSmallBoxes) {
  const uint32_t seed = testsupport::test_seed(2207);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  // Rows 40 to 159: a pair from the top rows to the bottom ones spans three
  // words across and about 1560 lines along.
  constexpr int32_t kRoomWidth = 1600, kRoomHeight = 120, kRoomTop = 40;
  const auto area_with_room = [&](int32_t width, int32_t height) {
    std::mt19937 rng(seed);
    GridView g = testsupport::empty_view(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const bool room = x >= 8 && x < 8 + kRoomWidth && y >= kRoomTop && y < kRoomTop + kRoomHeight;
        g.walls[g.index(x, y)] = !room || rng() % 100 < 4;
      }
    return g;
  };
  struct Area {
    int32_t width, height;
    bool probe_first;
  };
  const Area areas[] = {{2056, 1024, true}, {2056, 2056, false}};  // 2^21 and more than 2^22 cells
  for (const Area& a : areas) {
    SCOPED_TRACE(testing::Message() << a.width << " x " << a.height);
    const GridView g = area_with_room(a.width, a.height);
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    ShortestMemory memory;
    const testsupport::FreedAtEnd freed{memory};
    std::mt19937 rng(seed + 1);
    int first = 0;
    for (int i = 0; i < 6 && !HasFailure(); ++i) {
      const auto free_cell = [&](int32_t from_x, int32_t from_y) {
        for (;;) {
          const Cell c{from_x + testsupport::pick(rng, 0, 40), from_y + testsupport::pick(rng, 0, 19)};
          if (!g.wall(c.x, c.y)) return c;
        }
      };
      const Cell s = free_cell(8, kRoomTop), t = free_cell(8 + kRoomWidth - 41, kRoomTop + kRoomHeight - 20);
      const uint64_t words = octile_probe_words({s.x, s.y}, {t.x, t.y});
      ASSERT_GT(words, uint64_t{1} << 11);
      ASSERT_LE(words, uint64_t{1} << 13);
      if (check_query(memory, g, packed.view, s, t, kRules[i % 2], "pair " + std::to_string(i)) !=
          ShortestStatus::kFound)
        continue;
      first += memory.expanded == 0;
    }
    if (a.probe_first)
      EXPECT_GT(first, 0) << "the probe never answered before the search";
    else
      EXPECT_EQ(first, 0) << "the probe answered before the search";
  }
}

}  // namespace
