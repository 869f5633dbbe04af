// JPS_Fast on thousands of seeded random areas against an 8-connected
// reachability search with the same corner rule, every path validated, and
// on the smaller areas the exact waypoint list of the slow reference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/jump/jps_reference.h"
#include "tests/jump/jps_test_support.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace {

using jpstest::path_text;
using testsupport::Cell;

struct Tally {
  int64_t queries = 0;
  int64_t found = 0;
  int64_t exact = 0;
};

// Builds area number `index` of a run: random walls of several densities
// mostly, some rooms and mazes. Returns its side.
int32_t build_area(int index, std::mt19937& rng, std::string& what) {
  static const int32_t sides[] = {16, 16, 24, 32, 32, 40, 48, 64, 64, 96, 128, 256};
  static const double densities[] = {0.05, 0.15, 0.25, 0.32, 0.38, 0.45};
  const int32_t side = sides[rng() % std::size(sides)];
  switch (index % 8) {
    case 6:
      testsupport::build_rooms(side, 4 + static_cast<int32_t>(rng() % 8), 0.7, 0.05, rng);
      what = "rooms";
      break;
    case 7:
      testsupport::build_maze(side, 1 + static_cast<int32_t>(rng() % 3), 0.1, rng);
      what = "maze";
      break;
    default: {
      const double d = densities[rng() % std::size(densities)];
      testsupport::build_random(side, d, rng);
      what = "random " + std::to_string(d);
    }
  }
  return side;
}

TEST(JpsDifferential, FindsAPathExactlyWhenOneExists) {
  const uint32_t seed = testsupport::test_seed(4242);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  Tally tally;
  constexpr int kAreas = 2500;
  constexpr int kQueries = 4;
  for (int a = 0; a < kAreas; ++a) {
    std::string what;
    const int32_t side = build_area(a, rng, what);
    const auto g = testsupport::snapshot_area(side);
    for (int q = 0; q < kQueries; ++q) {
      auto [sx, sy] = testsupport::random_free_cell(g, rng);
      auto [gx, gy] = testsupport::random_free_cell(g, rng);
      const Cell start{sx, sy}, goal{gx, gy};
      const bool exists = testsupport::reachable(g, start, goal);
      const auto out = jpstest::run_jps(sx, sy, gx, gy);
      const std::string where = "area " + std::to_string(a) + " (" + what + ", side " + std::to_string(side) +
                                ") from " + testsupport::describe({sx, sy}) + " to " +
                                testsupport::describe({gx, gy});
      ++tally.queries;
      ASSERT_EQ(out.result, exists ? 1 : 0) << where << ": " << path_text(out.path);
      if (!exists) {
        ASSERT_TRUE(out.path.empty()) << where;
        continue;
      }
      ++tally.found;
      ASSERT_EQ(testsupport::validate_waypoint_path(g, out.path, start, goal), "")
          << where << ": " << path_text(out.path);
      if (side <= 64) {
        const auto ref = jpsref::search(g, sx, sy, gx, gy);
        ASSERT_TRUE(jpstest::same_path(out.path, ref.path))
            << where << "\n  JPS_Fast:  " << path_text(out.path) << "\n  reference: " << path_text(ref.path);
        ++tally.exact;
      }
    }
  }
  // Guard against a run that tests nothing.
  EXPECT_GT(tally.found, tally.queries / 4);
  EXPECT_GT(tally.exact, tally.found / 4);
}

}  // namespace
