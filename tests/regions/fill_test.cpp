// Scan-line region fill: the fixed cases on an area of 8, a 4-connected
// BFS oracle on seeded random grids (the process-wide square, and wide and
// tall records of the engine under edits), and the unsafe inputs (opened
// borders on squares and rectangles) and allocation failures.
#include <gtest/gtest.h>

#include <climits>
#include <deque>

#include "pathfinding/engine/grid/wall_changes.h"
#include "pathfinding/engine/regions/region_fill.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/process_grid.h"
#include "test_support/border_backdoor.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "tests/regions/own_grid.h"

namespace {

using regionstest::OwnGrid;
using regionstest::Shape;
using regionstest::view_of;
using testsupport::Cell;
using testsupport::GridView;

struct FillCase {
  const char* name;
  std::vector<Cell> walls;  // added to a bare area of 8
  Cell start;
  Cell target;
  int32_t expected;
};

void wall_column(std::vector<Cell>& walls, int32_t x) {
  for (int32_t y = 0; y < 8; ++y) walls.push_back({x, y});
}

std::vector<Cell> column_4() {
  std::vector<Cell> walls;
  wall_column(walls, 4);
  return walls;
}

const FillCase kCases[] = {
    {"target met from the run below", {}, {1, 1}, {3, 5}, 1},
    {"target above the bottom border is never met", {}, {1, 1}, {3, 6}, 0},
    {"a wall target whose lower cell is in the region", {{3, 3}}, {1, 1}, {3, 3}, 1},
    {"target in row 0", {}, {1, 1}, {3, 0}, 0},
    {"target in row 0 above the start", {}, {3, 1}, {3, 0}, 0},
    {"start as target", {}, {2, 2}, {2, 2}, 1},
    {"start as target in the last free row", {}, {2, 6}, {2, 6}, 0},
    {"wall start", {{2, 2}}, {2, 2}, {2, 1}, 0},
    {"wall column splits the area", column_4(), {1, 1}, {5, 3}, 0},
    {"same side of the wall column", column_4(), {1, 1}, {2, 3}, 1},
    {"target beside the area", {}, {1, 1}, {8, 3}, 0},
    {"target left of the area", {}, {1, 1}, {-1, 3}, 0},
    {"target below the area", {}, {1, 1}, {3, 9}, 0},
    {"target reached only around a wall", {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, {1, 1}, {2, 4}, 1},
    {"diagonal gaps do not join regions",
     {{3, 1}, {3, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}, {1, 4}, {2, 4}, {3, 4}},
     {1, 1},
     {6, 5},
     0},
};

TEST(FillCases, AreaOf8) {
  for (const FillCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CreateArea(8);
    for (Cell w : c.walls) AddWall(w.x, w.y);
    // The literal fill, then the answer from the region labels.
    region_labels_set_mode(g_grid, RegionLabelMode::Off);
    EXPECT_EQ(HPA_ScanLineFill(c.start.x, c.start.y, c.target.x, c.target.y), c.expected);
    region_labels_set_mode(g_grid, RegionLabelMode::Eager);
    EXPECT_EQ(HPA_ScanLineFill(c.start.x, c.start.y, c.target.x, c.target.y), c.expected)
        << "from the labels";
    EXPECT_TRUE(region_labels_current(g_grid, RegionQuery::Fill));
  }
  region_labels_set_mode(g_grid, RegionLabelMode::Lazy);
}

// The 4-connected free region of `start`, by breadth-first search.
std::vector<uint8_t> region_of(const GridView& g, Cell start) {
  std::vector<uint8_t> in(g.cells(), 0);
  if (g.wall(start.x, start.y)) return in;
  std::deque<Cell> queue{start};
  in[g.index(start.x, start.y)] = 1;
  const Cell steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  while (!queue.empty()) {
    Cell c = queue.front();
    queue.pop_front();
    for (Cell d : steps) {
      Cell n{c.x + d.x, c.y + d.y};
      if (g.wall(n.x, n.y)) continue;
      uint8_t& seen = in[g.index(n.x, n.y)];
      if (seen) continue;
      seen = 1;
      queue.push_back(n);
    }
  }
  return in;
}

int32_t expected_fill(const GridView& g, const std::vector<uint8_t>& region, Cell target) {
  if (target.y < 1) return 0;
  Cell below{target.x, target.y + 1};
  if (g.wall(below.x, below.y)) return 0;
  return region[g.index(below.x, below.y)];
}

TEST(FillOracle, MatchesBreadthFirstRegionOnRandomGrids) {
  const uint32_t seed = testsupport::test_seed(20261222);
  std::mt19937 rng(seed);
  const int32_t sizes[] = {8, 16, 24, 40, 64, 96, 128};
  const double densities[] = {0.15, 0.3, 0.42, 0.5};
  int32_t met = 0, missed = 0;
  for (int32_t round = 0; round < 120; ++round) {
    const int32_t size = sizes[round % 7];
    const double density = densities[(round / 7) % 4];
    testsupport::build_random(size, density, rng);
    GridView g = testsupport::snapshot_area(size);
    std::uniform_int_distribution<int32_t> coord(1, size - 2);
    std::uniform_int_distribution<int32_t> any(-1, size);
    for (int32_t q = 0; q < 6; ++q) {
      Cell start{coord(rng), coord(rng)};
      std::vector<uint8_t> region = region_of(g, start);
      for (int32_t t = 0; t < 12; ++t) {
        Cell target = t < 6 ? Cell{any(rng), any(rng)} : Cell{coord(rng), coord(rng)};
        int32_t want = g.wall(start.x, start.y) ? 0 : expected_fill(g, region, target);
        region_labels_set_mode(g_grid, RegionLabelMode::Off);
        int32_t got = HPA_ScanLineFill(start.x, start.y, target.x, target.y);
        region_labels_set_mode(g_grid, RegionLabelMode::Eager);
        const int32_t from_labels = HPA_ScanLineFill(start.x, start.y, target.x, target.y);
        ASSERT_EQ(got, want) << "seed " << seed << " round " << round << " size " << size << " start ("
                             << start.x << ", " << start.y << ") target (" << target.x << ", " << target.y
                             << ")";
        ASSERT_EQ(from_labels, want) << "from the labels; seed " << seed << " round " << round;
        (got ? met : missed) += 1;
      }
    }
  }
  region_labels_set_mode(g_grid, RegionLabelMode::Lazy);
  // Both answers must have been exercised for the comparison to mean much.
  EXPECT_GT(met, 500);
  EXPECT_GT(missed, 500);
}

// The fill on records wider than tall and taller than wide, with walls
// added, deleted and put in bulk between the rounds of queries: the rows
// scanned end at the record's height, the runs at its width.
TEST(FillOracle, MatchesBreadthFirstRegionOnWideAndTallGrids) {
  const uint32_t seed = testsupport::test_seed(40200);
  std::mt19937 rng(seed);
  const Shape shapes[] = {{8, 64}, {64, 8}, {200, 40}, {40, 200}, {24, 520}, {520, 24}};
  int32_t met = 0, missed = 0;
  for (const Shape& shape : shapes) {
    const int32_t w = shape.width, h = shape.height;
    OwnGrid own(w, h);
    ASSERT_TRUE(own.built);
    Grid& grid = own.grid;
    regionstest::scatter_walls(grid, 0.3, rng);
    for (int32_t round = 0; round < 8; ++round) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << w << " x " << h << ", round " << round);
      if (round % 4 == 3) {
        // A band walled or cleared across the whole record.
        const bool across = testsupport::chance(rng, 0.5);
        const int32_t at = testsupport::pick(rng, 1, (across ? h : w) - 2);
        const bool wall = testsupport::chance(rng, 0.5);
        for (int32_t i = 0; i < (across ? w : h); ++i)
          grid_put_cell(grid, across ? i : at, across ? at : i, wall);
        grid_note_bulk_edit(grid);
      } else {
        for (int32_t i = 0; i < 6; ++i) {
          const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
          if (round % 4 == 0 || (round % 4 == 2 && testsupport::chance(rng, 0.5)))
            grid_delete_wall(grid, x, y);
          else
            grid_add_wall(grid, x, y);
        }
      }
      const GridView g = view_of(grid);
      for (int32_t q = 0; q < 6; ++q) {
        const Cell start = q == 0 ? Cell{testsupport::pick(rng, 0, w - 1), testsupport::pick(rng, 0, h - 1)}
                                  : Cell{testsupport::pick(rng, 1, w - 2), testsupport::pick(rng, 1, h - 2)};
        const std::vector<uint8_t> region = region_of(g, start);
        for (int32_t t = 0; t < 12; ++t) {
          // Anywhere around the record, or inside it.
          const Cell target = t < 4
                                  ? Cell{testsupport::pick(rng, -1, w), testsupport::pick(rng, -1, h)}
                                  : Cell{testsupport::pick(rng, 1, w - 2), testsupport::pick(rng, 1, h - 2)};
          const int32_t want = g.wall(start.x, start.y) ? 0 : expected_fill(g, region, target);
          region_labels_set_mode(grid, RegionLabelMode::Off);
          const int32_t got = scan_line_fill(grid, start.x, start.y, target.x, target.y);
          region_labels_set_mode(grid, RegionLabelMode::Eager);
          const int32_t from_labels = scan_line_fill(grid, start.x, start.y, target.x, target.y);
          ASSERT_EQ(got, want) << "start (" << start.x << ", " << start.y << ") target (" << target.x << ", "
                               << target.y << ")";
          ASSERT_EQ(from_labels, want) << "from the labels; start (" << start.x << ", " << start.y
                                       << ") target (" << target.x << ", " << target.y << ")";
          (got ? met : missed) += 1;
        }
      }
    }
    EXPECT_TRUE(region_labels_current(grid, RegionQuery::Fill));
  }
  EXPECT_GT(met, 300);
  EXPECT_GT(missed, 300);
}

struct BadStart {
  const char* name;
  Cell start;
};

const BadStart kBadStarts[] = {
    {"left of the area", {-1, 3}}, {"above the area", {3, -1}},          {"right of the area", {16, 3}},
    {"below the area", {3, 16}},   {"far negative", {INT_MIN, INT_MIN}}, {"far positive", {INT_MAX, INT_MAX}},
};

TEST(FillUnsafeInput, StartOutsideTheAreaGivesZero) {
  CreateArea(16);
  for (const BadStart& b : kBadStarts) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(HPA_ScanLineFill(b.start.x, b.start.y, 3, 3), 0);
    EXPECT_EQ(HPA_ScanLineFill(b.start.x, b.start.y, b.start.x, b.start.y), 0);
  }
}

TEST(FillUnsafeInput, NoAreaGivesZero) {
  CreateArea(12);  // not a multiple of 8: no usable area afterwards
  EXPECT_EQ(HPA_ScanLineFill(1, 1, 1, 1), 0);
  EXPECT_EQ(HPA_ScanLineFill(0, 0, 0, 0), 0);
}

// With border cells opened a run reaches the edge of the area and must stop
// there; the targets beside the opened cells prove the run got that far.
TEST(FillUnsafeInput, OpenedBorderKeepsRunsInsideTheArea) {
  CreateArea(8);
  testsupport::open_border_cell(0, 3);
  testsupport::open_border_cell(7, 3);
  EXPECT_EQ(HPA_ScanLineFill(1, 1, 0, 2), 1);
  EXPECT_EQ(HPA_ScanLineFill(1, 1, 7, 2), 1);
  EXPECT_EQ(HPA_ScanLineFill(0, 3, 7, 2), 1);

  // No border at all: the last row is scanned, nothing beyond it is.
  for (int32_t i = 0; i < 8; ++i) {
    testsupport::open_border_cell(i, 0);
    testsupport::open_border_cell(0, i);
    testsupport::open_border_cell(7, i);
    testsupport::open_border_cell(i, 7);
  }
  EXPECT_EQ(HPA_ScanLineFill(3, 3, 5, 6), 1);
  EXPECT_EQ(HPA_ScanLineFill(3, 3, 5, 7), 0);
  EXPECT_EQ(HPA_ScanLineFill(0, 7, 7, 6), 1);
  EXPECT_EQ(HPA_ScanLineFill(7, 0, 0, 1), 1);
  EXPECT_EQ(HPA_ScanLineFill(7, 0, 0, 0), 0);
}

// As OpenedBorderKeepsRunsInsideTheArea, on records wider than tall and
// taller than wide with no border at all: the runs stop at the width, the
// rows at the height, and the labels leave such a record to the fill.
TEST(FillUnsafeInput, OpenedBorderOfARectangleKeepsRunsInsideIt) {
  for (const Shape& shape : {Shape{16, 40}, Shape{40, 16}, Shape{8, 128}, Shape{128, 8}}) {
    const int32_t w = shape.width, h = shape.height;
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    OwnGrid own(w, h);
    ASSERT_TRUE(own.built);
    Grid& grid = own.grid;
    // Cleared behind the library's back, which keeps the border walled.
    auto open = [&grid](int32_t x, int32_t y) {
      grid.wall_rows[y * int64_t{grid.row_stride} + (x >> 3)] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
      grid.wall_columns[x * int64_t{grid.column_stride} + (y >> 3)] &=
          static_cast<uint8_t>(~(0x80u >> (y & 7)));
      note_wall_change(grid.changes, x, y, false);
    };
    for (int32_t x = 0; x < w; ++x) open(x, 0), open(x, h - 1);
    for (int32_t y = 0; y < h; ++y) open(0, y), open(w - 1, y);
    const struct {
      Cell start, target;
      int32_t expected;
    } cases[] = {
        {{3, 3}, {5, h - 2}, 1},          // from the last row, which is scanned
        {{3, 3}, {5, h - 1}, 0},          // nothing below it is
        {{0, h - 1}, {w - 1, h - 2}, 1},  // a run the whole width of the last row
        {{w - 1, 0}, {0, 1}, 1},
        {{w - 1, 0}, {0, 0}, 0},  // the first row is never scanned from below
        {{3, 3}, {w, 3}, 0},
        {{3, 3}, {-1, 3}, 0},
    };
    for (const RegionLabelMode mode : {RegionLabelMode::Off, RegionLabelMode::Eager}) {
      region_labels_set_mode(grid, mode);
      for (const auto& c : cases)
        EXPECT_EQ(scan_line_fill(grid, c.start.x, c.start.y, c.target.x, c.target.y), c.expected)
            << "start (" << c.start.x << ", " << c.start.y << ") target (" << c.target.x << ", " << c.target.y
            << ")";
    }
    EXPECT_FALSE(region_labels_current(grid, RegionQuery::Fill));
  }
}

// A comb of one-cell-wide teeth: every full-width run seeds each tooth at
// once, so the work stack has to grow several times.
void build_comb(int32_t size) {
  CreateArea(size);
  for (int32_t x = 2; x < size - 1; x += 2)
    for (int32_t y = 2; y < size - 2; ++y) AddWall(x, y);
}

TEST(FillAllocationFailure, EveryFailedRequestGivesZeroAndFreesEverything) {
  const int32_t size = 1024;
  build_comb(size);
  // The fill's own memory: the labels would spare the call all of it.
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  MemoryPool& pool = list_pool();
  const PoolStats before = pool_stats(pool);
  const Cell start{1, size - 2};
  // (1, 2) lies in the region: met late, from the far end of the comb.
  // (3, size - 2) lies above the bottom border: never met.
  const Cell targets[] = {{1, 1}, {3, size - 2}};
  const int32_t expected[] = {1, 0};
  for (int32_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    int32_t failures = 0;
    for (uint64_t n = 1; n < 64; ++n) {
      pool_fail_nth(pool, n);
      int32_t got = HPA_ScanLineFill(start.x, start.y, targets[k].x, targets[k].y);
      const bool fired = pool.fail_at == 0;
      pool_fail_nth(pool, 0);
      EXPECT_EQ(pool_stats(pool).live_blocks, before.live_blocks) << "request " << n;
      EXPECT_EQ(pool_stats(pool).live_bytes, before.live_bytes) << "request " << n;
      if (!fired) {
        EXPECT_EQ(got, expected[k]);
        break;
      }
      EXPECT_EQ(got, 0) << "request " << n;
      ++failures;
    }
    // The grid and at least three stack chunks were asked for; growth is
    // geometric, so not many more.
    EXPECT_GE(failures, 4);
    EXPECT_LE(failures, 12);
    EXPECT_EQ(HPA_ScanLineFill(start.x, start.y, targets[k].x, targets[k].y), expected[k]);
  }
  region_labels_set_mode(g_grid, RegionLabelMode::Lazy);
}

}  // namespace
