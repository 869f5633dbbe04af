// The cost layer of the grid API: validation, read-back, edit counting,
// copies and the C++ header.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "grid/corvath_grid.hpp"
#include "tests/costs/cost_reference.h"

namespace {

using costtest::new_grid;

// Reads the grid's edit counter. Tests compare it with an earlier reading or a running tally, so
// none depends on what a new grid starts at. The EXPECT records a failure without stopping the
// test, and a failed read then returns 0.
uint64_t edits(const corvath_grid* g) {
  uint64_t count = 0;
  EXPECT_EQ(corvath_grid_edit_count(g, &count), CORVATH_OK);
  return count;
}

// Reads the whole grid as packed rows, with the stride equal to the width. The buffer starts at
// -1, below the least cost the layer accepts, so a cell the call left unwritten shows up in a
// comparison. Widening w first makes the size a size_t product instead of a 32-bit one.
std::vector<float> all_costs(const corvath_grid* g, int32_t w, int32_t h) {
  std::vector<float> out(static_cast<size_t>(w) * h, -1.0f);
  EXPECT_EQ(corvath_grid_get_costs(g, out.data(), static_cast<size_t>(w)), CORVATH_OK);
  return out;
}

// Starts at -1 so that an answer the call did not write differs from both 0 and 1.
int32_t has_costs(const corvath_grid* g) {
  int32_t has = -1;
  EXPECT_EQ(corvath_grid_has_costs(g, &has), CORVATH_OK);
  return has;
}

// NaN compares false with every number, so a range check written as cost < 1 would let it through,
// and plus infinity would pass it as well. Both need their own refusal.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(CostLayer, NewGridCostsOneAndHasNoLayer) {
  auto g = new_grid(5, 3);
  EXPECT_EQ(has_costs(g.get()), 0);
  EXPECT_EQ(all_costs(g.get(), 5, 3), std::vector<float>(15, 1.0f));
  // Starts at 0, so the 1 expected below must have been written by the call.
  float c = 0;
  ASSERT_EQ(corvath_grid_get_cost(g.get(), 4, 2, &c), CORVATH_OK);
  EXPECT_EQ(c, 1.0f);
  // Costs of 1 on a grid without a layer change nothing, and count nothing.
  const uint64_t before = edits(g.get());
  EXPECT_EQ(corvath_grid_set_cost(g.get(), 1, 1, 1.0f), CORVATH_OK);
  EXPECT_EQ(corvath_grid_fill_cost_rect(g.get(), 0, 0, 5, 3, 1.0f), CORVATH_OK);
  std::vector<uint8_t> ones(15, 1);
  EXPECT_EQ(corvath_grid_set_costs_u8(g.get(), ones.data(), 5), CORVATH_OK);
  EXPECT_EQ(edits(g.get()), before);
  EXPECT_EQ(has_costs(g.get()), 0);
}

// Every refused call: its status, and the grid exactly as before.
TEST(CostLayer, BadInputIsRefusedAndChangesNothing) {
  auto g = new_grid(4, 3);
  // One cost other than 1 makes the layer exist, so a refused call that dropped or reset it would
  // show against the snapshot.
  ASSERT_EQ(corvath_grid_set_cost(g.get(), 2, 1, 3.5f), CORVATH_OK);
  const std::vector<float> before = all_costs(g.get(), 4, 3);
  const uint64_t count = edits(g.get());
  std::vector<float> good(12, 2.0f);
  std::vector<float> one_bad(12, 2.0f);
  // The bad value sits in the last cell, (3, 2). Code that stored costs while still checking them
  // would have changed the earlier cells before refusing.
  one_bad[11] = 0.5f;
  std::vector<uint8_t> bytes(12, 7);
  std::vector<uint8_t> zero_byte(12, 7);
  // Index 5 is cell (1, 1) at width 4. For bytes, 0 is the one value below the minimum cost of 1.
  zero_byte[5] = 0;
  struct Case {
    const char* what;
    corvath_status expected;
    std::function<corvath_status()> call;
  };
  corvath_grid* h = g.get();
  // Null pointers give CORVATH_BAD_ARGUMENT; bad values, cells, sizes and strides give
  // CORVATH_OUT_OF_RANGE. Rectangles are x, y, width, height: the too wide one ends at 1 + 4 = 5
  // on a grid 4 wide, and the huge one makes x + width overflow 32 bits, so a bounds check must
  // not rely on that sum in int32_t.
  const Case cases[] = {
      {"NaN", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, kNaN); }},
      {"infinity", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, kInf); }},
      {"minus infinity", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, -kInf); }},
      {"below 1", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, 0.999f); }},
      {"zero", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, 0.0f); }},
      {"negative", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 0, -2.0f); }},
      {"cell left", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, -1, 0, 2.0f); }},
      {"cell below", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_cost(h, 0, 3, 2.0f); }},
      {"null grid", CORVATH_BAD_ARGUMENT, [&] { return corvath_grid_set_cost(nullptr, 0, 0, 2.0f); }},
      {"rect too wide", CORVATH_OUT_OF_RANGE,
       [&] { return corvath_grid_fill_cost_rect(h, 1, 0, 4, 1, 2.0f); }},
      {"rect negative", CORVATH_OUT_OF_RANGE,
       [&] { return corvath_grid_fill_cost_rect(h, 0, 0, -1, 1, 2.0f); }},
      {"rect NaN", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_fill_cost_rect(h, 0, 0, 4, 3, kNaN); }},
      {"rect huge", CORVATH_OUT_OF_RANGE,
       [&] { return corvath_grid_fill_cost_rect(h, 2, 0, 2147483647, 1, 2.0f); }},
      {"buffer stride", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_costs(h, good.data(), 3); }},
      {"buffer null", CORVATH_BAD_ARGUMENT, [&] { return corvath_grid_set_costs(h, nullptr, 4); }},
      {"buffer one cell bad", CORVATH_OUT_OF_RANGE,
       [&] { return corvath_grid_set_costs(h, one_bad.data(), 4); }},
      {"bytes stride", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_costs_u8(h, bytes.data(), 2); }},
      {"bytes zero", CORVATH_OUT_OF_RANGE, [&] { return corvath_grid_set_costs_u8(h, zero_byte.data(), 4); }},
      {"bytes null", CORVATH_BAD_ARGUMENT, [&] { return corvath_grid_set_costs_u8(h, nullptr, 4); }},
  };
  // The snapshot is not renewed between cases, so if one call does change the grid, the cases
  // after it fail too; the first one named is the culprit.
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(all_costs(h, 4, 3), before) << c.what;
    EXPECT_EQ(edits(h), count) << c.what;
  }
  // Reads follow the same split: x = 4 is one past the last column, and stride 3 is shorter than a
  // row of 4.
  float cost = 0;
  EXPECT_EQ(corvath_grid_get_cost(h, 4, 0, &cost), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_grid_get_cost(h, 0, 0, nullptr), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_grid_get_costs(h, good.data(), 3), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_grid_get_costs(nullptr, good.data(), 4), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_grid_has_costs(h, nullptr), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_grid_clear_costs(nullptr), CORVATH_BAD_ARGUMENT);
  double path_cost = 0;
  EXPECT_EQ(corvath_path_cost(nullptr, &path_cost), CORVATH_BAD_ARGUMENT);
}

TEST(CostLayer, EditsReadBackAndCountOncePerChangingCall) {
  auto g = new_grid(6, 4);
  corvath_grid* h = g.get();
  // The tally of expected edits. Below, ++count inside a check stands for a call that changed
  // something, and plain count for one that did not.
  uint64_t count = edits(h);
  ASSERT_EQ(corvath_grid_set_cost(h, 5, 3, 2.5f), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  EXPECT_EQ(has_costs(h), 1);
  ASSERT_EQ(corvath_grid_set_cost(h, 5, 3, 2.5f), CORVATH_OK);  // unchanged: not counted
  EXPECT_EQ(edits(h), count);
  // Covers x 1 to 3 and y 1 to 2: six cells change, yet the call counts as one edit.
  ASSERT_EQ(corvath_grid_fill_cost_rect(h, 1, 1, 3, 2, 4.0f), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  std::vector<float> expected(24, 1.0f);
  expected[3 * 6 + 5] = 2.5f;
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) expected[static_cast<size_t>(y) * 6 + x] = 4.0f;
  EXPECT_EQ(all_costs(h, 6, 4), expected);

  // A float buffer with a stride wider than the grid.
  std::vector<float> wide(4 * 9, 99.0f);
  // The three spare columns keep 99. If the stride were ignored, cell (0, 1) would be read from
  // wide[6] = 99 instead of wide[9] = 1.25. Steps of 0.25 are exact in float, so equality is a
  // fair check.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      wide[static_cast<size_t>(y) * 9 + x] = 1.0f + static_cast<float>(x + y) * 0.25f;
  ASSERT_EQ(corvath_grid_set_costs(h, wide.data(), 9), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  // The same buffer again changes no cell, so the call succeeds without counting.
  ASSERT_EQ(corvath_grid_set_costs(h, wide.data(), 9), CORVATH_OK);
  EXPECT_EQ(edits(h), count);
  // Stride 7 differs from the 9 used for writing, which shows that the layout of the caller's
  // buffer is not kept with the grid.
  std::vector<float> back(4 * 7, -1.0f);
  ASSERT_EQ(corvath_grid_get_costs(h, back.data(), 7), CORVATH_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(back[static_cast<size_t>(y) * 7 + x], wide[static_cast<size_t>(y) * 9 + x]);
  EXPECT_EQ(back[6], -1.0f);  // beyond the width: not written

  // Bytes, 1 to 255.
  std::vector<uint8_t> bytes(24);
  // Runs from 1 to 1 + 23 x 11 = 254, so no value wraps to the refused 0.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(1 + i * 11);
  ASSERT_EQ(corvath_grid_set_costs_u8(h, bytes.data(), 6), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  const std::vector<float> read = all_costs(h, 6, 4);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(read[i], static_cast<float>(bytes[i]));

  // Walls keep their cost and stay walls; the cost is read back.
  ASSERT_EQ(corvath_grid_set_wall(h, 2, 2, 1), CORVATH_OK);
  // The wall edit counts as well; the check after the next call covers both.
  ++count;
  ASSERT_EQ(corvath_grid_set_cost(h, 2, 2, 9.0f), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  int32_t wall = 0;
  ASSERT_EQ(corvath_grid_is_wall(h, 2, 2, &wall), CORVATH_OK);
  EXPECT_EQ(wall, 1);
  float c = 0;
  ASSERT_EQ(corvath_grid_get_cost(h, 2, 2, &c), CORVATH_OK);
  EXPECT_EQ(c, 9.0f);

  // Dropping the layer: all 1, counted once.
  ASSERT_EQ(corvath_grid_clear_costs(h), CORVATH_OK);
  EXPECT_EQ(edits(h), ++count);
  EXPECT_EQ(has_costs(h), 0);
  EXPECT_EQ(all_costs(h, 6, 4), std::vector<float>(24, 1.0f));
  // With no layer left to drop, clearing still succeeds but is not counted.
  ASSERT_EQ(corvath_grid_clear_costs(h), CORVATH_OK);
  EXPECT_EQ(edits(h), count);
}

// has_costs answers 0 again once the last cell that differed from 1 is back at 1, whether one cell
// or a rectangle was restored, without a call to clear_costs.
TEST(CostLayer, CostsBackToOneAnswerAsWithoutLayer) {
  auto g = new_grid(8, 8);
  ASSERT_EQ(corvath_grid_set_cost(g.get(), 3, 3, 5.0f), CORVATH_OK);
  EXPECT_EQ(has_costs(g.get()), 1);
  ASSERT_EQ(corvath_grid_set_cost(g.get(), 3, 3, 1.0f), CORVATH_OK);
  EXPECT_EQ(has_costs(g.get()), 0);
  ASSERT_EQ(corvath_grid_fill_cost_rect(g.get(), 0, 0, 8, 8, 3.0f), CORVATH_OK);
  EXPECT_EQ(has_costs(g.get()), 1);
  ASSERT_EQ(corvath_grid_fill_cost_rect(g.get(), 0, 0, 8, 8, 1.0f), CORVATH_OK);
  EXPECT_EQ(has_costs(g.get()), 0);
}

TEST(CostLayer, CopyTakesTheCosts) {
  auto g = new_grid(7, 5);
  // Covers x 2 to 4 and y 1 to 3, so (0, 0) stays at 1 and the later edit there tells the two
  // grids apart.
  ASSERT_EQ(corvath_grid_fill_cost_rect(g.get(), 2, 1, 3, 3, 6.5f), CORVATH_OK);
  corvath_grid* copy = nullptr;
  ASSERT_EQ(corvath_grid_copy(g.get(), &copy), CORVATH_OK);
  costtest::GridPtr owned(copy);
  EXPECT_EQ(all_costs(copy, 7, 5), all_costs(g.get(), 7, 5));
  EXPECT_EQ(has_costs(copy), 1);
  // The copy is its own: editing it leaves the first alone.
  ASSERT_EQ(corvath_grid_set_cost(copy, 0, 0, 2.0f), CORVATH_OK);
  float c = 0;
  ASSERT_EQ(corvath_grid_get_cost(g.get(), 0, 0, &c), CORVATH_OK);
  EXPECT_EQ(c, 1.0f);
}

TEST(CostLayer, CppHeader) {
  auto made = corvath::Grid::create(5, 4);
  ASSERT_TRUE(made);
  corvath::Grid g = std::move(made).value();
  EXPECT_FALSE(g.has_costs());
  EXPECT_EQ(g.set_cost(1, 1, 3.0f), corvath::Status::ok);
  // The fallback 0 is not a valid cost, so a failed read cannot pass for a right answer.
  EXPECT_EQ(g.cost(1, 1).value_or(0), 3.0f);
  EXPECT_EQ(g.cost(9, 1).status(), corvath::Status::out_of_range);
  EXPECT_EQ(g.set_cost(1, 1, kNaN), corvath::Status::out_of_range);
  EXPECT_EQ(g.fill_cost_rect(0, 2, 5, 2, 2.0f), corvath::Status::ok);
  std::vector<float> floats(20, 4.0f);
  // This call takes no stride: 19 values cannot fill 5 x 4 = 20 cells, so the span is refused.
  EXPECT_EQ(g.set_costs(std::span<const float>(floats.data(), 19)), corvath::Status::out_of_range);
  EXPECT_EQ(g.set_costs(std::span<const float>(floats)), corvath::Status::ok);
  const std::vector<float> back = g.costs().value_or({});
  EXPECT_EQ(back, floats);
  std::vector<uint8_t> bytes(20, 2);
  // The element type of the span picks the byte overload.
  EXPECT_EQ(g.set_costs(std::span<const uint8_t>(bytes)), corvath::Status::ok);
  EXPECT_EQ(g.cost(4, 3).value_or(0), 2.0f);
  EXPECT_TRUE(g.has_costs());
  EXPECT_EQ(g.clear_costs(), corvath::Status::ok);
  EXPECT_FALSE(g.has_costs());

  auto made_search = corvath::Search::create();
  ASSERT_TRUE(made_search);
  corvath::Search s = std::move(made_search).value();
  // Every cell now costs 2. Under the enter rule each step pays for the cell it goes into, so the
  // four straight steps to (4, 0) cost 4 x 2 = 8 and the start is not charged, while the length
  // stays 4.
  ASSERT_EQ(g.fill_cost_rect(0, 0, 5, 4, 2.0f), corvath::Status::ok);
  corvath::Query q;
  q.start = {0, 0};
  q.goal = {4, 0};
  q.method = corvath::Method::shortest;
  q.rule = corvath::MoveRule::four_way;
  q.cost_rule = corvath::CostRule::enter;
  ASSERT_EQ(s.find_path(g, q), corvath::Status::ok);
  EXPECT_DOUBLE_EQ(s.cost(), 8.0);
  EXPECT_DOUBLE_EQ(s.length(), 4.0);
  // A default-made Grid refuses edits with bad_argument, but has_costs returns a plain bool and so
  // answers false.
  corvath::Grid empty;
  EXPECT_EQ(empty.set_cost(0, 0, 2.0f), corvath::Status::bad_argument);
  EXPECT_FALSE(empty.has_costs());
}

}  // namespace
