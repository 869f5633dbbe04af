// The jump point search through the grid API on grids much wider than high
// and much higher than wide, of sides that are not multiples of 8 (the
// engine record is then padded with walls): the waypoints of the slow
// reference, run on the caller's cells inside a walled ring, a path exactly
// when one exists, every path valid, with edits between the queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/jump/jps_reference.h"
#include "tests/jump/jps_test_support.h"

namespace {

using testsupport::GridView;

// A grid API grid with a copy of its cells.
class UserGrid {
 public:
  UserGrid(int32_t width, int32_t height) : cells_(testsupport::empty_view(width, height)) {
    created_ = corvath_grid_create(width, height, &grid_) == CORVATH_OK;
  }
  ~UserGrid() { corvath_grid_free(grid_); }
  UserGrid(const UserGrid&) = delete;
  UserGrid& operator=(const UserGrid&) = delete;

  bool created() const { return created_; }
  const corvath_grid* grid() const { return grid_; }
  const GridView& cells() const { return cells_; }

  // Every cell at once (one rebuild of the derived maps).
  bool fill_random(double density, std::mt19937& rng) {
    for (auto& c : cells_.walls) c = testsupport::chance(rng, density);
    return corvath_grid_set_cells(grid_, cells_.walls.data(), static_cast<size_t>(cells_.width)) ==
           CORVATH_OK;
  }
  bool set(int32_t x, int32_t y, bool wall) {
    cells_.walls[cells_.index(x, y)] = wall;
    return corvath_grid_set_wall(grid_, x, y, wall) == CORVATH_OK;
  }
  bool fill(int32_t x, int32_t y, int32_t w, int32_t h, bool wall) {
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) cells_.walls[cells_.index(i, j)] = wall;
    return corvath_grid_fill_rect(grid_, x, y, w, h, wall) == CORVATH_OK;
  }

  // The caller's cells at (1, 1) inside a ring of walls: the frame the
  // engine searches in (its padding beyond the ring is walls too, which no
  // answer can tell apart from the ring).
  GridView framed() const {
    GridView view = testsupport::empty_view(cells_.width + 2, cells_.height + 2);
    for (int32_t y = 0; y < view.height; ++y)
      for (int32_t x = 0; x < view.width; ++x) view.walls[view.index(x, y)] = cells_.wall(x - 1, y - 1);
    return view;
  }

 private:
  GridView cells_;
  corvath_grid* grid_ = nullptr;
  bool created_ = false;
};

// A few cells flipped near each other, or a rectangle filled or cleared.
bool edit(UserGrid& g, std::mt19937& rng) {
  using testsupport::pick;
  const int32_t w = g.cells().width, h = g.cells().height;
  if (rng() % 3 == 0) {
    const int32_t x = pick(rng, 0, w - 1), y = pick(rng, 0, h - 1);
    const int32_t rw = pick(rng, 1, std::min(w - x, 40)), rh = pick(rng, 1, std::min(h - y, 40));
    return g.fill(x, y, rw, rh, rng() % 2 == 0);
  }
  int32_t x = pick(rng, 0, w - 1), y = pick(rng, 0, h - 1);
  for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
    x = std::clamp(x + pick(rng, -1, 1), 0, w - 1);
    y = std::clamp(y + pick(rng, -1, 1), 0, h - 1);
    if (!g.set(x, y, !g.cells().wall(x, y))) return false;
  }
  return true;
}

bool free_cell(const GridView& g, std::mt19937& rng, testsupport::Cell& out) {
  for (int tries = 0; tries < 1000; ++tries) {
    out = {testsupport::pick(rng, 0, g.width - 1), testsupport::pick(rng, 0, g.height - 1)};
    if (!g.wall(out.x, out.y)) return true;
  }
  return false;
}

// "" when every traced expansion and scan lies on free cells of the grid,
// each scan along a row, a column or a diagonal.
std::string trace_fault(const GridView& g, const corvath_trace_event* events, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const corvath_trace_event& e = events[i];
    const int32_t dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
    const std::string what = "event " + std::to_string(i) + " (" + std::to_string(e.a.x) + ", " +
                             std::to_string(e.a.y) + ") to (" + std::to_string(e.b.x) + ", " +
                             std::to_string(e.b.y) + ")";
    if (g.wall(e.a.x, e.a.y) || g.wall(e.b.x, e.b.y)) return what + " on a wall or outside";
    if (e.kind == CORVATH_TRACE_EXPAND && (dx != 0 || dy != 0)) return what + ": an expansion of two cells";
    if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) return what + ": neither straight nor diagonal";
  }
  return "";
}

TEST(JpsRectangles, WideAndTallGridsGiveTheReferenceWaypointsWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(2718);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  const struct {
    int32_t width, height;
    double density;
  } cases[] = {{5, 300, 0.2},  {300, 5, 0.2},  {200, 37, 0.3}, {37, 200, 0.12}, {1, 50, 0.0},   {50, 1, 0.0},
               {611, 9, 0.15}, {9, 611, 0.15}, {77, 3, 0.1},   {130, 70, 0.35}, {1000, 14, 0.2}};
  int64_t queries = 0, found = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", walls " +
                 std::to_string(c.density));
    UserGrid g(c.width, c.height);
    ASSERT_TRUE(g.created());
    ASSERT_TRUE(g.fill_random(c.density, rng));
    corvath_search* search = nullptr;
    ASSERT_EQ(corvath_search_create(&search), CORVATH_OK);
    for (int q = 0; q < 40; ++q) {
      if (q > 0 && rng() % 2) {
        ASSERT_TRUE(edit(g, rng));
      }
      testsupport::Cell start, goal;
      if (!free_cell(g.cells(), rng, start) || !free_cell(g.cells(), rng, goal)) continue;
      corvath_query query = corvath_query_init();
      query.method = CORVATH_METHOD_JUMP_POINT;
      query.start_x = start.x, query.start_y = start.y, query.goal_x = goal.x, query.goal_y = goal.y;
      // Every third query traced: the traced search is a copy of its own.
      const bool traced = q % 3 == 0;
      if (traced) query.flags = CORVATH_QUERY_TRACE;
      const corvath_status status = corvath_find_path(search, g.grid(), &query);
      ASSERT_TRUE(status == CORVATH_OK || status == CORVATH_NO_PATH) << corvath_status_name(status);
      const corvath_point* points = nullptr;
      size_t count = 0;
      ASSERT_EQ(corvath_path_points(search, &points, &count), CORVATH_OK);
      std::vector<PathPoint> path;
      for (size_t i = 0; i < count; ++i) path.push_back({points[i].x, points[i].y});

      const std::string where = "query " + std::to_string(q) + " from (" + std::to_string(start.x) + ", " +
                                std::to_string(start.y) + ") to (" + std::to_string(goal.x) + ", " +
                                std::to_string(goal.y) + ")";
      const bool reachable = testsupport::reachable(g.cells(), start, goal);
      ASSERT_EQ(status == CORVATH_OK, reachable) << where << ": " << corvath_status_name(status);
      jpsref::Result ref = jpsref::search(g.framed(), start.x + 1, start.y + 1, goal.x + 1, goal.y + 1);
      for (PathPoint& p : ref.path) p = {p.X - 1, p.Y - 1};
      ASSERT_EQ(ref.found, reachable) << where;
      ASSERT_TRUE(jpstest::same_path(path, ref.path)) << where << "\n  grid API  " << jpstest::path_text(path)
                                                      << "\n  reference " << jpstest::path_text(ref.path);
      if (reachable) {
        ASSERT_EQ(testsupport::validate_waypoint_path(g.cells(), path, start, goal), "") << where;
      }
      if (traced) {
        const corvath_trace_event* events = nullptr;
        size_t events_count = 0;
        ASSERT_EQ(corvath_trace(search, &events, &events_count), CORVATH_OK);
        if (reachable) {  // apart regions answer without a search
          ASSERT_GT(events_count, 0u) << where;
        }
        EXPECT_EQ(trace_fault(g.cells(), events, events_count), "") << where;
      }
      ++queries;
      found += reachable;
    }
    corvath_search_free(search);
  }
  EXPECT_GT(queries, 300);
  EXPECT_GT(found, queries / 4);  // guards against a run that finds nothing
}

}  // namespace
