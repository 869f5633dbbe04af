// The any-angle search through the grid API against the reference written
// from the rules (any_angle_reference.h): seeded grids of many shapes
// (open, cluttered, corridors one cell wide, double corners, walls along
// the border), both point conventions, edits between queries; every
// returned path is checked segment by segment and its length summed. The
// corner graph the queries keep is checked the same way across edits and
// while it is built in steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "grid/grid_handle.h"
#include "pathfinding/engine/any_angle/corner_geometry.h"
#include "pathfinding/engine/any_angle/corner_graph.h"
#include "tests/any_angle/any_angle_reference.h"

namespace {

struct Fixture {
  corvath_grid* grid = nullptr;
  corvath_search* search = nullptr;
  anyref::Walls walls;
  Fixture(int32_t width, int32_t height) {
    EXPECT_EQ(corvath_grid_create(width, height, &grid), CORVATH_OK);
    EXPECT_EQ(corvath_search_create(&search), CORVATH_OK);
    walls.width = width;
    walls.height = height;
    walls.cells.assign(static_cast<size_t>(width) * height, 0);
  }
  ~Fixture() {
    corvath_search_free(search);
    corvath_grid_free(grid);
  }
  void set(int32_t x, int32_t y, bool wall) {
    ASSERT_EQ(corvath_grid_set_wall(grid, x, y, wall), CORVATH_OK);
    walls.cells[static_cast<size_t>(y) * walls.width + x] = wall;
  }
};

corvath_query any_angle_query(int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool centres) {
  corvath_query q = corvath_query_init();
  q.method = CORVATH_METHOD_ANY_ANGLE;
  q.start_x = sx;
  q.start_y = sy;
  q.goal_x = gx;
  q.goal_y = gy;
  q.flags = centres ? CORVATH_QUERY_CENTRES : 0u;
  return q;
}

anyref::Point doubled(corvath_real_point p) {
  return {static_cast<int64_t>(std::llround(p.x * 2)), static_cast<int64_t>(std::llround(p.y * 2))};
}

// One query against the reference; the path, when there is one, checked
// against the rules. Returns the reference length (-1: no path).
double check(Fixture& f, int32_t sx, int32_t sy, int32_t gx, int32_t gy, bool centres,
             const std::string& where) {
  SCOPED_TRACE(where + " start (" + std::to_string(sx) + ", " + std::to_string(sy) + ") goal (" +
               std::to_string(gx) + ", " + std::to_string(gy) + (centres ? ") centres" : ") corners"));
  const int64_t offset = centres ? 1 : 0;
  const anyref::Point a{2 * sx + offset, 2 * sy + offset}, b{2 * gx + offset, 2 * gy + offset};
  const bool start_free = !f.walls.wall(sx, sy), goal_free = !f.walls.wall(gx, gy);
  const double expected = start_free && goal_free ? anyref::shortest(f.walls, a, b) : -1;
  const corvath_query q = any_angle_query(sx, sy, gx, gy, centres);
  const corvath_status status = corvath_find_path(f.search, f.grid, &q);
  if (expected < 0) {
    EXPECT_EQ(status, CORVATH_NO_PATH);
    return expected;
  }
  EXPECT_EQ(status, CORVATH_OK);
  if (status != CORVATH_OK) return expected;
  double length = -1;
  EXPECT_EQ(corvath_path_length(f.search, &length), CORVATH_OK);
  EXPECT_NEAR(length, expected, 1e-9 * std::max(1.0, expected));
  const corvath_real_point* points = nullptr;
  size_t count = 0;
  EXPECT_EQ(corvath_path_real_points(f.search, &points, &count), CORVATH_OK);
  EXPECT_GE(count, 1u);
  if (count == 0) return expected;
  EXPECT_EQ(doubled(points[0]), a);
  EXPECT_EQ(doubled(points[count - 1]), b);
  double summed = 0;
  for (size_t i = 1; i < count; ++i) {
    const anyref::Point p = doubled(points[i - 1]), r = doubled(points[i]);
    EXPECT_TRUE(anyref::legal(f.walls, p, r))
        << "segment " << i << " (" << points[i - 1].x << ", " << points[i - 1].y << ") - (" << points[i].x
        << ", " << points[i].y << ")";
    summed += anyref::distance(p, r);
  }
  EXPECT_NEAR(summed, length, 1e-9 * std::max(1.0, length));
  // The integer points are the waypoints' cells.
  const corvath_point* cells = nullptr;
  size_t cell_count = 0;
  EXPECT_EQ(corvath_path_points(f.search, &cells, &cell_count), CORVATH_OK);
  EXPECT_EQ(cell_count, count);
  for (size_t i = 0; i < cell_count && i < count; ++i) {
    EXPECT_EQ(cells[i].x, static_cast<int32_t>(std::floor(points[i].x)));
    EXPECT_EQ(cells[i].y, static_cast<int32_t>(std::floor(points[i].y)));
  }
  return expected;
}

// The shapes of the seeded grids.
enum class Shape { kScattered, kDoubleCorners, kCorridors, kBorderWalls, kBlocks };

void paint(Fixture& f, Shape shape, std::mt19937& rng) {
  const int32_t w = f.walls.width, h = f.walls.height;
  std::uniform_real_distribution<double> unit(0, 1);
  const double density = 0.1 + 0.4 * unit(rng);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      bool wall = false;
      switch (shape) {
        case Shape::kScattered: wall = unit(rng) < density; break;
        case Shape::kDoubleCorners: wall = ((x + y) % 2 == 0) && unit(rng) < 0.7; break;
        case Shape::kCorridors:
          wall = (x % 2 == 1 && y % 2 == 1) || ((x + y) % 2 == 1 && unit(rng) < 0.45);
          break;
        case Shape::kBorderWalls:
          wall = (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? unit(rng) < 0.6 : unit(rng) < 0.15;
          break;
        case Shape::kBlocks: wall = ((x / 2 + y / 3) % 3 == 0) && unit(rng) < 0.8; break;
      }
      if (wall) f.set(x, y, true);
    }
}

uint32_t seed_from_environment() {
  const char* text = std::getenv("CORVATH_TEST_SEED");
  return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 20270102u;
}

TEST(AnyAngle, MatchesTheReferenceOnSeededGridsWithEdits) {
  const uint32_t seed = seed_from_environment();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (CORVATH_TEST_SEED replays it)");
  std::mt19937 rng(seed);
  const Shape shapes[] = {Shape::kScattered, Shape::kDoubleCorners, Shape::kCorridors, Shape::kBorderWalls,
                          Shape::kBlocks};
  int32_t found = 0, none = 0;
  for (int32_t round = 0; round < 60; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(rng() % 11), h = 1 + static_cast<int32_t>(rng() % 11);
    Fixture f(w, h);
    const Shape shape = shapes[round % 5];
    paint(f, shape, rng);
    for (int32_t step = 0; step < 12; ++step) {
      if (step % 4 == 3) {
        // An edit between queries: a wall added or taken away.
        const int32_t x = static_cast<int32_t>(rng() % w), y = static_cast<int32_t>(rng() % h);
        f.set(x, y, !f.walls.wall(x, y));
      }
      const int32_t sx = static_cast<int32_t>(rng() % w), sy = static_cast<int32_t>(rng() % h);
      const int32_t gx = static_cast<int32_t>(rng() % w), gy = static_cast<int32_t>(rng() % h);
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      const double length = check(f, sx, sy, gx, gy, step % 2 == 1, where);
      (length < 0 ? none : found)++;
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(found, 100);
  EXPECT_GT(none, 10);
}

// The engine's segment test (word-wise runs of the wall maps) against the
// reference's cell-by-cell one, on every kind of segment: steep, shallow,
// along grid lines and cell centres, through the border ring and past it,
// and on lines longer than a word of cells.
TEST(AnyAngle, SegmentTestAgreesWithTheReference) {
  std::mt19937 rng(seed_from_environment());
  const Shape shapes[] = {Shape::kScattered, Shape::kDoubleCorners, Shape::kCorridors, Shape::kBorderWalls,
                          Shape::kBlocks};
  const int32_t sizes[][2] = {{9, 7}, {70, 6}, {5, 75}, {23, 19}};
  int32_t clear = 0, blocked = 0;
  for (const auto& size : sizes)
    for (const Shape shape : shapes) {
      Fixture f(size[0], size[1]);
      paint(f, shape, rng);
      const Grid& grid = f.grid->grid;
      // Doubled caller points from the ring's outer corner to its far one.
      const auto any_point = [&] {
        return anyref::Point{static_cast<int64_t>(rng() % (2 * size[0] + 5)) - 2,
                             static_cast<int64_t>(rng() % (2 * size[1] + 5)) - 2};
      };
      for (int k = 0; k < 3000; ++k) {
        anyref::Point a = any_point(), b = any_point();
        // A share along the grid's lines and its cells' centres.
        if (k % 4 == 1) b.y = a.y;
        if (k % 4 == 2) b.x = a.x;
        const bool want = anyref::legal(f.walls, a, b);
        const AnyAnglePoint ea{static_cast<int32_t>(a.x) + 2, static_cast<int32_t>(a.y) + 2};
        const AnyAnglePoint eb{static_cast<int32_t>(b.x) + 2, static_cast<int32_t>(b.y) + 2};
        ASSERT_EQ(segment_clear(grid, ea, eb), want)
            << "(" << a.x / 2.0 << ", " << a.y / 2.0 << ") - (" << b.x / 2.0 << ", " << b.y / 2.0 << ") on "
            << size[0] << " x " << size[1] << " shape " << static_cast<int>(shape);
        (want ? clear : blocked)++;
      }
    }
  EXPECT_GT(clear, 1000);
  EXPECT_GT(blocked, 1000);
}

// Small fixtures where a wrong rule shows at once.
struct Case {
  const char* name;
  std::vector<const char*> rows;
  int32_t sx, sy, gx, gy;
  bool centres;
  double length;  // -1: no path
};

TEST(AnyAngle, RulesOnSmallFixtures) {
  const double r2 = std::sqrt(2.0), r5 = std::sqrt(5.0);
  const Case cases[] = {
      {"open ground: one straight segment", {"....", "....", "...."}, 0, 0, 3, 2, false, std::sqrt(13.0)},
      {"start equal to goal", {"..", ".."}, 1, 1, 1, 1, false, 0},
      {"centres: one straight segment", {"...", "..."}, 0, 0, 2, 1, true, r5},
      {"a segment may pass one wall corner", {"...", ".#.", "..."}, 0, 2, 2, 0, false, 2 * r2},
      {"not through a double corner", {"#.", ".#"}, 1, 0, 0, 1, true, -1},
      {"a start on a double corner reaches both sides", {".#", "#."}, 1, 1, 0, 0, false, r2},
      {"a centre beside a double corner does not cross it", {".#", "#."}, 1, 1, 0, 0, true, -1},
      {"along one wall's edge", {"...", "###", "..."}, 0, 2, 2, 2, false, 2},
      {"not along an edge two walls share", {".#..", ".#..", "...."}, 0, 1, 2, 1, false, 2 + r2},
      {"round a wall, centre to centre", {"...", ".#.", "..."}, 0, 1, 2, 1, true, 1 + r2},
      {"along the border: outside is wall", {"..."}, 0, 0, 2, 0, false, 2},
      {"goal in another region", {".#.", ".#.", ".#."}, 0, 0, 2, 2, false, -1},
      {"start on a wall corner", {"....", ".#..", "...."}, 2, 1, 0, 2, false, 1 + r2},
      {"a corridor one cell wide that turns",
       {"#.#", "#.#", "#.."},
       1,
       0,
       2,
       2,
       true,
       std::sqrt(2.5) + std::sqrt(0.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t h = static_cast<int32_t>(c.rows.size()),
                  w = static_cast<int32_t>(std::string(c.rows[0]).size());
    Fixture f(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (c.rows[y][x] == '#') f.set(x, y, true);
    const double reference = check(f, c.sx, c.sy, c.gx, c.gy, c.centres, c.name);
    EXPECT_NEAR(reference, c.length, 1e-12);
  }
}

}  // namespace

namespace {

TEST(AnyAngle, RealPointsAndTheirCopy) {
  Fixture f(5, 4);
  f.set(2, 1, true);
  corvath_query q = any_angle_query(0, 1, 4, 1, true);
  ASSERT_EQ(corvath_find_path(f.search, f.grid, &q), CORVATH_OK);
  size_t needed = 0;
  corvath_real_point small[1];
  EXPECT_EQ(corvath_path_copy_real(f.search, small, 1, &needed), CORVATH_BUFFER_TOO_SMALL);
  ASSERT_EQ(needed, 4u);  // the centres and the wall's two upper corners
  std::vector<corvath_real_point> copy(needed);
  EXPECT_EQ(corvath_path_copy_real(f.search, copy.data(), copy.size(), &needed), CORVATH_OK);
  const double expected[4][2] = {{0.5, 1.5}, {2, 1}, {3, 1}, {4.5, 1.5}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(copy[i].x, expected[i][0]);
    EXPECT_EQ(copy[i].y, expected[i][1]);
  }
  // Another method's waypoints read as their cells' centres.
  q.method = CORVATH_METHOD_SHORTEST;
  q.flags = 0;
  ASSERT_EQ(corvath_find_path(f.search, f.grid, &q), CORVATH_OK);
  const corvath_point* cells = nullptr;
  const corvath_real_point* points = nullptr;
  size_t cell_count = 0, count = 0;
  corvath_path_points(f.search, &cells, &cell_count);
  ASSERT_EQ(corvath_path_real_points(f.search, &points, &count), CORVATH_OK);
  ASSERT_EQ(count, cell_count);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(points[i].x, cells[i].x + 0.5);
    EXPECT_EQ(points[i].y, cells[i].y + 0.5);
  }
  // A failed query leaves no points.
  q.method = CORVATH_METHOD_ANY_ANGLE;
  q.goal_x = 2;
  EXPECT_EQ(corvath_find_path(f.search, f.grid, &q), CORVATH_NO_PATH);
  EXPECT_EQ(corvath_path_real_points(f.search, &points, &count), CORVATH_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(points, nullptr);
  EXPECT_EQ(corvath_grid_prepare(f.grid, CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER), CORVATH_OK);
}

}  // namespace

// The corner graph (corner_graph.h): built by prepare or in steps by the
// queries, set aside by every kind of edit, and the answers the same
// whether a query has it or not.
namespace {

CornerGraphStats graph_stats(const Fixture& f) { return corner_graph_stats(f.grid->grid); }

void prepare(Fixture& f) {
  ASSERT_EQ(corvath_grid_prepare(f.grid, CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER), CORVATH_OK);
}

struct Edit {
  const char* name;
  void (*apply)(Fixture& f);
};

void set_rect(Fixture& f, int32_t x, int32_t y, int32_t w, int32_t h, bool wall) {
  ASSERT_EQ(corvath_grid_fill_rect(f.grid, x, y, w, h, wall ? 1 : 0), CORVATH_OK);
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) f.walls.cells[static_cast<size_t>(j) * f.walls.width + i] = wall;
}

TEST(AnyAngleGraph, PreparedGraphMatchesTheReferenceAcrossEditsOfEachKind) {
  std::mt19937 rng(seed_from_environment());
  Fixture f(26, 19);
  paint(f, Shape::kBlocks, rng);
  prepare(f);
  ASSERT_TRUE(graph_stats(f).ready);
  EXPECT_GT(graph_stats(f).edges, 0u);
  const Edit edits[] = {
      {"one cell turned", [](Fixture& g) { g.set(12, 9, !g.walls.wall(12, 9)); }},
      {"the same cell turned back", [](Fixture& g) { g.set(12, 9, !g.walls.wall(12, 9)); }},
      {"a cell by a block turned", [](Fixture& g) { g.set(3, 3, !g.walls.wall(3, 3)); }},
      {"a rectangle filled", [](Fixture& g) { set_rect(g, 5, 6, 7, 3, true); }},
      {"a rectangle cleared", [](Fixture& g) { set_rect(g, 4, 5, 9, 5, false); }},
      {"every cell written at once",
       [](Fixture& g) {
         std::vector<uint8_t> cells(g.walls.cells.begin(), g.walls.cells.end());
         for (int32_t x = 0; x < g.walls.width; x += 3)
           cells[static_cast<size_t>(10) * g.walls.width + x] ^= 1;
         ASSERT_EQ(corvath_grid_set_cells(g.grid, cells.data(), static_cast<size_t>(g.walls.width)),
                   CORVATH_OK);
         for (size_t i = 0; i < cells.size(); ++i) g.walls.cells[i] = cells[i];
       }},
  };
  const auto queries = [&](const std::string& where, int count) {
    for (int k = 0; k < count && !::testing::Test::HasFailure(); ++k) {
      const int32_t sx = static_cast<int32_t>(rng() % 26), sy = static_cast<int32_t>(rng() % 19);
      const int32_t gx = static_cast<int32_t>(rng() % 26), gy = static_cast<int32_t>(rng() % 19);
      check(f, sx, sy, gx, gy, k % 2 == 1, where + " query " + std::to_string(k));
    }
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.apply(f);
    EXPECT_FALSE(graph_stats(f).ready) << "an edit must set the graph aside";
    // Online, then a build step each, then with the graph.
    for (int round = 0; round < 100 && !graph_stats(f).ready; ++round)
      queries(std::string(e.name) + ", while built by queries", 2);
    EXPECT_TRUE(graph_stats(f).ready);
    queries(std::string(e.name) + ", built by queries", 4);
    e.apply(f);
    prepare(f);
    EXPECT_TRUE(graph_stats(f).ready);
    queries(std::string(e.name) + ", prepared", 6);
    if (::testing::Test::HasFailure()) return;
  }
}

// Per convex corner of the walls: its first quadrant's count and its
// edges as a set; empty without a graph.
std::map<uint32_t, std::pair<uint32_t, std::vector<uint32_t>>> graph_edges(const Fixture& f) {
  std::map<uint32_t, std::pair<uint32_t, std::vector<uint32_t>>> edges;
  CornerGraph g;
  const Grid& grid = f.grid->grid;
  if (!corner_graph_current(grid, &g)) return edges;
  for (int32_t y = 0; y <= grid.height; ++y)
    for (int32_t x = 0; x <= grid.width; ++x) {
      if (!convex_corner(grid, x, y)) continue;
      const uint32_t at = g.first[static_cast<size_t>(y) * (grid.width + 1) + x];
      std::vector<uint32_t> to(g.targets + at + kHeader, g.targets + at + kHeader + g.targets[at + 1]);
      std::sort(to.begin(), to.end());
      edges[pack_corner(x, y)] = {g.targets[at], to};
    }
  return edges;
}

// Single-cell edits are patched in: the corners whose sweeps read the cell
// and the cell's own corners are recomputed. The patched graph must equal
// one built afresh on the same walls, whatever the edit.
TEST(AnyAngleGraph, PatchesAfterSingleCellEditsEqualAFreshBuild) {
  std::mt19937 rng(seed_from_environment());
  const Shape shapes[] = {Shape::kBlocks, Shape::kScattered, Shape::kCorridors};
  for (const Shape shape : shapes) {
    Fixture f(34, 27);
    paint(f, shape, rng);
    prepare(f);
    const uint64_t builds = graph_stats(f).builds;
    ASSERT_EQ(graph_stats(f).patches, 0u);
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE("shape " + std::to_string(static_cast<int>(shape)) + " round " + std::to_string(round));
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
        const int32_t x = static_cast<int32_t>(rng() % 34), y = static_cast<int32_t>(rng() % 27);
        f.set(x, y, !f.walls.wall(x, y));
      }
      prepare(f);
      Fixture fresh(34, 27);
      for (int32_t y = 0; y < 27; ++y)
        for (int32_t x = 0; x < 34; ++x)
          if (f.walls.wall(x, y)) fresh.set(x, y, true);
      prepare(fresh);
      const auto patched = graph_edges(f), built = graph_edges(fresh);
      ASSERT_FALSE(built.empty());
      ASSERT_TRUE(patched == built) << "the patched graph differs from a fresh one";
      if (round % 8 == 7) {
        const int32_t sx = static_cast<int32_t>(rng() % 34), sy = static_cast<int32_t>(rng() % 27);
        const int32_t gx = static_cast<int32_t>(rng() % 34), gy = static_cast<int32_t>(rng() % 27);
        check(f, sx, sy, gx, gy, round % 16 == 15, "after the patch");
      }
    }
    // Each round is brought up to date once; a rebuild only where the
    // patches' replaced edges outgrow the graph (on a grid this small
    // nearly every corner sees every edit).
    const CornerGraphStats stats = graph_stats(f);
    EXPECT_EQ(stats.builds - builds + stats.patches, 40u);
    EXPECT_GE(stats.patches, 25u) << "single-cell edits rebuilt the graph";
  }
}

// A grid large enough that the queries build its graph in many steps;
// each answer meanwhile equals that of a grid whose queries never use one.
TEST(AnyAngleGraph, BuildsInStepsWhileQueriesGoOn) {
  std::mt19937 rng(seed_from_environment());
  const int32_t w = 120, h = 110;
  Fixture f(w, h), online(w, h);
  paint(f, Shape::kScattered, rng);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (f.walls.wall(x, y)) online.set(x, y, true);
  corner_graph_set_off(online.grid->grid, true);
  const auto free_cell = [&](int32_t& x, int32_t& y) {
    do {
      x = static_cast<int32_t>(rng() % w);
      y = static_cast<int32_t>(rng() % h);
    } while (f.walls.wall(x, y));
  };
  int with_graph = 0, without = 0;
  for (int k = 0; k < 20000 && with_graph < 40; ++k) {
    const bool ready = graph_stats(f).ready;
    int32_t sx, sy, gx, gy;
    free_cell(sx, sy);
    free_cell(gx, gy);
    const bool centres = k % 2 == 1;
    SCOPED_TRACE("query " + std::to_string(k) + (ready ? " with the graph" : " while it is built"));
    const corvath_query q = any_angle_query(sx, sy, gx, gy, centres);
    const corvath_status want = corvath_find_path(online.search, online.grid, &q);
    const corvath_status got = corvath_find_path(f.search, f.grid, &q);
    ASSERT_EQ(got, want);
    (ready ? with_graph : without)++;
    if (want != CORVATH_OK) continue;
    double a = 0, b = 0;
    corvath_path_length(online.search, &a);
    corvath_path_length(f.search, &b);
    ASSERT_NEAR(b, a, 1e-9 * std::max(1.0, a));
    const corvath_real_point* points = nullptr;
    size_t count = 0;
    ASSERT_EQ(corvath_path_real_points(f.search, &points, &count), CORVATH_OK);
    for (size_t i = 1; i < count; ++i)
      ASSERT_TRUE(anyref::legal(f.walls, doubled(points[i - 1]), doubled(points[i])));
  }
  const CornerGraphStats s = graph_stats(f);
  EXPECT_TRUE(s.ready);
  EXPECT_EQ(s.builds, 1u);
  EXPECT_GT(s.steps, 1u) << "built in one step: the grid is too small to show the interleaving";
  EXPECT_GT(without, 1);
  EXPECT_EQ(with_graph, 40);
  EXPECT_FALSE(graph_stats(online).ready);
}

// Scattered walls make many equally short paths (two steps of (2, 1) and
// (1, 2) in either order): the tie must not hang on whether a corner's
// successors come from the graph or from a sweep.
// The same walls at random in both fixtures: each cell a wall with
// probability `tenths` / 10.
void scatter_walls(Fixture& f, Fixture& online, std::mt19937& rng, uint32_t tenths) {
  for (int32_t y = 0; y < f.walls.height; ++y)
    for (int32_t x = 0; x < f.walls.width; ++x)
      if (rng() % 10 < tenths) {
        f.set(x, y, true);
        online.set(x, y, true);
      }
}

// `queries` random pairs on both fixtures: the same status and, where there
// is a path, the same waypoints; `compared` counts those paths.
void expect_same_paths(Fixture& f, Fixture& online, std::mt19937& rng, int queries, int* compared) {
  const int32_t w = f.walls.width, h = f.walls.height;
  for (int k = 0; k < queries; ++k) {
    const int32_t sx = static_cast<int32_t>(rng() % w), sy = static_cast<int32_t>(rng() % h);
    const int32_t gx = static_cast<int32_t>(rng() % w), gy = static_cast<int32_t>(rng() % h);
    if (f.walls.wall(sx, sy) || f.walls.wall(gx, gy)) continue;
    SCOPED_TRACE("query " + std::to_string(k));
    const corvath_query q = any_angle_query(sx, sy, gx, gy, k % 2 == 1);
    const corvath_status want = corvath_find_path(online.search, online.grid, &q);
    ASSERT_EQ(corvath_find_path(f.search, f.grid, &q), want);
    if (want != CORVATH_OK) continue;
    const corvath_real_point *got = nullptr, *expected = nullptr;
    size_t count = 0, expected_count = 0;
    ASSERT_EQ(corvath_path_real_points(f.search, &got, &count), CORVATH_OK);
    ASSERT_EQ(corvath_path_real_points(online.search, &expected, &expected_count), CORVATH_OK);
    ASSERT_EQ(count, expected_count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(doubled(got[i]), doubled(expected[i])) << "waypoint " << i;
    ++*compared;
  }
}

TEST(AnyAngleGraph, EquallyShortPathsAreTheSameWithAndWithoutTheGraph) {
  std::mt19937 rng(seed_from_environment());
  Fixture f(80, 60), online(80, 60);
  scatter_walls(f, online, rng, 3);
  prepare(f);
  ASSERT_TRUE(graph_stats(f).ready);
  corner_graph_set_off(online.grid->grid, true);
  int compared = 0;
  expect_same_paths(f, online, rng, 600, &compared);
  EXPECT_GT(compared, 100);
}

// The blocks' lists (CornerGraph::block_first) from their definition: a
// corner that sees a start or goal point (a free cell's top-left corner or
// centre) cleanly, by the reference's segment test, and in one of its two
// quadrants must be in the list of that cell's block, whatever edits came
// before. Engine cells are the caller's plus one (the border ring).
void expect_block_lists_complete(const Fixture& f, const std::string& where) {
  SCOPED_TRACE(where);
  const Grid& grid = f.grid->grid;
  CornerGraph g;
  ASSERT_TRUE(corner_graph_current(grid, &g));
  ASSERT_NE(g.block_first, nullptr);
  std::vector<std::pair<AnyAnglePoint, uint32_t>> corners;  // doubled caller points
  for (int32_t y = 0; y <= grid.height; ++y)
    for (int32_t x = 0; x <= grid.width; ++x)
      if (convex_corner(grid, x, y))
        corners.push_back({AnyAnglePoint{2 * x - 2, 2 * y - 2}, pack_corner(x, y)});
  int checked = 0;
  for (int32_t y = 0; y < f.walls.height; ++y)
    for (int32_t x = 0; x < f.walls.width; ++x) {
      if (f.walls.wall(x, y)) continue;
      std::vector<uint32_t> listed;
      for_each_block_corner(g, x + 1, y + 1, [&](uint32_t packed) { listed.push_back(packed); });
      std::sort(listed.begin(), listed.end());
      for (const auto& [c, packed] : corners) {
        const AnyAnglePoint wall = wall_side(grid, AnyAnglePoint{c.x + 2, c.y + 2});
        for (const int32_t offset : {0, 1}) {
          const AnyAnglePoint p{2 * x + offset, 2 * y + offset};
          if (p == c || !taut_direction(wall, AnyAnglePoint{p.x - c.x, p.y - c.y})) continue;
          if (!anyref::legal(f.walls, {c.x, c.y}, {p.x, p.y})) continue;
          ++checked;
          ASSERT_TRUE(std::binary_search(listed.begin(), listed.end(), packed))
              << "corner (" << c.x / 2 << ", " << c.y / 2 << ") sees (" << p.x / 2.0 << ", " << p.y / 2.0
              << ") but is not in its block's list";
        }
      }
    }
  EXPECT_GT(checked, 0);
}

// Built by prepare, patched after single-cell edits (their corners linked
// into the lists), rebuilt after bulk ones: complete after each, and the
// queries' answers those of the reference.
TEST(AnyAngleGraph, BlockListsHoldEveryCornerThatSeesTheBlockAcrossEdits) {
  std::mt19937 rng(seed_from_environment());
  const Shape shapes[] = {Shape::kBlocks, Shape::kScattered, Shape::kCorridors, Shape::kDoubleCorners};
  for (const Shape shape : shapes) {
    const std::string name = "shape " + std::to_string(static_cast<int>(shape));
    Fixture f(26, 19);
    paint(f, shape, rng);
    prepare(f);
    expect_block_lists_complete(f, name + ", built");
    for (int round = 0; round < 8 && !::testing::Test::HasFailure(); ++round) {
      const std::string where = name + " round " + std::to_string(round);
      if (round == 5) {
        set_rect(f, 3, 4, 6, 5, rng() % 2 == 0);
      } else {
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
          const int32_t x = static_cast<int32_t>(rng() % 26), y = static_cast<int32_t>(rng() % 19);
          f.set(x, y, !f.walls.wall(x, y));
        }
      }
      prepare(f);
      expect_block_lists_complete(f, where);
      for (int k = 0; k < 4; ++k) {
        const int32_t sx = static_cast<int32_t>(rng() % 26), sy = static_cast<int32_t>(rng() % 19);
        const int32_t gx = static_cast<int32_t>(rng() % 26), gy = static_cast<int32_t>(rng() % 19);
        check(f, sx, sy, gx, gy, k % 2 == 1, where + " query " + std::to_string(k));
      }
    }
    EXPECT_GT(graph_stats(f).patches, 0u) << name;
    EXPECT_GT(graph_stats(f).block_entries, 0u) << name;
  }
}

// A graph given up for its size (open ground with scattered walls, where
// corners see far; here a lower cap). Queries then take no build steps until enough
// single-cell edits have come (or a bulk edit), and search online meanwhile.
TEST(AnyAngleGraph, AGraphGivenUpForItsSizeWaitsForEditsBeforeTryingAgain) {
  std::mt19937 rng(seed_from_environment());
  const int32_t w = 64, h = 64;
  Fixture f(w, h);
  for (int k = 0; k < 200; ++k) f.set(static_cast<int32_t>(rng() % w), static_cast<int32_t>(rng() % h), true);
  // About 6 edges per grid point: over a cap of 2, as open maps are over the real one.
  corner_graph_set_most_edges(f.grid->grid, 2);
  prepare(f);
  ASSERT_TRUE(graph_stats(f).given_up) << "the walls no longer make too large a graph";
  // Queries between free cells, each reaching the graph (the answers are
  // checked by the tests above; these drive the graph's upkeep).
  const auto query = [&](const std::string& where) {
    SCOPED_TRACE(where);
    for (int k = 0; k < 3; ++k) {
      int32_t sx, sy, gx, gy;
      do {
        sx = static_cast<int32_t>(rng() % w), sy = static_cast<int32_t>(rng() % h);
        gx = static_cast<int32_t>(rng() % w), gy = static_cast<int32_t>(rng() % h);
      } while (f.walls.wall(sx, sy) || f.walls.wall(gx, gy));
      const corvath_query q = any_angle_query(sx, sy, gx, gy, k == 1);
      const corvath_status status = corvath_find_path(f.search, f.grid, &q);
      EXPECT_TRUE(status == CORVATH_OK || status == CORVATH_NO_PATH) << status;
    }
  };
  // Queries until the graph is given up again (a build in steps first).
  const auto query_until_given_up = [&](const std::string& where) {
    for (int k = 0; k < 400 && !graph_stats(f).given_up; ++k) query(where);
    EXPECT_TRUE(graph_stats(f).given_up) << where;
  };
  const auto toggle_far_corner = [&] { f.set(w - 1, h - 1, !f.walls.wall(w - 1, h - 1)); };
  uint64_t steps = graph_stats(f).steps;
  for (int edit = 0; edit < 15; ++edit) {
    toggle_far_corner();
    query("edit " + std::to_string(edit));
    EXPECT_TRUE(graph_stats(f).given_up);
  }
  EXPECT_EQ(graph_stats(f).steps, steps) << "build steps taken before the retry span";
  toggle_far_corner();
  query_until_given_up("the 16th edit");
  EXPECT_GT(graph_stats(f).steps, steps) << "no retry after the retry span";
  // Given up again: the span doubles, and a bulk edit ends it at once.
  steps = graph_stats(f).steps;
  for (int edit = 0; edit < 20; ++edit) toggle_far_corner();
  query("20 edits into a span of 32");
  EXPECT_EQ(graph_stats(f).steps, steps);
  // A bulk edit: every cell written at once, one of them changed.
  std::vector<uint8_t> cells(f.walls.cells.begin(), f.walls.cells.end());
  cells[static_cast<size_t>(10) * w + 10] ^= 1;
  ASSERT_EQ(corvath_grid_set_cells(f.grid, cells.data(), static_cast<size_t>(w)), CORVATH_OK);
  f.walls.cells.assign(cells.begin(), cells.end());
  query_until_given_up("after a bulk edit");
  EXPECT_GT(graph_stats(f).steps, steps);
  // Prepare tries at once.
  steps = graph_stats(f).steps;
  toggle_far_corner();
  prepare(f);
  EXPECT_GT(graph_stats(f).steps, steps);
  EXPECT_TRUE(graph_stats(f).given_up);
}

// Scattered walls where the graph is kept but its blocks' lists would
// outweigh it: the start sweeps and every corner tests the goal, with the
// same answers as without any graph.
TEST(AnyAngleGraph, WithoutBlockListsTheAnswersStayTheSame) {
  std::mt19937 rng(seed_from_environment());
  Fixture f(96, 96), online(96, 96);
  scatter_walls(f, online, rng, 1);
  prepare(f);
  const CornerGraphStats stats = graph_stats(f);
  ASSERT_TRUE(stats.ready);
  ASSERT_EQ(stats.block_entries, 0u) << "the lists were kept: the walls no longer show the fallback";
  corner_graph_set_off(online.grid->grid, true);
  int compared = 0;
  expect_same_paths(f, online, rng, 60, &compared);
}

}  // namespace
