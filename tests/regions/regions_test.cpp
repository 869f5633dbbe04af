// Region labels: the regions themselves against a breadth-first labelling
// (on the process-wide square and on wide and tall records of the engine),
// the three exports with the labels on and off under random wall edits,
// what the searches skip, the update rule, a build spread over queries, no
// memory, an opened border, and the grid API's region calls on grids of odd
// sides. The threaded test lives in regions_threads_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "test_support/memory_levels.h"
#include "test_support/border_backdoor.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/regions/own_grid.h"

namespace {

using regionstest::OwnGrid;
using regionstest::scatter_walls;
using regionstest::Shape;
using regionstest::view_of;
using testsupport::Cell;
using testsupport::GridView;

// Restores the default rule whatever a test leaves behind.
class Regions : public ::testing::Test {
 protected:
  void TearDown() override { region_labels_set_mode(g_grid, RegionLabelMode::Lazy); }
};

// 4-connected component of every free cell (-1 for walls), by BFS.
std::vector<int32_t> components(const GridView& g) {
  std::vector<int32_t> id(g.cells(), -1);
  int32_t next = 0;
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x) {
      if (g.wall(x, y) || id[g.index(x, y)] >= 0) continue;
      std::deque<Cell> queue{{x, y}};
      id[g.index(x, y)] = next;
      while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        for (const Cell d : {Cell{-1, 0}, Cell{1, 0}, Cell{0, -1}, Cell{0, 1}}) {
          const Cell n{c.x + d.x, c.y + d.y};
          if (g.wall(n.x, n.y) || id[g.index(n.x, n.y)] >= 0) continue;
          id[g.index(n.x, n.y)] = next;
          queue.push_back(n);
        }
      }
      ++next;
    }
  return id;
}

// Grids of closed rooms, islands and mazes.
void build_kind(int32_t kind, int32_t size, std::mt19937& rng) {
  switch (kind % 4) {
    case 0: testsupport::build_rooms(size, 8, 0.35, 0.05, rng); break;
    case 1: testsupport::build_blocks(size, size / 2, 6, rng); break;
    case 2: testsupport::build_maze(size, 1 + static_cast<int32_t>(rng() % 3), 0.05, rng); break;
    default: testsupport::build_scatter(size, 0.35, rng); break;
  }
}

// Random edits in the interior: `delete_share` of them delete a wall.
void random_edits(int32_t size, int32_t count, double delete_share, std::mt19937& rng) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = testsupport::pick(rng, 1, size - 2), y = testsupport::pick(rng, 1, size - 2);
    if (testsupport::chance(rng, delete_share))
      DeleteWall(x, y);
    else
      AddWall(x, y);
  }
}

// Every free cell pair of `grid` agrees with the BFS labelling, checked
// through one representative per component and every cell against it.
std::string compare_with_bfs(const Grid& grid) {
  const GridView g = view_of(grid);
  const std::vector<int32_t> id = components(g);
  if (!region_labels_current(grid, RegionQuery::Search)) return "labels not current";
  std::vector<Cell> first;
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x) {
      const int32_t c = id[g.index(x, y)];
      if (c < 0) continue;
      if (c == static_cast<int32_t>(first.size())) first.push_back({x, y});
      const Cell r = first[static_cast<size_t>(c)];
      if (!region_labels_same(grid, x, y, r.x, r.y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") split from its region";
      // And apart from the previous component's representative.
      if (c > 0 && region_labels_same(grid, x, y, first[static_cast<size_t>(c) - 1].x,
                                      first[static_cast<size_t>(c) - 1].y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ") joined to another region";
    }
  return "";
}

std::string compare_with_bfs(int32_t size) {
  EXPECT_EQ(g_grid.width, size);
  EXPECT_EQ(g_grid.height, size);
  return compare_with_bfs(g_grid);
}

TEST_F(Regions, LabelsMatchBreadthFirstComponentsThroughEdits) {
  const uint32_t seed = testsupport::test_seed(14);
  std::mt19937 rng(seed);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  const int32_t sizes[] = {8, 16, 40, 64, 72, 136};
  const RegionLabelStats at_start = region_labels_stats(g_grid);
  for (int32_t round = 0; round < 24; ++round) {
    const int32_t size = sizes[round % 6];
    build_kind(round, size, rng);
    SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " size " << size);
    ASSERT_EQ(compare_with_bfs(size), "");
    for (int32_t step = 0; step < 8; ++step) {
      // Runs of deletions only (joined in place), then mixed edits.
      random_edits(size, 1 + step * size / 8, step % 2 == 0 ? 1.0 : 0.5, rng);
      ASSERT_EQ(compare_with_bfs(size), "") << "step " << step;
    }
  }
  const RegionLabelStats at_end = region_labels_stats(g_grid);
  EXPECT_GT(at_end.joins, at_start.joins + 24) << "the deletions were not joined in place";
  EXPECT_GT(at_end.builds, at_start.builds + 24);
}

TEST_F(Regions, ManyDeletionsInOneRowFallBackToARebuild) {
  // A comb of one-cell pockets: every freed wall between two walls makes a
  // run of its own, more than a row keeps room for.
  CreateArea(64);
  for (int32_t x = 1; x < 63; ++x) AddWall(x, 5);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_EQ(compare_with_bfs(64), "");
  for (int32_t x = 2; x < 62; x += 2) DeleteWall(x, 5);
  EXPECT_EQ(compare_with_bfs(64), "");
}

// The edits made between two queries.
enum class Batch { Deletions, Additions, Mixed, Bulk };

void edit_batch(Grid& grid, Batch batch, std::mt19937& rng) {
  const int32_t w = grid.width, h = grid.height;
  if (batch == Batch::Bulk) {
    // A rectangle walled or cleared; its cells on the border stay walls.
    const int32_t x0 = testsupport::pick(rng, 0, w - 1), y0 = testsupport::pick(rng, 0, h - 1);
    const int32_t x1 = std::min(w - 1, x0 + testsupport::pick(rng, 0, w / 3));
    const int32_t y1 = std::min(h - 1, y0 + testsupport::pick(rng, 0, h / 3));
    const bool wall = testsupport::chance(rng, 0.5);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) grid_put_cell(grid, x, y, wall);
    grid_note_bulk_edit(grid);
    return;
  }
  const int32_t count = testsupport::pick(rng, 1, 12);
  for (int32_t i = 0; i < count; ++i) {
    // Anywhere, the border included, where deletions are ignored; and
    // often next to the right and bottom sides, where a width taken for a
    // height, or the other way round, shows.
    const bool near_far_side = testsupport::chance(rng, 0.3);
    const int32_t x = near_far_side ? w - 2 : testsupport::pick(rng, 0, w - 1);
    const int32_t y = testsupport::pick(rng, 0, h - 1);
    const bool deletion =
        batch == Batch::Deletions || (batch == Batch::Mixed && testsupport::chance(rng, 0.5));
    if (deletion)
      grid_delete_wall(grid, x, y);
    else
      grid_add_wall(grid, x, y);
    if (near_far_side) {
      // And one along the bottom.
      const int32_t mx = testsupport::pick(rng, 0, w - 1);
      if (deletion)
        grid_delete_wall(grid, mx, h - 2);
      else
        grid_add_wall(grid, mx, h - 2);
    }
  }
}

// Up to `count` pairs of free cells: what region_labels_apart claims must
// hold by breadth-first reachability under the move rule. Returns how many
// pairs it proved apart.
int32_t check_apart_claims(const Grid& grid, int32_t count, std::mt19937& rng) {
  const GridView g = view_of(grid);
  int32_t proved = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Cell a{testsupport::pick(rng, 0, g.width - 1), testsupport::pick(rng, 0, g.height - 1)};
    const Cell b{testsupport::pick(rng, 0, g.width - 1), testsupport::pick(rng, 0, g.height - 1)};
    if (g.wall(a.x, a.y) || g.wall(b.x, b.y)) {
      EXPECT_FALSE(region_labels_apart(grid, a.x, a.y, b.x, b.y)) << "a wall cell proved apart";
      continue;
    }
    if (!region_labels_apart(grid, a.x, a.y, b.x, b.y)) continue;
    EXPECT_FALSE(testsupport::reachable(g, a, b))
        << "(" << a.x << ", " << a.y << ") and (" << b.x << ", " << b.y << ") proved apart but joined";
    ++proved;
  }
  return proved;
}

// The runs and regions the labels should count.
struct RegionCount {
  uint64_t runs = 0, regions = 0;
};

RegionCount count_regions(const GridView& g) {
  RegionCount n;
  for (int32_t y = 0; y < g.height; ++y)
    for (int32_t x = 0; x < g.width; ++x) n.runs += !g.wall(x, y) && g.wall(x - 1, y);
  for (const int32_t id : components(g))
    n.regions = std::max<uint64_t>(n.regions, static_cast<uint64_t>(id) + 1);
  return n;
}

// Wide and tall records, rows of one word and of many with a partial word at
// the end, up to the longest side a record takes.
const Shape kShapes[] = {{8, 64},    {64, 8},    {200, 40},  {40, 200},
                         {1032, 16}, {16, 1032}, {16392, 8}, {8, 16392}};

TEST(RegionsRectangles, LabelsFollowEditsOnWideAndTallGrids) {
  const uint32_t seed = testsupport::test_seed(8064);
  std::mt19937 rng(seed);
  uint64_t joins = 0, apart = 0, apart_as_built = 0;
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << shape.width << " x " << shape.height);
    OwnGrid own(shape.width, shape.height);
    ASSERT_TRUE(own.built);
    Grid& grid = own.grid;
    scatter_walls(grid, 0.25 + 0.05 * static_cast<double>(rng() % 4), rng);
    region_labels_set_mode(grid, RegionLabelMode::Eager);
    ASSERT_EQ(compare_with_bfs(grid), "");
    ASSERT_EQ(region_labels_stats(grid).builds, 1u);
    for (int32_t step = 0; step < 16; ++step) {
      const Batch batch = static_cast<Batch>(step % 4);
      edit_batch(grid, batch, rng);
      // Lazily first, so that the labels are also asked while out of date
      // (answered as built after additions), then brought up to date.
      region_labels_set_mode(grid, RegionLabelMode::Lazy);
      apart += static_cast<uint64_t>(check_apart_claims(grid, 8, rng));
      region_labels_set_mode(grid, RegionLabelMode::Eager);
      ASSERT_EQ(compare_with_bfs(grid), "") << "step " << step;
      const RegionCount counted = count_regions(view_of(grid));
      EXPECT_EQ(region_labels_stats(grid).runs, counted.runs) << "step " << step;
      EXPECT_EQ(region_labels_stats(grid).regions, counted.regions) << "step " << step;
      check_apart_claims(grid, 8, rng);
    }
    const RegionLabelStats stats = region_labels_stats(grid);
    EXPECT_GT(stats.builds, 4u);
    joins += stats.joins;
    apart_as_built += stats.apart_as_built;
  }
  EXPECT_GT(joins, 8u) << "the deletions were not joined in place";
  EXPECT_GT(apart, 20u);
  EXPECT_GT(apart_as_built, 0u) << "no pair was proved apart by labels out of date";
}

// A build spread over queries, each step as short as it may be, with an
// edit in the middle of it: the build starts again for the new walls and
// is counted once, when it is done.
TEST(RegionsRectangles, ABuildSpreadOverQueriesMatchesTheWallsItEndsWith) {
  const uint32_t seed = testsupport::test_seed(2040);
  std::mt19937 rng(seed);
  for (const Shape& shape : {Shape{40, 2000}, Shape{2000, 40}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << shape.width << " x " << shape.height);
    OwnGrid own(shape.width, shape.height);
    ASSERT_TRUE(own.built);
    Grid& grid = own.grid;
    scatter_walls(grid, 0.3, rng);
    region_labels_set_mode(grid, RegionLabelMode::Lazy);
    const uint64_t builds = region_labels_stats(grid).builds;
    // A step may take a quarter of the latest search: none at all here, so
    // each step does the least it must.
    auto query = [&] {
      region_labels_note_search_time(grid, 0);
      return region_labels_current(grid, RegionQuery::Search);
    };
    EXPECT_FALSE(query()) << "the first query on new walls is left to the search";
    int32_t steps = 0;
    while (steps < 3 && !query()) ++steps;
    ASSERT_EQ(steps, 3) << "the build was not spread over queries";
    // Half-way through, a column of walls freed and a wall added.
    for (int32_t y = 1; y < grid.height - 1; ++y) grid_delete_wall(grid, grid.width / 2, y);
    grid_add_wall(grid, 1, 1);
    EXPECT_FALSE(query());
    steps = 0;
    while (steps < 1000 && !query()) ++steps;
    EXPECT_GE(steps, 3);
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(region_labels_stats(grid).builds, builds + 1);
    ASSERT_EQ(compare_with_bfs(grid), "");
  }
}

// The grid API's region calls on grids of odd sides: each side of the
// engine's record is the caller's plus the walled ring, rounded up to 8 on
// its own, so that a tall grid has a wide record's rows the other way round.
TEST(RegionsRectangles, GridApiRegionCallsOnOddSidesMatchAFloodFill) {
  const uint32_t seed = testsupport::test_seed(5300);
  std::mt19937 rng(seed);
  const Shape shapes[] = {{5, 300}, {300, 5}, {1, 77}, {77, 1}, {13, 13}, {129, 7}};
  corvath_search* search = nullptr;
  ASSERT_EQ(corvath_search_create(&search), CORVATH_OK);
  for (const Shape& shape : shapes) {
    const int32_t w = shape.width, h = shape.height;
    SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << w << " x " << h);
    corvath_grid* grid = nullptr;
    ASSERT_EQ(corvath_grid_create(w, h, &grid), CORVATH_OK);
    GridView cells = testsupport::empty_view(w, h);
    for (uint8_t& c : cells.walls) c = testsupport::chance(rng, 0.3) ? 1 : 0;
    ASSERT_EQ(corvath_grid_set_cells(grid, cells.walls.data(), static_cast<size_t>(w)), CORVATH_OK);

    // Just outside the caller's cells on either side, inside the record.
    int32_t same = -1;
    uint64_t count = 1;
    EXPECT_EQ(corvath_same_region(grid, w, h - 1, 0, 0, &same), CORVATH_OUT_OF_RANGE);
    EXPECT_EQ(corvath_same_region(grid, 0, 0, w - 1, h, &same), CORVATH_OUT_OF_RANGE);
    EXPECT_EQ(corvath_region_fill(search, grid, w, 0, nullptr, 0, &count), CORVATH_OUT_OF_RANGE);
    EXPECT_EQ(corvath_region_fill(search, grid, 0, h, nullptr, 0, &count), CORVATH_OUT_OF_RANGE);

    for (int32_t step = 0; step < 12; ++step) {
      SCOPED_TRACE(::testing::Message() << "step " << step);
      // Single cells freed or walled (joined in place, or a rebuild), then
      // a rectangle.
      if (step % 3 != 2) {
        for (int32_t i = testsupport::pick(rng, 1, 6); i > 0; --i) {
          const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
          const bool wall = step % 3 == 1 && testsupport::chance(rng, 0.5);
          ASSERT_EQ(corvath_grid_set_wall(grid, x, y, wall ? 1 : 0), CORVATH_OK);
          cells.walls[cells.index(x, y)] = wall ? 1 : 0;
        }
      } else {
        const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
        const int32_t rw = testsupport::pick(rng, 0, w - x), rh = testsupport::pick(rng, 0, h - y);
        const bool wall = testsupport::chance(rng, 0.5);
        ASSERT_EQ(corvath_grid_fill_rect(grid, x, y, rw, rh, wall ? 1 : 0), CORVATH_OK);
        for (int32_t j = y; j < y + rh; ++j)
          for (int32_t i = x; i < x + rw; ++i) cells.walls[cells.index(i, j)] = wall ? 1 : 0;
      }
      const std::vector<int32_t> id = components(cells);
      for (int32_t q = 0; q < 30; ++q) {
        const Cell a{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        const Cell b{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        ASSERT_EQ(corvath_same_region(grid, a.x, a.y, b.x, b.y, &same), CORVATH_OK);
        const bool want = !cells.wall(a.x, a.y) && !cells.wall(b.x, b.y) &&
                          id[cells.index(a.x, a.y)] == id[cells.index(b.x, b.y)];
        ASSERT_EQ(same, want ? 1 : 0) << "(" << a.x << ", " << a.y << ") and (" << b.x << ", " << b.y << ")";
      }
      for (int32_t q = 0; q < 3; ++q) {
        const Cell p{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)};
        // A mask wider than the grid: the bytes past each row stay as they were.
        const size_t stride = static_cast<size_t>(w) + 3;
        std::vector<uint8_t> mask(stride * static_cast<size_t>(h), 0x55);
        ASSERT_EQ(corvath_region_fill(search, grid, p.x, p.y, mask.data(), stride, &count), CORVATH_OK);
        const int32_t region = cells.wall(p.x, p.y) ? -1 : id[cells.index(p.x, p.y)];
        uint64_t want = 0;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const bool in = region >= 0 && id[cells.index(x, y)] == region;
            want += in;
            ASSERT_EQ(mask[static_cast<size_t>(y) * stride + static_cast<size_t>(x)], in ? 1 : 0)
                << "mask at (" << x << ", " << y << ") filling from (" << p.x << ", " << p.y << ")";
          }
        for (int32_t y = 0; y < h; ++y)
          for (size_t x = static_cast<size_t>(w); x < stride; ++x)
            ASSERT_EQ(mask[static_cast<size_t>(y) * stride + x], 0x55);
        EXPECT_EQ(count, want) << "filling from (" << p.x << ", " << p.y << ")";
      }
    }
    corvath_grid_free(grid);
  }
  corvath_search_free(search);
}

struct Answers {
  int32_t jps = 0, astar = 0, fill = 0;
  std::vector<PathPoint> jps_path, astar_path;
};

Answers ask(PathContext* context, Cell s, Cell t) {
  Answers a;
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, 7, 7);  // a search must clear what was there
  a.jps = JPS_Fast(s.x, s.y, t.x, t.y, &list);
  a.jps_path = testsupport::points_of(&list);
  PathList_Insert(&list, 7, 7);
  a.astar = A_pathfind(context, s.x, s.y, t.x, t.y, &list);
  a.astar_path = testsupport::points_of(&list);
  PathList_Free(&list);
  a.fill = HPA_ScanLineFill(s.x, s.y, t.x, t.y - 1);
  return a;
}

std::string differs(const Answers& want, const Answers& got) {
  auto same = [](const std::vector<PathPoint>& a, const std::vector<PathPoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
    return true;
  };
  std::string out;
  if (want.jps != got.jps || !same(want.jps_path, got.jps_path)) out += "JPS_Fast; ";
  if (want.astar != got.astar || !same(want.astar_path, got.astar_path)) out += "A_pathfind; ";
  if (want.fill != got.fill) out += "HPA_ScanLineFill; ";
  return out;
}

TEST_F(Regions, EveryResultAndListUnchangedUnderRandomEdits) {
  const uint32_t seed = testsupport::test_seed(1414);
  std::mt19937 rng(seed);
  const int32_t sizes[] = {16, 40, 64, 104};
  int32_t apart = 0, joined = 0;
  const RegionLabelStats at_start = region_labels_stats(g_grid);
  for (int32_t round = 0; round < 48; ++round) {
    const int32_t size = sizes[round % 4];
    build_kind(round, size, rng);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    for (int32_t q = 0; q < 24; ++q) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << " round " << round << " query " << q);
      // Edits of one kind (joined in place, or answered from the labels as
      // built) and mixed ones.
      const double delete_share[] = {1.0, 0.0, 0.3, 0.8};
      if (q % 3 == 2) random_edits(size, 1 + static_cast<int32_t>(rng() % 6), delete_share[(q / 3) % 4], rng);
      // Starts and goals anywhere inside, walls and border cells included.
      const Cell s{testsupport::pick(rng, 0, size - 1), testsupport::pick(rng, 0, size - 1)};
      const Cell t{testsupport::pick(rng, 0, size - 1), testsupport::pick(rng, 0, size - 1)};
      region_labels_set_mode(g_grid, RegionLabelMode::Off);
      const Answers want = ask(context, s, t);
      for (const RegionLabelMode mode : {RegionLabelMode::Lazy, RegionLabelMode::Eager}) {
        region_labels_set_mode(g_grid, mode);
        // Lazy: no probe, which would count as a query.
        const bool used =
            mode == RegionLabelMode::Eager && region_labels_current(g_grid, RegionQuery::Search);
        ASSERT_EQ(differs(want, ask(context, s, t)), "")
            << "labels " << (mode == RegionLabelMode::Lazy ? "lazy" : "eager") << ", start (" << s.x << ", "
            << s.y << ") goal (" << t.x << ", " << t.y << ")";
        if (used && mode == RegionLabelMode::Eager && !IsWall(s.x, s.y) && !IsWall(t.x, t.y))
          (region_labels_same(g_grid, s.x, s.y, t.x, t.y) ? joined : apart) += 1;
      }
    }
  }
  EXPECT_GT(apart, 40);
  EXPECT_GT(joined, 40);
  EXPECT_GT(region_labels_stats(g_grid).joins, at_start.joins);
  EXPECT_GT(region_labels_stats(g_grid).apart_as_built, at_start.apart_as_built);
}

// Requests a call makes of the node table and heap pools.
uint64_t search_requests() {
  return pool_stats(heap_pool()).requests + pool_stats(heap_index_pool()).requests +
         pool_stats(node_table_pool()).requests;
}

TEST_F(Regions, SearchesAnswerApartCellsBeforeMakingATableOrHeap) {
  // Two closed halves.
  CreateArea(32);
  for (int32_t y = 1; y < 31; ++y) AddWall(16, y);
  AddWall(25, 25);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  struct Case {
    const char* name;
    Cell start, goal;
  };
  const Case cases[] = {
      {"free cells apart", {3, 3}, {28, 20}},
      {"A_pathfind to a wall goal", {3, 3}, {25, 25}},
  };
  PathList list;
  PathList_Init(&list);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t before = search_requests();
    PathList_Insert(&list, 1, 1);
    EXPECT_EQ(A_pathfind(context, c.start.x, c.start.y, c.goal.x, c.goal.y, &list), 0);
    EXPECT_EQ(PathList_Size(&list), 0);
    if (!IsWall(c.goal.x, c.goal.y)) {
      PathList_Insert(&list, 1, 1);
      EXPECT_EQ(JPS_Fast(c.start.x, c.start.y, c.goal.x, c.goal.y, &list), 0);
      EXPECT_EQ(PathList_Size(&list), 0);
    }
    EXPECT_EQ(search_requests(), before);
  }
  // The context is still ready.
  EXPECT_EQ(A_pathfind(context, 3, 3, 10, 20, &list), 1);
  EXPECT_GT(PathList_Size(&list), 0);
  PathList_Free(&list);
}

TEST_F(Regions, UpdateRule) {
  CreateArea(64);
  for (int32_t y = 1; y < 63; y += 2) AddWall(20, y);
  PathList list;
  PathList_Init(&list);
  auto builds = [] { return region_labels_stats(g_grid).builds; };
  auto search = [&] { return JPS_Fast(1, 1, 2, 2, &list); };

  // The first query on new walls is left to the search; the second builds.
  uint64_t b = builds();
  search();
  EXPECT_EQ(builds(), b);
  search();
  EXPECT_EQ(builds(), b + 1);

  // The wall drag: an added wall, then a search, frame after frame.
  b = builds();
  for (int32_t x = 30; x < 40; ++x) {
    AddWall(x, 30);
    search();
  }
  EXPECT_EQ(builds(), b) << "a drag that adds walls rebuilt the labels";

  // Deletions are joined in place at the next query.
  search();
  b = builds();
  const uint64_t j = region_labels_stats(g_grid).joins;
  DeleteWall(35, 30);
  search();
  DeleteWall(20, 5);
  search();
  EXPECT_EQ(builds(), b);
  EXPECT_EQ(region_labels_stats(g_grid).joins, j + 2);

  // A fill rebuilds at once; so does the query after a search that found
  // nothing.
  AddWall(35, 30);
  b = builds();
  HPA_ScanLineFill(1, 1, 5, 5);
  EXPECT_EQ(builds(), b + 1);
  for (int32_t y = 1; y < 63; ++y) AddWall(32, y);  // two halves
  b = builds();
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(builds(), b);
  AddWall(50, 50);
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(builds(), b + 1);

  // Added walls only split regions: cells apart before are still apart,
  // with neither a rebuild nor a search.
  AddWall(51, 51);
  b = builds();
  const uint64_t requests = search_requests();
  EXPECT_EQ(JPS_Fast(1, 1, 61, 61, &list), 0);
  EXPECT_EQ(search_requests(), requests);
  EXPECT_EQ(builds(), b);
  PathList_Free(&list);
}

TEST_F(Regions, NoMemoryForTheLabelsLeavesEveryAnswerAndNoMessage) {
  std::mt19937 rng(testsupport::test_seed(5));
  testsupport::build_maze(64, 1, 0.0, rng);
  for (int32_t y = 1; y < 63; ++y) AddWall(40, y);
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  const Cell s{1, 1}, t{45, 3};
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  const Answers want = ask(context, s, t);
  ASSERT_EQ(want.jps, 0);

  // Count the build's requests on the bitmap pool, then fail each in turn.
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  const uint64_t first = pool_stats(bitmap_pool()).requests;
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  const uint64_t requests = pool_stats(bitmap_pool()).requests - first;
  ASSERT_GE(requests, 3u);
  for (uint64_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(::testing::Message() << "request " << k << " of " << requests);
    AddWall(50, 50);  // new walls: the labels must be built again
    DeleteWall(50, 50);
    AddWall(51, 51);
    const PoolStats before = pool_stats(bitmap_pool());
    const RegionLabelStats held = region_labels_stats(g_grid);
    pool_fail_nth(bitmap_pool(), k);
    ::testing::internal::CaptureStderr();
    const bool current = region_labels_current(g_grid, RegionQuery::Search);
    const Answers got = ask(context, s, t);
    const std::string messages = ::testing::internal::GetCapturedStderr();
    pool_fail_nth(bitmap_pool(), 0);
    EXPECT_FALSE(current);
    EXPECT_EQ(messages, "");
    EXPECT_EQ(differs(want, got), "");
    // What the labels held is given back, nothing else is lost.
    const PoolStats after = pool_stats(bitmap_pool());
    EXPECT_EQ(after.live_blocks, before.live_blocks - held.blocks);
    EXPECT_EQ(after.live_bytes, before.live_bytes - held.bytes);
    EXPECT_EQ(region_labels_stats(g_grid).blocks, 0u);
    // The next edit tries again.
    DeleteWall(51, 51);
    EXPECT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
    EXPECT_EQ(differs(want, ask(context, s, t)), "");
  }
  // CreateArea gives the labels' memory back. (It gives the walks' event
  // maps back too: released first, so that only the labels count here.)
  diagonal_events_release(g_grid);
  const PoolStats with_labels = pool_stats(bitmap_pool());
  const RegionLabelStats held = region_labels_stats(g_grid);
  ASSERT_GT(held.blocks, 0u);
  CreateArea(64);
  EXPECT_EQ(region_labels_stats(g_grid).blocks, 0u);
  EXPECT_EQ(pool_stats(bitmap_pool()).live_blocks, with_labels.live_blocks - held.blocks);
}

TEST_F(Regions, AnOpenedBorderTurnsTheLabelsOffUntilItIsWalledAgain) {
  CreateArea(16);
  for (int32_t y = 1; y < 15; ++y) AddWall(8, y);
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  ASSERT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  testsupport::open_border_cell(0, 4);
  testsupport::open_border_cell(8, 0);
  EXPECT_FALSE(region_labels_current(g_grid, RegionQuery::Search));
  PathContext* context = A_NewPath();
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  const Answers want = ask(context, {2, 4}, {12, 4});
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
  EXPECT_EQ(differs(want, ask(context, {2, 4}, {12, 4})), "");
  AddWall(0, 4);
  AddWall(8, 0);
  EXPECT_TRUE(region_labels_current(g_grid, RegionQuery::Search));
  EXPECT_FALSE(region_labels_same(g_grid, 2, 4, 12, 4));
}

}  // namespace
