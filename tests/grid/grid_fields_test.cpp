// Distance fields, flow fields and reach against a plain multi-source
// Dijkstra, on seeded grids of several shapes, under every move rule, with
// wall edits between the calls; and the calls' bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/grid/field_reference.h"
#include "tests/grid/grid_test_support.h"

namespace {

using fieldtest::kInf;
using gridtest::Cells;

struct Shape {
  int32_t width, height;
  double density;
};

// Includes a single cell and grids one cell wide or one cell high, where a cell has no neighbour
// on two or more sides.
const Shape kShapes[] = {{1, 1, 0.0},    {1, 40, 0.1},   {57, 1, 0.1},  {9, 9, 0.3},
                         {37, 23, 0.35}, {64, 64, 0.25}, {100, 7, 0.2}, {33, 70, 0.45}};

// Sources are drawn from all cells, so they may be walls or repeat each other, and the field has
// to match the reference then too. Each pair is in braces, which fixes that x is drawn before y
// and keeps a seed repeatable.
std::vector<corvath_point> random_sources(const Cells& c, std::mt19937& rng, int32_t count) {
  std::vector<corvath_point> s;
  for (int32_t i = 0; i < count; ++i)
    s.push_back({testsupport::pick(rng, 0, c.width - 1), testsupport::pick(rng, 0, c.height - 1)});
  return s;
}

// The query keeps a pointer into the vector passed in, so that vector must outlive it; a temporary
// would leave it dangling.
corvath_field_query field_query(const std::vector<corvath_point>& sources, corvath_move_rule rule,
                                double budget = kInf) {
  corvath_field_query q = corvath_field_query_init();
  q.sources = sources.data();
  q.source_count = sources.size();
  q.rule = rule;
  q.budget = budget;
  return q;
}

// Every cell of the float output and of the double field, and the flow
// field followed from every reached cell.
void check_field(corvath_search* s, const Cells& c, corvath_move_rule rule,
                 const std::vector<corvath_point>& sources, const std::vector<float>& out, size_t stride) {
  const std::vector<double> want = fieldtest::dijkstra(c, rule, sources);
  // The filler 99 is there so that a cell the call failed to write does not match
  // corvath_flow_step below.
  std::vector<uint8_t> flow(stride * c.height, 99);
  ASSERT_EQ(corvath_flow_field(s, flow.data(), stride), CORVATH_OK);
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) {
      const double w = want[c.index(x, y)];
      double got = 0;
      ASSERT_EQ(corvath_field_cost(s, x, y, &got), CORVATH_OK);
      ASSERT_TRUE(fieldtest::close(got, w, 1e-9))
          << "cell (" << x << ", " << y << "): " << got << " want " << w;
      // The tolerance is wider than for the double above, because a float holds only about seven
      // digits.
      ASSERT_TRUE(fieldtest::close(out[y * stride + x], w, 1e-6)) << "float at (" << x << ", " << y << ")";
      // Follow the flow: legal steps, summing to the field's cost, ending
      // at a source.
      int32_t step = -1;
      ASSERT_EQ(corvath_flow_step(s, x, y, &step), CORVATH_OK);
      // The flow can be read as a whole field or cell by cell, and both have to agree. The walk
      // below then uses the array.
      ASSERT_EQ(step, flow[y * stride + x]);
      // Walls and cells no source can reach have no direction to follow, so there is nothing to
      // walk.
      if (std::isinf(w)) {
        ASSERT_EQ(step, CORVATH_FLOW_NONE);
        continue;
      }
      corvath_point p{x, y};
      double walked = 0;
      for (int32_t guard = 0; step != CORVATH_FLOW_NONE; ++guard) {
        // A cheapest way never visits a cell twice, so it has fewer steps than the grid has cells.
        // A 9 x 9 grid allows 81 rounds before the walk counts as a loop.
        ASSERT_LT(guard, c.width * c.height) << "the flow from (" << x << ", " << y << ") loops";
        int32_t dx = 0, dy = 0;
        ASSERT_EQ(corvath_flow_offset(step, &dx, &dy), CORVATH_OK);
        // Checked against the test's own copy of the walls and not the grid's, before the step is
        // taken.
        ASSERT_TRUE(fieldtest::legal_step(c, rule, p.x, p.y, dx, dy)) << "illegal flow step at " << p;
        walked += fieldtest::step_cost(dx, dy);
        p = {p.x + dx, p.y + dy};
        step = flow[p.y * stride + p.x];
      }
      // An exact comparison works, since a source costs exactly 0 and every step adds to the cost.
      ASSERT_EQ(want[c.index(p.x, p.y)], 0) << "the flow from (" << x << ", " << y << ") ends off a source";
      // The walk must also cost what the field says, as legal steps that end at a source could
      // still be a detour.
      ASSERT_TRUE(fieldtest::close(walked, w, 1e-9))
          << "flow from (" << x << ", " << y << ") costs " << walked;
    }
}

// One search memory serves all shapes, rules and rounds, so data left from an earlier field would
// show up as a wrong cell in a later one.
TEST(DistanceFields, EveryCellMatchesDijkstraUnderEveryRuleWithEditsBetween) {
  std::mt19937 rng(testsupport::test_seed(2901));
  auto search = gridtest::new_search();
  for (const Shape& shape : kShapes) {
    Cells c = gridtest::random_cells(shape.width, shape.height, shape.density, rng);
    auto grid = gridtest::grid_of(c);
    for (int32_t round = 0; round < 3; ++round) {
      for (const corvath_move_rule rule : fieldtest::kRules) {
        SCOPED_TRACE(::testing::Message() << shape.width << " x " << shape.height << " rule " << rule
                                          << " round " << round << " seed " << testsupport::test_seed(2901));
        // One, three and five sources in the three rounds.
        const std::vector<corvath_point> sources = random_sources(c, rng, 1 + round * 2);
        // Rows are three entries longer than the grid is wide, which tells stride from width. On a
        // 9-wide grid cell (2, 1) belongs at 12 + 2 = 14, not at 11.
        const size_t stride = static_cast<size_t>(c.width) + 3;
        // No cost is negative, so an entry left at -1 fails the comparison.
        std::vector<float> out(stride * c.height, -1.0f);
        const corvath_field_query q = field_query(sources, rule);
        ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &q, out.data(), stride), CORVATH_OK);
        check_field(search.get(), c, rule, sources, out, stride);
      }
      // Edits between the calls: walls added and taken away one by one.
      for (int32_t i = 0; i < c.width * c.height / 8 + 1; ++i) {
        const int32_t x = testsupport::pick(rng, 0, c.width - 1), y = testsupport::pick(rng, 0, c.height - 1);
        // The test's copy is changed first and the grid is then set from it, so the two stay equal
        // for the next round's reference.
        c.set(x, y, !c.wall(x, y));
        ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, c.wall(x, y)), CORVATH_OK);
      }
    }
  }
}

// With a budget: exactly the cells within it are settled, by whole units of cost,
// with their exact costs; every other cell is infinite; the flow of each
// settled cell stays within the reach.
TEST(DistanceFields, BudgetSettlesExactlyTheCellsWithinIt) {
  std::mt19937 rng(testsupport::test_seed(2902));
  auto search = gridtest::new_search();
  const Cells c = gridtest::room_cells(80, 60, 8, 0.7, 0.05, rng);
  auto grid = gridtest::grid_of(c);
  for (const corvath_move_rule rule : fieldtest::kRules)
    for (const double budget : {0.0, 1.0, 1.4142135623730951, 5.5, 12.0, 40.0}) {
      SCOPED_TRACE(::testing::Message() << "rule " << rule << " budget " << budget);
      // Free cells are drawn here, so even budget 0 has something to settle.
      const std::vector<corvath_point> sources = {gridtest::random_free(c, rng),
                                                  gridtest::random_free(c, rng)};
      const std::vector<double> want = fieldtest::dijkstra(c, rule, sources);
      const corvath_field_query q = field_query(sources, rule, budget);
      std::vector<float> out(c.walls.size());
      ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &q, out.data(), c.width), CORVATH_OK);
      const corvath_point* reached = nullptr;
      size_t count = 0;
      ASSERT_EQ(corvath_field_reached(search.get(), &reached, &count), CORVATH_OK);
      size_t within = 0;
      // The bound itself is included: budget 0 takes in the sources, and 1.4142135623730951, the
      // double nearest to sqrt(2), should just take in a cell one diagonal step away.
      for (const double w : want) within += w <= budget ? 1 : 0;
      ASSERT_EQ(count, within);
      double last = 0;
      for (size_t i = 0; i < count; ++i) {
        const double w = want[c.index(reached[i].x, reached[i].y)];
        ASSERT_LE(w, budget);
        // Within one unit the order is free: 3.0 may follow 3.41, but 2.9 may not follow 3.0.
        ASSERT_GE(std::floor(w), last) << "reached out of order";
        last = std::floor(w);
      }
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          // The reference knows no budget, so its costs beyond it are turned into infinity here.
          const double w = want[c.index(x, y)] <= budget ? want[c.index(x, y)] : kInf;
          double got = 0;
          ASSERT_EQ(corvath_field_cost(search.get(), x, y, &got), CORVATH_OK);
          ASSERT_TRUE(fieldtest::close(got, w, 1e-9)) << "(" << x << ", " << y << ")";
          ASSERT_TRUE(fieldtest::close(out[c.index(x, y)], w, 1e-6));
        }
    }
}

TEST(FlowFields, FlowPathWalksTheFieldToASource) {
  std::mt19937 rng(testsupport::test_seed(2903));
  auto search = gridtest::new_search();
  const Cells c = gridtest::random_cells(50, 40, 0.3, rng);
  auto grid = gridtest::grid_of(c);
  for (const corvath_move_rule rule : fieldtest::kRules) {
    // With a single source the end of each path is known and can be checked by position.
    const std::vector<corvath_point> sources = {gridtest::random_free(c, rng)};
    const std::vector<double> want = fieldtest::dijkstra(c, rule, sources);
    const corvath_field_query q = field_query(sources, rule);
    // No output array is given, so only the field kept in the search memory is filled, and that is
    // what the flow paths read.
    ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &q, nullptr, 0), CORVATH_OK);
    for (int32_t i = 0; i < 60; ++i) {
      const corvath_point from = gridtest::random_free(c, rng);
      const double w = want[c.index(from.x, from.y)];
      const corvath_status st = corvath_flow_path(search.get(), from.x, from.y, CORVATH_QUERY_CELLS);
      if (std::isinf(w)) {
        EXPECT_EQ(st, CORVATH_NO_PATH);
        // The search may still have held the path of an earlier round, so a failed one has to
        // clear it.
        EXPECT_TRUE(gridtest::path_points(search.get()).empty());
        continue;
      }
      ASSERT_EQ(st, CORVATH_OK);
      const std::vector<corvath_point> points = gridtest::path_points(search.get());
      const std::vector<corvath_point> cells = gridtest::path_cells(search.get());
      ASSERT_FALSE(points.empty());
      EXPECT_EQ(points.front(), from);
      EXPECT_EQ(points.back(), sources[0]);
      EXPECT_EQ(cells.front(), from);
      EXPECT_EQ(cells.back(), sources[0]);
      // The corner points and the full list of cells describe the same way, so both must add up to
      // the reference cost.
      EXPECT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, points), w, 1e-9));
      EXPECT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, cells), w, 1e-9));
      double length = 0;
      ASSERT_EQ(corvath_path_length(search.get(), &length), CORVATH_OK);
      EXPECT_TRUE(fieldtest::close(length, w, 1e-9));
    }
    // A path query leaves the field as it was.
    gridtest::find(search.get(), grid.get(), CORVATH_METHOD_SHORTEST, sources[0], sources[0]);
    double cost = 0;
    EXPECT_EQ(corvath_field_cost(search.get(), sources[0].x, sources[0].y, &cost), CORVATH_OK);
    EXPECT_EQ(cost, 0);
  }
}

// Each faulty query differs from a good one in a single thing, so the status it gets can be put
// down to that. The grid is 10 wide and 8 high, which makes 80 outputs.
TEST(DistanceFields, BadInputGivesAStatusAndNoField) {
  auto grid = gridtest::new_grid(10, 8);
  auto search = gridtest::new_search();
  const std::vector<corvath_point> one = {{2, 3}};
  const std::vector<corvath_point> outside = {{2, 3}, {10, 0}};
  std::vector<float> out(80);
  struct Case {
    const char* what;
    corvath_field_query query;
    size_t stride;
    corvath_status want;
  };
  corvath_field_query small = field_query(one, CORVATH_RULE_PASS_CORNER);
  // One byte less than the full struct.
  small.struct_size = sizeof(corvath_field_query) - 1;
  corvath_field_query no_sources = field_query(one, CORVATH_RULE_PASS_CORNER);
  no_sources.source_count = 0;
  corvath_field_query null_sources = field_query(one, CORVATH_RULE_PASS_CORNER);
  null_sources.sources = nullptr;
  corvath_field_query bad_rule = field_query(one, CORVATH_RULE_PASS_CORNER);
  const int32_t seven = 7;
  // The bytes are copied in because a cast to an enum is undefined for a value outside its range.
  std::memcpy(&bad_rule.rule, &seven, sizeof seven);
  corvath_field_query bad_cost_rule = field_query(one, CORVATH_RULE_PASS_CORNER);
  std::memcpy(&bad_cost_rule.cost_rule, &seven, sizeof seven);
  // The last two rows sit just past the limit: x = 10 is the first column outside, and a stride of
  // 9 is one short of the width.
  const Case cases[] = {
      {"short struct", small, 10, CORVATH_BAD_ARGUMENT},
      {"no sources", no_sources, 10, CORVATH_BAD_ARGUMENT},
      {"null sources", null_sources, 10, CORVATH_BAD_ARGUMENT},
      {"unknown rule", bad_rule, 10, CORVATH_BAD_ARGUMENT},
      {"unknown cost rule", bad_cost_rule, 10, CORVATH_BAD_ARGUMENT},
      {"negative budget", field_query(one, CORVATH_RULE_PASS_CORNER, -1), 10, CORVATH_BAD_ARGUMENT},
      {"NaN budget", field_query(one, CORVATH_RULE_PASS_CORNER, std::nan("")), 10, CORVATH_BAD_ARGUMENT},
      {"source outside", field_query(outside, CORVATH_RULE_PASS_CORNER), 10, CORVATH_OUT_OF_RANGE},
      {"short stride", field_query(one, CORVATH_RULE_PASS_CORNER), 9, CORVATH_OUT_OF_RANGE},
  };
  const corvath_field_query good = field_query(one, CORVATH_RULE_PASS_CORNER);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A good field is made before each bad call, so the checks below show that the bad call drops
    // it and does not merely fail to make one.
    ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &good, nullptr, 0), CORVATH_OK);
    std::fill(out.begin(), out.end(), -1.0f);
    EXPECT_EQ(corvath_distance_field(search.get(), grid.get(), &k.query, out.data(), k.stride), k.want);
    // The output must be left untouched, not even partly filled.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == -1.0f; })) << "output written";
    double cost = 0;
    int32_t step = 0;
    uint8_t flow[80];
    const corvath_point* cells = nullptr;
    size_t count = 0;
    // Cell (2, 3) is the good field's own source, so only the missing field can explain the
    // refusal here and in the calls below.
    EXPECT_EQ(corvath_field_cost(search.get(), 2, 3, &cost), CORVATH_BAD_ARGUMENT) << "a field is left";
    EXPECT_EQ(corvath_flow_step(search.get(), 2, 3, &step), CORVATH_BAD_ARGUMENT);
    EXPECT_EQ(corvath_flow_field(search.get(), flow, 10), CORVATH_BAD_ARGUMENT);
    EXPECT_EQ(corvath_flow_path(search.get(), 2, 3, 0), CORVATH_BAD_ARGUMENT);
    EXPECT_EQ(corvath_field_reached(search.get(), &cells, &count), CORVATH_BAD_ARGUMENT);
  }
  EXPECT_EQ(corvath_distance_field(nullptr, grid.get(), &good, nullptr, 0), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_distance_field(search.get(), nullptr, &good, nullptr, 0), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_distance_field(search.get(), grid.get(), nullptr, nullptr, 0), CORVATH_BAD_ARGUMENT);
  // With a field: cells outside, bad flags, bad directions.
  ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &good, nullptr, 0), CORVATH_OK);
  double cost = 0;
  int32_t step = 0, dx = 0, dy = 0;
  uint8_t flow[80];
  // The coordinates are the first ones outside on each side: x = 10 and y = 8 past the ends, and
  // -1 before the start.
  EXPECT_EQ(corvath_field_cost(search.get(), 10, 0, &cost), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_field_cost(search.get(), 0, -1, &cost), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_flow_step(search.get(), -1, 0, &step), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_flow_path(search.get(), 0, 8, 0), CORVATH_OUT_OF_RANGE);
  // The cell is inside and a field exists, so it is the flag that is refused.
  EXPECT_EQ(corvath_flow_path(search.get(), 0, 0, CORVATH_QUERY_TRACE), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_flow_field(search.get(), flow, 9), CORVATH_OUT_OF_RANGE);
  EXPECT_EQ(corvath_flow_offset(9, &dx, &dy), CORVATH_BAD_ARGUMENT);
  EXPECT_EQ(corvath_flow_offset(-1, &dx, &dy), CORVATH_BAD_ARGUMENT);
  // CORVATH_FLOW_NONE is a valid code that means standing still, unlike 9 and -1 above.
  EXPECT_EQ(corvath_flow_offset(CORVATH_FLOW_NONE, &dx, &dy), CORVATH_OK);
  // The bitwise or is 0 only when both offsets are 0.
  EXPECT_EQ(dx | dy, 0);
  // Sources that are all walls: a field of infinity.
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 2, 3, 1), CORVATH_OK);
  ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &good, out.data(), 10), CORVATH_OK);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isinf(v); }));
  // There is a field this time, so the answer is that no path exists and not a bad argument.
  EXPECT_EQ(corvath_flow_path(search.get(), 0, 0, 0), CORVATH_NO_PATH);
}

// On a grid with a cost layer, under both cost rules and every move rule:
// every cell against the reference, and the flow walked at the grid's costs.
TEST(DistanceFields, HonourTheCostLayer) {
  std::mt19937 rng(testsupport::test_seed(2905));
  auto search = gridtest::new_search();
  Cells c = gridtest::random_cells(45, 33, 0.25, rng);
  auto grid = gridtest::grid_of(c);
  fieldtest::Costs costs;
  // The costs are 1 to 7 in steps of 0.75. Floats hold these exactly, so the grid and the
  // reference work from the same numbers.
  for (size_t i = 0; i < c.walls.size(); ++i)
    costs.values.push_back(1.0f + static_cast<float>(rng() % 9) * 0.75f);
  ASSERT_EQ(corvath_grid_set_costs(grid.get(), costs.values.data(), c.width), CORVATH_OK);
  for (const corvath_cost_rule cost_rule : {CORVATH_COST_MEAN, CORVATH_COST_ENTER})
    for (const corvath_move_rule rule : fieldtest::kRules)
      for (const double budget : {kInf, 9.0}) {
        SCOPED_TRACE(::testing::Message()
                     << "cost rule " << cost_rule << " rule " << rule << " budget " << budget);
        // The rule has to be set in two places, here for the reference and in q for the library.
        // If they differed, the two would price steps differently.
        costs.rule = cost_rule;
        const std::vector<corvath_point> sources = random_sources(c, rng, 2);
        corvath_field_query q = field_query(sources, rule, budget);
        q.cost_rule = cost_rule;
        std::vector<float> out(c.walls.size());
        ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &q, out.data(), c.width), CORVATH_OK);
        // Worked out anew each time, as the sources, the rules and one cell's cost change from
        // round to round.
        const std::vector<double> want = fieldtest::dijkstra(c, rule, sources, costs);
        std::vector<uint8_t> flow(c.walls.size());
        ASSERT_EQ(corvath_flow_field(search.get(), flow.data(), c.width), CORVATH_OK);
        for (int32_t y = 0; y < c.height; ++y)
          for (int32_t x = 0; x < c.width; ++x) {
            const double w = want[c.index(x, y)] <= budget ? want[c.index(x, y)] : kInf;
            double got = 0;
            ASSERT_EQ(corvath_field_cost(search.get(), x, y, &got), CORVATH_OK);
            ASSERT_TRUE(fieldtest::close(got, w, 1e-9))
                << "(" << x << ", " << y << "): " << got << " want " << w;
            // Walls, unreached cells and cells beyond the budget have no path to walk.
            if (std::isinf(w)) continue;
            ASSERT_EQ(corvath_flow_path(search.get(), x, y, CORVATH_QUERY_CELLS), CORVATH_OK);
            const std::vector<corvath_point> cells = gridtest::path_cells(search.get());
            // The path is priced from the test's own costs, and the cost the library reports for
            // it is checked separately below.
            ASSERT_TRUE(fieldtest::close(fieldtest::walked_cost(c, rule, cells, costs), w, 1e-9));
            double cost = 0;
            ASSERT_EQ(corvath_path_cost(search.get(), &cost), CORVATH_OK);
            ASSERT_TRUE(fieldtest::close(cost, w, 1e-9));
          }
        // A cost edit between the calls.
        const corvath_point e = gridtest::random_free(c, rng);
        // 6.5 is not among the generated costs, as 1 + 0.75 * k never equals it, so the first edit
        // of a cell changes its cost. The reference and the grid both get it.
        costs.values[c.index(e.x, e.y)] = 6.5f;
        ASSERT_EQ(corvath_grid_set_cost(grid.get(), e.x, e.y, 6.5f), CORVATH_OK);
      }
}

// One search memory moving between grids of other sizes.
TEST(DistanceFields, OneSearchMemoryAcrossGridsOfOtherSizes) {
  std::mt19937 rng(testsupport::test_seed(2904));
  auto search = gridtest::new_search();
  // The cell counts go 2100, 450, 2100, 9. The third grid has the size of the first but other
  // walls, so results must not be carried over on the strength of equal size.
  for (const Shape& shape : {Shape{70, 30, 0.2}, Shape{5, 90, 0.2}, Shape{70, 30, 0.3}, Shape{3, 3, 0.0}}) {
    const Cells c = gridtest::random_cells(shape.width, shape.height, shape.density, rng);
    auto grid = gridtest::grid_of(c);
    const std::vector<corvath_point> sources = random_sources(c, rng, 2);
    std::vector<float> out(c.walls.size());
    const corvath_field_query q = field_query(sources, CORVATH_RULE_NO_CORNER_CUT);
    ASSERT_EQ(corvath_distance_field(search.get(), grid.get(), &q, out.data(), c.width), CORVATH_OK);
    // The stride equals the width here, without the spare entries of the first test.
    check_field(search.get(), c, CORVATH_RULE_NO_CORNER_CUT, sources, out, c.width);
  }
}

}  // namespace
