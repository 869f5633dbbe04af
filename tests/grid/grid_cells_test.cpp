// Grids of every shape that matters, with every cell usable, and the edits
// and reads of the grid API against a byte-per-cell model: single cells,
// rectangles, whole buffers with a stride, copies, and the edit counter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

// Printed through PrintTo in failure messages and turned into a test name by shape_name.
struct Shape {
  int32_t width;
  int32_t height;
};

// Single cells and one-wide strips make the corners coincide and leave no interior. Six of the
// fourteen shapes are too small for the wall-with-a-gap part below, which needs a width of 3 and a
// height of 2.
const Shape kShapes[] = {{1, 1}, {1, 37}, {37, 1},  {2, 2},    {7, 9},     {9, 7},    {6, 6},
                         {8, 8}, {14, 3}, {3, 130}, {64, 200}, {512, 512}, {4096, 1}, {1, 4096}};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shape;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << " x " << s.height; }

class Shapes : public ::testing::TestWithParam<Shape> {};

// The steps share one grid and build on each other: the searches expect it still free, the wall
// part overwrites it in bulk, and the edge pass first has to free it again. The grid is queried
// between edits, so an answer left over from earlier walls would show.
TEST_P(Shapes, EveryCellIsUsableAndSearchable) {
  const auto [w, h] = GetParam();
  gridtest::GridPtr grid = gridtest::new_grid(w, h);
  ASSERT_TRUE(grid);
  gridtest::SearchPtr search = gridtest::new_search();
  int32_t gw = 0, gh = 0;
  ASSERT_EQ(corvath_grid_size(grid.get(), &gw, &gh), CORVATH_OK);
  EXPECT_EQ(gw, w);
  EXPECT_EQ(gh, h);
  EXPECT_EQ(gridtest::read_cells(grid.get()), Cells(w, h)) << "a new grid is all free";

  // Corner to corner and along each edge, both methods: the edges are free
  // and the searches reach them.
  const corvath_point corners[] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  // Sixteen ordered pairs per method, so both directions are searched. A pair with a equal to b is
  // among them, which means a query from a cell to itself must also answer CORVATH_OK with a path
  // that passes the check.
  for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR})
    for (const corvath_point a : corners)
      for (const corvath_point b : corners) {
        const gridtest::Found f = gridtest::find(search.get(), grid.get(), method, a, b);
        ASSERT_EQ(f.status, CORVATH_OK) << a << " -> " << b;
        EXPECT_EQ(gridtest::check_path(Cells(w, h), f.points, a, b, method == CORVATH_METHOD_ASTAR), "");
      }
  uint64_t cells = 0;
  // With a null mask and a stride of 0 the fill is asked for its count alone. On a free grid that
  // count is the full area, 262144 cells for 512 x 512.
  ASSERT_EQ(corvath_region_fill(search.get(), grid.get(), w - 1, h - 1, nullptr, 0, &cells), CORVATH_OK);
  // The cast comes before the product so that it is computed in 64 bits.
  EXPECT_EQ(cells, static_cast<uint64_t>(w) * h);
  int32_t same = 0;
  ASSERT_EQ(corvath_same_region(grid.get(), 0, 0, w - 1, h - 1, &same), CORVATH_OK);
  EXPECT_EQ(same, 1);

  // A wall across the grid with its only gap on the top edge, then on the
  // bottom edge: the path has to run over that edge cell.
  if (w >= 3 && h >= 2) {
    // A width of at least 3 keeps mid off both side columns: for w = 3 it is 1, with columns 0 and
    // 2 free on either side. The reads of row 0 below rely on its two ends being free.
    const int32_t mid = w / 2;
    for (const int32_t gap : {0, h - 1}) {
      Cells c(w, h);
      // The wall fills the column except in the gap row, so the two sides join through that one
      // cell.
      for (int32_t y = 0; y < h; ++y) c.set(mid, y, y != gap);
      gridtest::write_cells(grid.get(), c);
      for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR}) {
        // The ends lie on the edge opposite the gap, so the path must cross the full height twice.
        // With h = 9, a gap in row 0 puts both ends in row 8, and a gap in row 8 puts them in row
        // 0.
        const corvath_point a{0, h - 1 - gap}, b{w - 1, h - 1 - gap};
        // CORVATH_QUERY_CELLS is needed for path_cells below: the gap may lie between two points
        // of the path, so the points alone could miss it.
        const gridtest::Found f = gridtest::find(search.get(), grid.get(), method, a, b, CORVATH_QUERY_CELLS);
        ASSERT_EQ(f.status, CORVATH_OK) << "gap at row " << gap;
        EXPECT_EQ(gridtest::check_path(c, f.points, a, b, method == CORVATH_METHOD_ASTAR), "");
        const std::vector<corvath_point> walked = gridtest::path_cells(search.get());
        EXPECT_NE(std::find(walked.begin(), walked.end(), corvath_point{mid, gap}), walked.end());
      }
      // For the gap on the bottom edge this holds although the wall blocks row 0 itself: the two
      // sides are joined by the detour through row h - 1.
      ASSERT_EQ(corvath_same_region(grid.get(), 0, 0, w - 1, 0, &same), CORVATH_OK);
      EXPECT_EQ(same, 1);
      // One single-cell edit now cuts the grid in two, right after queries that found it joined.
      // Both searches and the region test must notice the change.
      ASSERT_EQ(corvath_grid_set_wall(grid.get(), mid, gap, 1), CORVATH_OK);
      EXPECT_EQ(
          gridtest::find(search.get(), grid.get(), CORVATH_METHOD_JUMP_POINT, {0, gap}, {w - 1, gap}).status,
          CORVATH_NO_PATH);
      EXPECT_EQ(gridtest::find(search.get(), grid.get(), CORVATH_METHOD_ASTAR, {0, gap}, {w - 1, gap}).status,
                CORVATH_NO_PATH);
      ASSERT_EQ(corvath_same_region(grid.get(), 0, 0, w - 1, 0, &same), CORVATH_OK);
      EXPECT_EQ(same, 0);
    }
  }

  // Every edge cell made a wall alone, then freed again.
  gridtest::write_cells(grid.get(), Cells(w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Interior cells are skipped. A 7 x 9 grid leaves 28 edge cells; in a grid one or two cells
      // wide nothing is skipped.
      if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
      ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, 1), CORVATH_OK);
      // Starting from 0, the first read must store a 1 to pass; the second starts from that 1 and
      // must store a 0. Neither check can pass on a stale value.
      int32_t wall = 0;
      ASSERT_EQ(corvath_grid_is_wall(grid.get(), x, y, &wall), CORVATH_OK);
      EXPECT_EQ(wall, 1);
      ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, 0), CORVATH_OK);
      ASSERT_EQ(corvath_grid_is_wall(grid.get(), x, y, &wall), CORVATH_OK);
      EXPECT_EQ(wall, 0) << "edge cell (" << x << ", " << y << ") stays a wall";
    }
  // The loop looks at one cell at a time; this full read shows that no toggle left a mark on
  // another cell.
  EXPECT_EQ(gridtest::read_cells(grid.get()), Cells(w, h));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and wants the names
// unique, hence 64x200 here and not the spaced form of PrintTo.
std::string shape_name(const ::testing::TestParamInfo<Shape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(GridApi, Shapes, ::testing::ValuesIn(kShapes), shape_name);

// Each step applies one random edit to the grid and to the model, then judges the edit counter by
// whether the model changed. Full reads are spaced out, while the counter is checked at every
// step, so a wrong counter is caught at the edit that caused it.
TEST(GridApiEdits, SingleCellsRectanglesAndBuffersMatchAModel) {
  std::mt19937 rng(testsupport::test_seed(18));
  SCOPED_TRACE(::testing::Message() << "seed " << testsupport::test_seed(18) << " (CORVATH_TEST_SEED)");
  for (const Shape shape : {Shape{23, 17}, Shape{64, 64}, Shape{1, 90}, Shape{129, 40}}) {
    const auto [w, h] = shape;
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    gridtest::GridPtr grid = gridtest::new_grid(w, h);
    Cells model(w, h);
    // The baseline is whatever the new grid reports; the test does not assume that it starts at
    // zero.
    uint64_t edits = gridtest::edit_count(grid.get());
    for (int32_t step = 0; step < 300; ++step) {
      // Values 0 to 4 edit one cell, 5 to 7 fill a rectangle, and 8 and 9 replace the whole grid.
      const int32_t op = testsupport::pick(rng, 0, 9);
      const int32_t wall = testsupport::pick(rng, 0, 1);
      Cells before = model;
      if (op < 5) {
        const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
        ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, wall), CORVATH_OK);
        model.set(x, y, wall != 0);
      } else if (op < 8) {
        // Rectangles of every size, on both sides of the single-edit limit.
        const int32_t x = testsupport::pick(rng, 0, w), y = testsupport::pick(rng, 0, h);
        // The size is limited by the room left, so the rectangle stays inside the grid. With w =
        // 23, x = 20 allows widths up to 3 and x = 23 allows just 0: empty rectangles, even at the
        // far edge, must be accepted and count as no change.
        const int32_t rw = testsupport::pick(rng, 0, w - x), rh = testsupport::pick(rng, 0, h - y);
        // A wall is passed as 7 to show that a nonzero value other than 1 counts as a wall too.
        ASSERT_EQ(corvath_grid_fill_rect(grid.get(), x, y, rw, rh, wall ? 7 : 0), CORVATH_OK);
        for (int32_t j = y; j < y + rh; ++j)
          for (int32_t i = x; i < x + rw; ++i) model.set(i, j, wall != 0);
      } else {
        // A whole buffer with a stride beyond the width: the bytes past
        // each row are not cells.
        const size_t stride = static_cast<size_t>(w) + testsupport::pick(rng, 1, 9);
        // The padding is nonzero and would read as walls, so a call that treats it as cells ends
        // up differing from the model.
        std::vector<uint8_t> buffer(stride * h, 0xff);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            // A cell is flipped with probability 0.3 and otherwise kept, and its wall byte is
            // drawn from 1 to 255. A kept wall may thus arrive as a different nonzero byte, which
            // must not count as a change.
            const bool v = testsupport::chance(rng, 0.3) ? !model.wall(x, y) : model.wall(x, y);
            buffer[y * stride + x] = v ? static_cast<uint8_t>(testsupport::pick(rng, 1, 255)) : 0;
            model.set(x, y, v);
          }
        ASSERT_EQ(corvath_grid_set_cells(grid.get(), buffer.data(), stride), CORVATH_OK);
      }
      // The counter grows exactly when a cell changed.
      const uint64_t now = gridtest::edit_count(grid.get());
      if (model == before)
        EXPECT_EQ(now, edits) << "step " << step << ": no cell changed";
      else
        EXPECT_GT(now, edits) << "step " << step << ": cells changed";
      edits = now;
      // Steps 0, 10, up to 290, and the last one, 299, get the full comparison: 31 per shape.
      if (step % 10 == 0 || step == 299) {
        ASSERT_EQ(gridtest::read_cells(grid.get()), model) << "step " << step;
        // Read back with a stride: the bytes between rows stay as they were.
        const size_t stride = static_cast<size_t>(w) + 3;
        // The filler differs from both cell values, so a write into the three padding bytes of a
        // row shows up.
        std::vector<uint8_t> out(stride * h, 0xa5);
        ASSERT_EQ(corvath_grid_get_cells(grid.get(), out.data(), stride), CORVATH_OK);
        for (int32_t y = 0; y < h; ++y)
          for (size_t x = 0; x < stride; ++x)
            ASSERT_EQ(out[y * stride + x],
                      x < static_cast<size_t>(w) ? model.wall(static_cast<int32_t>(x), y) : 0xa5);
        const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
        // Neither valid answer is -1, so a call that stores nothing fails the check.
        int32_t is = -1;
        ASSERT_EQ(corvath_grid_is_wall(grid.get(), x, y, &is), CORVATH_OK);
        EXPECT_EQ(is, model.wall(x, y) ? 1 : 0);
      }
    }
  }
}

// Calls that change no cell are run together and the counter is checked once after them. The later
// parts then show that a real change still moves it and that repeating the same change does not.
TEST(GridApiEdits, ReadsQueriesAndUnchangingEditsLeaveTheCounter) {
  std::mt19937 rng(testsupport::test_seed(19));
  const Cells c = gridtest::random_cells(40, 30, 0.3, rng);
  gridtest::GridPtr grid = gridtest::grid_of(c);
  gridtest::SearchPtr search = gridtest::new_search();
  // Taken after grid_of has put the cells in, so building the grid is not counted.
  const uint64_t edits = gridtest::edit_count(grid.get());
  const corvath_point a = gridtest::random_free(c, rng), b = gridtest::random_free(c, rng);
  // Whether b can be reached from a is left to chance; the test ignores the answers and looks at
  // the counter.
  gridtest::find(search.get(), grid.get(), CORVATH_METHOD_JUMP_POINT, a, b);
  gridtest::find(search.get(), grid.get(), CORVATH_METHOD_ASTAR, a, b);
  int32_t same = 0;
  uint64_t cells = 0;
  ASSERT_EQ(corvath_same_region(grid.get(), a.x, a.y, b.x, b.y, &same), CORVATH_OK);
  ASSERT_EQ(corvath_region_fill(search.get(), grid.get(), a.x, a.y, nullptr, 0, &cells), CORVATH_OK);
  gridtest::write_cells(grid.get(), c);
  // Cell a was picked among the free ones, so freeing it changes nothing.
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), a.x, a.y, 0), CORVATH_OK);
  gridtest::GridPtr copy;
  {
    corvath_grid* out = nullptr;
    ASSERT_EQ(corvath_grid_copy(grid.get(), &out), CORVATH_OK);
    copy.reset(out);
  }
  EXPECT_EQ(gridtest::edit_count(grid.get()), edits);
  // Rewriting a rectangle with what it holds changes no cell.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      if (c.wall(x, y)) {
        ASSERT_EQ(corvath_grid_fill_rect(grid.get(), x, y, 1, 1, 1), CORVATH_OK);
      }
  EXPECT_EQ(gridtest::edit_count(grid.get()), edits);
  // The fill must remove at least one wall for the counter to grow; the 1200 cells drawn at 0.3
  // provide them. The second, identical fill then finds nothing to change.
  ASSERT_EQ(corvath_grid_fill_rect(grid.get(), 0, 0, 40, 30, 0), CORVATH_OK);
  const uint64_t cleared = gridtest::edit_count(grid.get());
  EXPECT_GT(cleared, edits);
  ASSERT_EQ(corvath_grid_fill_rect(grid.get(), 0, 0, 40, 30, 0), CORVATH_OK);
  EXPECT_EQ(gridtest::edit_count(grid.get()), cleared);
}

TEST(GridApiCopies, ACopyHasTheWallsAndNothingElseInCommon) {
  std::mt19937 rng(testsupport::test_seed(20));
  const Cells c = gridtest::room_cells(45, 33, 8, 0.7, 0.05, rng);
  gridtest::GridPtr original = gridtest::grid_of(c);
  gridtest::SearchPtr search = gridtest::new_search();
  // The original's derived maps are built before the copy is made.
  const corvath_point a = gridtest::random_free(c, rng), b = gridtest::random_free(c, rng);
  // Kept for comparison with the copy's result as a whole, so the copy must return the same path
  // and not merely the same status.
  const gridtest::Found on_original =
      gridtest::find(search.get(), original.get(), CORVATH_METHOD_JUMP_POINT, a, b);
  int32_t same = 0;
  ASSERT_EQ(corvath_same_region(original.get(), a.x, a.y, b.x, b.y, &same), CORVATH_OK);

  corvath_grid* out = nullptr;
  ASSERT_EQ(corvath_grid_copy(original.get(), &out), CORVATH_OK);
  // GridPtr takes over the raw handle and frees it.
  gridtest::GridPtr copy(out);
  EXPECT_EQ(gridtest::read_cells(copy.get()), c);
  EXPECT_EQ(gridtest::find(search.get(), copy.get(), CORVATH_METHOD_JUMP_POINT, a, b), on_original);

  // Edits on either side stay on that side, queries included.
  Cells copy_model = c, original_model = c;
  // Even steps edit the copy and odd ones the original. A check follows steps 19, 39 and so on to
  // 199, when both sides have had the same number of edits since the last one.
  for (int32_t i = 0; i < 200; ++i) {
    const bool on_copy = i % 2 == 0;
    const int32_t x = testsupport::pick(rng, 0, c.width - 1), y = testsupport::pick(rng, 0, c.height - 1);
    const bool wall = testsupport::chance(rng, 0.5);
    ASSERT_EQ(corvath_grid_set_wall(on_copy ? copy.get() : original.get(), x, y, wall), CORVATH_OK);
    (on_copy ? copy_model : original_model).set(x, y, wall);
    if (i % 20 != 19) continue;
    ASSERT_EQ(gridtest::read_cells(copy.get()), copy_model);
    ASSERT_EQ(gridtest::read_cells(original.get()), original_model);
    for (const auto& [grid, model] :
         {std::pair{copy.get(), &copy_model}, std::pair{original.get(), &original_model}}) {
      // Both ends come from the model of the grid being queried, since a cell free on one side may
      // by now be a wall on the other.
      const corvath_point p = gridtest::random_free(*model, rng), q = gridtest::random_free(*model, rng);
      // The expected answer is worked out on the model alone, so one reference judges both the
      // search and the region test.
      const bool reach = gridtest::reachable(*model, p, q);
      const gridtest::Found f = gridtest::find(search.get(), grid, CORVATH_METHOD_JUMP_POINT, p, q);
      ASSERT_EQ(f.status, reach ? CORVATH_OK : CORVATH_NO_PATH) << p << " -> " << q;
      if (reach) {
        EXPECT_EQ(gridtest::check_path(*model, f.points, p, q, false), "");
      }
      ASSERT_EQ(corvath_same_region(grid, p.x, p.y, q.x, q.y, &same), CORVATH_OK);
      EXPECT_EQ(same, reach ? 1 : 0);
    }
  }
  // The original outlives its copy and the other way round.
  copy.reset();
  EXPECT_EQ(gridtest::read_cells(original.get()), original_model);
  corvath_grid* again = nullptr;
  ASSERT_EQ(corvath_grid_copy(original.get(), &again), CORVATH_OK);
  original.reset();
  EXPECT_EQ(gridtest::read_cells(again), original_model);
  // This handle was never given to a GridPtr, so it is freed by hand.
  corvath_grid_free(again);
}

}  // namespace
