// The probe for paths as short as the octile distance, against a Dijkstra
// written from the definitions: it must find such a path exactly when the
// shortest distance equals the octile distance, under both rules and in
// every direction, and the path it gives must be valid and that long.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pathfinding/engine/shortest/octile_probe.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/shortest_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

constexpr double kTolerance = 1e-9;
constexpr MoveRule kRules[] = {MoveRule::kToolkit, MoveRule::kNoCornerCut};

double octile(Cell s, Cell t) {
  const double ax = std::abs(t.x - s.x), ay = std::abs(t.y - s.y);
  return std::max(ax, ay) - std::min(ax, ay) + std::min(ax, ay) * std::sqrt(2.0);
}

struct Probe {
  PoolArray<uint64_t> sets;
  PoolArray<ShortestCell> waypoints;
  ~Probe() {
    pool_array_free(sets);
    pool_array_free(waypoints);
  }
};

// Probes one pair and checks it against the reference.
void check_pair(Probe& p, const GridView& g, const WallView& view, Cell s, Cell t, MoveRule rule,
                const std::string& where) {
  const std::string what = where + (rule == MoveRule::kToolkit ? " toolkit" : " no-corner-cut") + " (" +
                           std::to_string(s.x) + ", " + std::to_string(s.y) + ") -> (" + std::to_string(t.x) +
                           ", " + std::to_string(t.y) + ")";
  const double shortest = testsupport::reference_shortest(g, s, t, rule);
  const bool exact = shortest >= 0 && std::abs(shortest - octile(s, t)) < kTolerance;
  p.waypoints.clear();
  const bool found = octile_probe(view, rule, {s.x, s.y}, {t.x, t.y}, p.sets, p.waypoints);
  ASSERT_EQ(found, exact) << what << ": shortest " << shortest << ", octile " << octile(s, t);
  if (!found) {
    EXPECT_TRUE(p.waypoints.empty()) << what;
    return;
  }
  double walked = 0;
  const std::vector<ShortestCell> path(p.waypoints.begin(), p.waypoints.end());
  EXPECT_EQ(testsupport::shortest_path_problem(g, path, s, t, rule, walked), "") << what;
  EXPECT_NEAR(walked, shortest, kTolerance) << what;
}

// Cases a reader can check by eye; each is also probed turned and mirrored
// into all eight directions.
struct AsciiCase {
  const char* name;
  std::vector<std::string> rows;  // placed at (1, 1)
  Cell start, goal;               // in the rows' frame
};

const AsciiCase kCases[] = {
    {"open knight move", {"....", "....", "...."}, {0, 0}, {3, 1}},
    {"one corner passed", {"..", "#."}, {0, 0}, {1, 1}},
    {"two touching walls", {".#", "#."}, {0, 0}, {1, 1}},
    {"wall across the box", {".....", "..#..", "..#..", "..#..", "....."}, {0, 2}, {4, 2}},
    {"only a zigzag is that short", {"..#...", "#...#.", "...#.."}, {0, 0}, {5, 2}},
    {"detour needed", {"...", ".#.", "..."}, {0, 1}, {2, 1}},
    {"straight line blocked", {"..#.."}, {0, 0}, {4, 0}},
};

// The grid turned by `turns` quarter turns, then mirrored if asked; a
// cell's place likewise. A quarter turn swaps the sides.
GridView transformed(const GridView& g, int turns, bool mirror, Cell& s, Cell& t) {
  const bool swapped = turns % 2 == 1;
  GridView out = testsupport::empty_view(swapped ? g.height : g.width, swapped ? g.width : g.height);
  const auto place = [&](Cell c) {
    int32_t height = g.height;  // of the grid turned so far
    for (int i = 0; i < turns; ++i) {
      const int32_t width = i % 2 == 0 ? g.width : g.height;
      c = Cell{height - 1 - c.y, c.x};
      height = width;
    }
    if (mirror) c.x = out.width - 1 - c.x;
    return c;
  };
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x) {
      const Cell c = place(Cell{x, y});
      out.walls[out.index(c.x, c.y)] = g.wall(x, y);
    }
  s = place(s);
  t = place(t);
  return out;
}

TEST(OctileProbe, SmallCasesInEveryDirection) {
  Probe p;
  for (const AsciiCase& c : kCases)
    for (int turns = 0; turns < 4; ++turns)
      for (bool mirror : {false, true}) {
        Cell s{c.start.x + 1, c.start.y + 1}, t{c.goal.x + 1, c.goal.y + 1};
        const GridView g = transformed(testsupport::ascii_grid(c.rows), turns, mirror, s, t);
        const testsupport::PackedWalls packed = testsupport::pack_walls(g);
        for (MoveRule rule : kRules) {
          check_pair(p, g, packed.view, s, t, rule,
                     std::string(c.name) + " turned " + std::to_string(turns) + (mirror ? " mirrored" : ""));
          check_pair(p, g, packed.view, t, s, rule, std::string(c.name) + " backwards");
        }
      }
}

// Random grids up to 136 cells a side (sets of three words), pairs in
// every direction and on shared rows, columns and diagonals.
TEST(OctileProbe, AgreesWithTheReferenceOnSeededGrids) {
  const uint32_t seed = testsupport::test_seed(2718);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  static const int32_t sides[] = {8, 16, 40, 64, 72, 136};
  static const double densities[] = {0.0, 0.03, 0.1, 0.2, 0.35};
  Probe p;
  int found = 0, none = 0;
  for (int a = 0; a < 160 && !HasFailure(); ++a) {
    const int32_t side = sides[a % std::size(sides)];
    std::string what;
    if (a % 5 == 4) {
      testsupport::build_rooms(side, 4 + static_cast<int32_t>(rng() % 6), 0.7, 0.05, rng);
      what = "rooms";
    } else {
      const double d = densities[rng() % std::size(densities)];
      testsupport::build_scatter(side, d, rng);
      what = "random " + std::to_string(d);
    }
    const GridView g = testsupport::snapshot_area(side);
    const testsupport::PackedWalls packed = testsupport::pack_walls(g);
    what = "grid " + std::to_string(a) + " (" + what + ", side " + std::to_string(side) + ")";
    for (int q = 0; q < 12 && !HasFailure(); ++q) {
      const auto free_cell = [&] {
        for (;;) {
          const Cell c{testsupport::pick(rng, 1, side - 2), testsupport::pick(rng, 1, side - 2)};
          if (!g.wall(c.x, c.y)) return c;
        }
      };
      const Cell s = free_cell();
      Cell t = free_cell();
      // Some pairs on the start's row, column or diagonal.
      if (q % 4 == 1) t.y = s.y;
      if (q % 4 == 2) t.x = s.x;
      if (q % 4 == 3) {
        const int32_t k = std::min({std::abs(t.x - s.x), s.y - 1, side - 2 - s.y});
        t = Cell{s.x + (t.x >= s.x ? k : -k), s.y + (q % 8 == 3 ? k : -k)};
      }
      if ((t.x == s.x && t.y == s.y) || g.wall(t.x, t.y)) continue;
      for (MoveRule rule : kRules) {
        check_pair(p, g, packed.view, s, t, rule, what);
        (p.waypoints.empty() ? none : found) += 1;
      }
    }
  }
  // The run must see both outcomes often.
  EXPECT_GT(found, 300);
  EXPECT_GT(none, 300);
}

// Wide and tall areas: the probe's lines run across whichever axis is the
// pair's longer one, on the map of that axis (rows or columns, each with
// its own stride), so pairs go both ways on each.
TEST(OctileProbe, AgreesWithTheReferenceOnWideAndTallAreas) {
  const uint32_t seed = testsupport::test_seed(1618);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  const std::pair<int32_t, int32_t> sides[] = {{8, 64}, {64, 8}, {200, 40}, {40, 200}, {520, 16}, {136, 200}};
  Probe p;
  int found = 0, none = 0;
  for (const auto& [width, height] : sides)
    for (const double density : {0.0, 0.05, 0.2}) {
      const GridView g = testsupport::random_walls_view(width, height, density, 0, rng);
      const testsupport::PackedWalls packed = testsupport::pack_walls(g);
      const std::string what =
          std::to_string(width) + " x " + std::to_string(height) + " density " + std::to_string(density);
      for (int q = 0; q < 40 && !HasFailure(); ++q) {
        const auto [sx, sy] = testsupport::random_free_cell(g, rng);
        auto [tx, ty] = testsupport::random_free_cell(g, rng);
        // Half the pairs close enough across the longer side for the other
        // axis to be the pair's longer one.
        if (q % 2 == 1) {
          if (width >= height)
            tx = std::clamp(sx + testsupport::pick(rng, -height, height) / 2, 1, width - 2);
          else
            ty = std::clamp(sy + testsupport::pick(rng, -width, width) / 2, 1, height - 2);
        }
        const Cell s{sx, sy}, t{tx, ty};
        if (s == t || g.wall(t.x, t.y)) continue;
        for (MoveRule rule : kRules) {
          check_pair(p, g, packed.view, s, t, rule, what);
          (p.waypoints.empty() ? none : found) += 1;
        }
      }
    }
  EXPECT_GT(found, 150);
  EXPECT_GT(none, 150);
}

// The search takes the probe's answer without expanding a node; a traced
// query skips the probe and shows the search, to the same length.
TEST(OctileProbe, AnswersTheSearchUntracedOnly) {
  const GridView g = testsupport::ascii_grid({"..........", "....#.....", "..........", ".........."});
  const testsupport::PackedWalls packed = testsupport::pack_walls(g);
  ShortestMemory memory;
  const testsupport::FreedAtEnd freed{memory};
  for (MoveRule rule : kRules) {
    const ShortestQuery q{1, 1, 10, 4, rule, true};
    ASSERT_EQ(shortest_path(memory, packed.view, q), ShortestStatus::kFound);
    EXPECT_EQ(memory.expanded, 0u);
    EXPECT_NEAR(memory.length, octile({1, 1}, {10, 4}), kTolerance);
    EXPECT_EQ(memory.cells.size(), 10u);
    int events = 0;
    const SearchTrace trace{
        [](void* c, TraceKind, int32_t, int32_t, int32_t, int32_t) { ++*static_cast<int*>(c); }, &events};
    ASSERT_EQ(shortest_path(memory, packed.view, q, nullptr, &trace), ShortestStatus::kFound);
    EXPECT_GT(memory.expanded, 0u);
    EXPECT_GT(events, 0);
    EXPECT_NEAR(memory.length, octile({1, 1}, {10, 4}), kTolerance);
  }
}

}  // namespace
