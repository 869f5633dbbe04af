#include "bench/pathbench/scaled_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pathbench/reference_search.h"
#include "tests/pathbench/ascii_grid.h"
#include "tests/pathbench/dijkstra.h"

using namespace pathbench;

namespace {

// The fixture tiny.map's cells: a non-square map with islands of walls, a
// corner to cut and a squeeze.
const std::vector<std::string> kTiny = {"....#....", ".#..#.#..", "..#....#.", ".....#...", "...#....."};

// Two regions: the left column and the rest, parted by a wall column.
const std::vector<std::string> kTwoRegions = {".#...", ".#.#.", ".#..."};

Grid sized(int32_t width, int32_t height) { return Grid{width, height, {}}; }

}  // namespace

TEST(ScaleGrid, EveryCellBecomesABlockOfItsKind) {
  struct Case {
    std::vector<std::string> map;
    int32_t k;
    std::vector<std::string> expected;  // empty: check the blocks only
  };
  const Case cases[] = {
      {{".#", "#."}, 2, {"..##", "..##", "##..", "##.."}},
      {{".#."}, 3, {"...###...", "...###...", "...###..."}},
      {kTiny, 2, {}},
      {kTiny, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map[0] + " by " + std::to_string(c.k));
    const Grid map = ascii_grid(c.map);
    const Grid scaled = scale_grid(map, c.k);
    ASSERT_EQ(scaled.width, map.width * c.k);
    ASSERT_EQ(scaled.height, map.height * c.k);
    ASSERT_EQ(scaled.walls.size(), static_cast<size_t>(scaled.width) * static_cast<size_t>(scaled.height));
    if (!c.expected.empty()) {
      EXPECT_EQ(scaled.walls, ascii_grid(c.expected).walls);
    }
    for (int32_t y = 0; y < scaled.height; ++y)
      for (int32_t x = 0; x < scaled.width; ++x)
        ASSERT_EQ(grid_is_wall(scaled, x, y), grid_is_wall(map, x / c.k, y / c.k)) << x << ", " << y;
  }
}

TEST(ScaleGrid, ScalesOutsideTheLimitsAreRefusedWithTheReason) {
  struct Case {
    Grid map;
    int32_t k;
    const char* message;  // "" when the scale is fine
  };
  const Case cases[] = {
      {sized(9, 5), 2, ""},
      {sized(9, 5), 64, ""},
      {sized(1024, 1024), 4, ""},
      {sized(1024, 1024), 15, ""},
      {sized(1024, 1024), 16, ""},  // 16384 a side: the largest that fits
      {sized(8192, 3), 2, ""},
      {sized(9, 5), 1, "the scale 1 is not between 2 and 64"},
      {sized(9, 5), 65, "the scale 65 is not between 2 and 64"},
      {sized(8193, 3), 2, "the 8193x3 map would be 16386x6, above the side limit 16384"},
      {sized(1024, 1024), 17,
       "scaled by 17 the 1024x1024 map would be 17408x17408, above the side limit 16384; scale by at most "
       "16"},
      {sized(3, 257), 64, "would be 192x16448, above the side limit 16384; scale by at most 63"},
  };
  for (const Case& c : cases) {
    const std::string problem = scale_problem(c.map, c.k);
    if (*c.message == '\0')
      EXPECT_EQ(problem, "") << c.map.width << "x" << c.map.height << " by " << c.k;
    else
      EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
  }
  EXPECT_EQ(scaled_name("Berlin_0_1024", 4), "Berlin_0_1024@4");
}

// One seed gives one list of pairs, here and on any other machine: the
// first pairs of the fixture map are written down, so that a change in how
// they are drawn (a standard library's distribution, say) shows.
TEST(DrawPairs, OneSeedGivesTheSamePairsEverywhere) {
  const Grid map = ascii_grid(kTiny);
  const std::vector<Scenario> a = draw_pairs(map, 2, 200, 1);
  const std::vector<Scenario> b = draw_pairs(map, 2, 200, 1);
  ASSERT_EQ(a.size(), 200u);
  ASSERT_EQ(b.size(), 200u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].line, static_cast<int32_t>(i) + 1);
    EXPECT_EQ((std::vector<int32_t>{a[i].start_x, a[i].start_y, a[i].goal_x, a[i].goal_y}),
              (std::vector<int32_t>{b[i].start_x, b[i].start_y, b[i].goal_x, b[i].goal_y}))
        << "pair " << i + 1;
  }
  const int32_t first[3][4] = {{15, 7, 10, 8}, {9, 4, 1, 6}, {2, 4, 9, 4}};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ((std::vector<int32_t>{a[i].start_x, a[i].start_y, a[i].goal_x, a[i].goal_y}),
              (std::vector<int32_t>(std::begin(first[i]), std::end(first[i]))))
        << "pair " << i + 1;
  const std::vector<Scenario> other = draw_pairs(map, 2, 200, 2);
  size_t same = 0;
  for (size_t i = 0; i < a.size(); ++i)
    same += a[i].start_x == other[i].start_x && a[i].start_y == other[i].start_y &&
            a[i].goal_x == other[i].goal_x && a[i].goal_y == other[i].goal_y;
  EXPECT_LT(same, 10u) << "another seed should give other pairs";
}

// Every pair joins two different free cells of one region, on maps of one
// region and of two, at several scales; both regions get pairs.
TEST(DrawPairs, EveryPairJoinsTwoFreeCellsOfOneRegion) {
  struct Case {
    std::vector<std::string> map;
    int32_t k;
  };
  for (const Case& c : {Case{kTiny, 2}, Case{kTiny, 3}, Case{kTwoRegions, 2}, Case{kTwoRegions, 5}}) {
    SCOPED_TRACE(c.map[0] + " by " + std::to_string(c.k));
    const Grid scaled = scale_grid(ascii_grid(c.map), c.k);
    const std::vector<Scenario> pairs = draw_pairs(ascii_grid(c.map), c.k, 300, 9);
    ASSERT_EQ(pairs.size(), 300u);
    size_t in_left_column = 0;
    for (const Scenario& s : pairs) {
      SCOPED_TRACE("pair " + std::to_string(s.line));
      EXPECT_FALSE(grid_is_wall(scaled, s.start_x, s.start_y));
      EXPECT_FALSE(grid_is_wall(scaled, s.goal_x, s.goal_y));
      EXPECT_FALSE(s.start_x == s.goal_x && s.start_y == s.goal_y);
      // 4-connected moves are allowed under both rules: one region means a
      // path under each.
      EXPECT_GE(dijkstra(scaled, s.start_x, s.start_y, s.goal_x, s.goal_y, StepRule::NoCornerCut), 0);
      in_left_column += s.start_x < c.k;
    }
    if (c.map == kTwoRegions) {
      EXPECT_GT(in_left_column, 0u);
    }
  }
  EXPECT_THROW(draw_pairs(ascii_grid({"##", "##"}), 2, 5, 1), std::runtime_error);
}

// The optimum of every pair is a plain Dijkstra's without corner cutting,
// and its bucket the scenario files' floor(length / 4).
TEST(MeasurePairs, OptimaAreDijkstrasWithoutCornerCuttingAndBucketsFollow) {
  for (const int32_t k : {2, 3}) {
    SCOPED_TRACE("tiny by " + std::to_string(k));
    const Grid scaled = scale_grid(ascii_grid(kTiny), k);
    const Grid area = make_area_grid(scaled);
    std::vector<Scenario> pairs = draw_pairs(ascii_grid(kTiny), k, 120, 5);
    size_t reports = 0;
    measure_pairs(area, pairs, [&](size_t) { ++reports; });
    EXPECT_GT(reports, 0u);
    bool corner_rule_mattered = false;
    for (const Scenario& s : pairs) {
      SCOPED_TRACE("pair " + std::to_string(s.line));
      const double expected =
          dijkstra(scaled, s.start_x, s.start_y, s.goal_x, s.goal_y, StepRule::NoCornerCut);
      EXPECT_NEAR(s.optimal_length, expected, 1e-9);
      EXPECT_EQ(s.bucket, static_cast<int32_t>(std::floor(expected / 4)));
      corner_rule_mattered = corner_rule_mattered ||
                             dijkstra(scaled, s.start_x, s.start_y, s.goal_x, s.goal_y) < expected - 1e-9;
    }
    EXPECT_TRUE(corner_rule_mattered)
        << "the pairs should include some that cut a corner under the toolkit's rule";
  }
}
