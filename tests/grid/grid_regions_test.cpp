// Regions on a grid against a breadth-first reference: corvath_same_region
// for random pairs (walls included) and corvath_region_fill's count and
// mask, on seeded grids of several shapes, with single-cell, rectangle and
// whole-grid edits in between, so that the labels are joined in place,
// rebuilt and queried out of date.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

// One kind of grid to test. A negative density can't be a probability, so it doubles as the switch
// to the room builder in make_cells.
struct Setting {
  const char* name;
  int32_t width;
  int32_t height;
  double density;  // < 0: rooms
};

// The names become part of the gtest test names, so they must be unique and hold only letters,
// digits and underscores.
const Setting kSettings[] = {{"random25_64x64", 64, 64, 0.25}, {"random45_70x33", 70, 33, 0.45},
                             {"random40_1x90", 1, 90, 0.40},   {"rooms_96x80", 96, 80, -1},
                             {"rooms_200x31", 200, 31, -1},    {"open_9x9", 9, 9, 0.0}};

// Draws from the test's running generator, so a second call with the same setting gives a
// different layout of the same size. Rooms have a wall on each 9th row and column (8, 17, ...), a
// door in about half the wall segments and 2% clutter.
Cells make_cells(const Setting& s, std::mt19937& rng) {
  return s.density < 0 ? gridtest::room_cells(s.width, s.height, 9, 0.5, 0.02, rng)
                       : gridtest::random_cells(s.width, s.height, s.density, rng);
}

// Compares the grid with its model c. The ASSERT macros return from this function only, so the
// caller has to look for a fatal failure itself.
void check_regions(const corvath_grid* grid, corvath_search* search, const Cells& c, std::mt19937& rng) {
  const std::vector<int32_t> id = gridtest::region_ids(c);
  // With no free cell left, as after a rectangle over all of open_9x9, random_free would loop
  // forever, so this case is settled here with one query.
  if (std::find(c.walls.begin(), c.walls.end(), 0) == c.walls.end()) {
    int32_t same = -1;
    ASSERT_EQ(corvath_same_region(grid, 0, 0, c.width - 1, c.height - 1, &same), CORVATH_OK);
    EXPECT_EQ(same, 0) << "walls only";
    return;
  }
  for (int32_t i = 0; i < 40; ++i) {
    // Mostly free cells, some walls.
    const corvath_point a = i % 5 ? gridtest::random_free(c, rng)
                                  : corvath_point{testsupport::pick(rng, 0, c.width - 1),
                                                  testsupport::pick(rng, 0, c.height - 1)};
    const corvath_point b = gridtest::random_free(c, rng);
    int32_t same = -1;
    ASSERT_EQ(corvath_same_region(grid, a.x, a.y, b.x, b.y, &same), CORVATH_OK);
    // region_ids gives walls -1, while b is free and has an id of 0 or more, so a wall at a never
    // matches.
    const bool want = !c.wall(a.x, a.y) && id[c.index(a.x, a.y)] == id[c.index(b.x, b.y)];
    ASSERT_EQ(same, want ? 1 : 0) << a << " and " << b;
    // Pairs 0, 10, 20 and 30 also go through the 8-neighbour search, which tests the premise that
    // 4-connected ids describe reachability under the move rule.
    if (i % 10 == 0) {
      EXPECT_EQ(want, gridtest::reachable(c, a, b)) << "the references disagree";
    }
  }
  // Three fills start on free cells, the fourth anywhere; from a wall the expected mask is all 0
  // and the count 0.
  for (int32_t i = 0; i < 4; ++i) {
    const corvath_point p = i == 3 ? corvath_point{testsupport::pick(rng, 0, c.width - 1),
                                                   testsupport::pick(rng, 0, c.height - 1)}
                                   : gridtest::random_free(c, rng);
    // Fills 1 and 3 get rows 5 bytes longer than the grid is wide, to show that the stride is
    // honoured.
    const size_t stride = static_cast<size_t>(c.width) + (i % 2 ? 5 : 0);
    // 0x77 is neither 0 nor 1, so a cell left unwritten fails below, as does a write to the
    // padding.
    std::vector<uint8_t> mask(stride * c.height, 0x77);
    uint64_t count = 99;
    ASSERT_EQ(corvath_region_fill(search, grid, p.x, p.y, mask.data(), stride, &count), CORVATH_OK);
    uint64_t want = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (size_t x = 0; x < stride; ++x) {
        const int32_t xi = static_cast<int32_t>(x);
        if (x >= static_cast<size_t>(c.width)) {
          ASSERT_EQ(mask[y * stride + x], 0x77) << "the fill wrote between rows";
          continue;
        }
        // The wall tests are needed here: all walls share id -1, so comparing ids alone would put
        // every wall in the region of a wall p.
        const bool inside =
            !c.wall(p.x, p.y) && !c.wall(xi, y) && id[c.index(xi, y)] == id[c.index(p.x, p.y)];
        want += inside;
        ASSERT_EQ(mask[y * stride + x], inside ? 1 : 0)
            << "cell (" << x << ", " << y << ") of the fill from " << p;
      }
    EXPECT_EQ(count, want) << "fill from " << p;
    // A null mask asks for the count alone, which must not change.
    uint64_t without_mask = 0;
    ASSERT_EQ(corvath_region_fill(search, grid, p.x, p.y, nullptr, 0, &without_mask), CORVATH_OK);
    EXPECT_EQ(without_mask, want);
  }
}

// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }

class Regions : public ::testing::TestWithParam<Setting> {};

TEST_P(Regions, MatchBreadthFirstSearchThroughEdits) {
  const Setting& s = GetParam();
  const uint32_t seed = testsupport::test_seed(1804);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CORVATH_TEST_SEED)");
  std::mt19937 rng(seed);
  Cells c = make_cells(s, rng);
  gridtest::GridPtr grid = gridtest::grid_of(c);
  gridtest::SearchPtr search = gridtest::new_search();
  // Each round checks and then edits, so an edit is tested by the round after it. Every edit goes
  // to both grid and c, which must stay equal.
  for (int32_t round = 0; round < 16; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    check_regions(grid.get(), search.get(), c, rng);
    if (::testing::Test::HasFatalFailure()) return;
    switch (round % 4) {
      case 0:  // walls freed only: joined in place
      case 1: {
        for (int32_t e = 0; e < 6; ++e) {
          const int32_t x = testsupport::pick(rng, 0, s.width - 1),
                        y = testsupport::pick(rng, 0, s.height - 1);
          // In case 0 the left side is false, so wall stays false and no random number is drawn;
          // in case 1 about half the edits set walls.
          const bool wall = round % 4 == 1 && testsupport::chance(rng, 0.5);
          ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, wall), CORVATH_OK);
          c.set(x, y, wall);
        }
        break;
      }
      case 2: {  // a rectangle, walls or free, small or large
        const int32_t x = testsupport::pick(rng, 0, s.width - 1), y = testsupport::pick(rng, 0, s.height - 1);
        // The sizes are bounded by what is left beyond the corner: at width 9 and x = 6, w is 1 to
        // 3, so the rectangle stays inside the grid.
        const int32_t w = testsupport::pick(rng, 1, s.width - x), h = testsupport::pick(rng, 1, s.height - y);
        const bool wall = testsupport::chance(rng, 0.5);
        ASSERT_EQ(corvath_grid_fill_rect(grid.get(), x, y, w, h, wall), CORVATH_OK);
        for (int32_t j = y; j < y + h; ++j)
          for (int32_t i = x; i < x + w; ++i) c.set(i, j, wall);
        break;
      }
      default:  // a new grid's worth of cells at once
        // The setting's size is unchanged, so the new cells fit the existing grid, which is
        // overwritten and not recreated.
        c = make_cells(s, rng);
        gridtest::write_cells(grid.get(), c);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(GridApi, Regions, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
