// The C++ header over the grid API, against the shared library: codes and
// names, owning handles and what an empty one answers, the buffer checks
// the spans make possible, and paths as views and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "grid/corvath_grid.hpp"
#include "test_support/grid_reference.h"

namespace {

using corvath::Grid;
using corvath::Method;
using corvath::Point;
using corvath::Query;
using corvath::Search;
using corvath::Status;

// Drives the C++ wrapper and checks its answers against fixed codes, small grids worked out by
// hand and, in one test, the C API running the same queries. make_grid and make_search supply the
// owning handles for most tests, and points become integer pairs so that gtest can compare whole
// paths. A search keeps the result of its latest call, so path, cells, trace and length are read
// before the next query. Refused calls are tested as closely as successful ones: they must give a
// code and leave nothing of an earlier path behind.
std::vector<std::pair<int32_t, int32_t>> pairs(std::span<const Point> points) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const Point& p : points) out.emplace_back(p.x, p.y);
  return out;
}

// EXPECT rather than ASSERT, since ASSERT returns without a value and so compiles only in void
// functions. The rvalue value() moves the owning handle out of the result.
Grid make_grid(int32_t width, int32_t height) {
  auto made = Grid::create(width, height);
  EXPECT_TRUE(made.ok()) << corvath::status_name(made.status());
  return std::move(made).value();
}

Search make_search() {
  auto made = Search::create();
  EXPECT_TRUE(made.ok());
  return std::move(made).value();
}

TEST(CppWrapper, StatusMirrorsEveryCodeAndItsName) {
  // Each row ties the enum value, the C code and the printed name together. The numeric match
  // matters because PathsAsViewsAndCopies compares wrapper and C results by casting both to
  // int32_t.
  const struct {
    Status status;
    corvath_status code;
    const char* name;
  } cases[] = {
      {Status::ok, CORVATH_OK, "ok"},
      {Status::no_path, CORVATH_NO_PATH, "no path"},
      {Status::partial_path, CORVATH_PARTIAL_PATH, "partial path"},
      {Status::bad_argument, CORVATH_BAD_ARGUMENT, "bad argument"},
      {Status::out_of_range, CORVATH_OUT_OF_RANGE, "out of range"},
      {Status::no_memory, CORVATH_NO_MEMORY, "no memory"},
      {Status::buffer_too_small, CORVATH_BUFFER_TOO_SMALL, "buffer too small"},
      {Status::bad_map, CORVATH_BAD_MAP, "bad map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(c.status), static_cast<int32_t>(c.code));
    EXPECT_STREQ(corvath::status_name(c.status), c.name);
  }
  // 77 matches none of the codes above, so this reaches the fallback name.
  EXPECT_STREQ(corvath::status_name(static_cast<Status>(77)), "unknown status");
  EXPECT_EQ(corvath::library_version(), corvath::header_version);
  EXPECT_TRUE(corvath::library_matches_header());
}

TEST(CppWrapper, CreateReportsTheCodeOfABadSize) {
  // Zero width, zero height, a negative side and one past the maximum. Only the first pair spells
  // out its type: the list's element type is deduced from it and the other braces convert to it.
  for (const auto& [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {CORVATH_GRID_MAX_SIDE + 1, 1}}) {
    const auto made = Grid::create(w, h);
    EXPECT_FALSE(made.ok()) << w << " x " << h;
    EXPECT_EQ(made.status(), Status::out_of_range) << w << " x " << h;
  }
  // The smallest grid is accepted, which puts the lower limit between 0 and 1.
  const auto one = Grid::create(1, 1);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->size().width, 1);
  EXPECT_EQ(one->size().height, 1);
}

// A moved-from or default handle holds null: every call gives a code or an
// empty answer instead of reaching the library with it.
TEST(CppWrapper, EmptyHandlesAnswerCodesNotCrashes) {
  Grid grid = make_grid(8, 8);
  Search search = make_search();
  // From here grid and search are the empty handles, while moved_grid and moved_search own the
  // live objects that are paired with them below.
  Grid moved_grid = std::move(grid);
  Search moved_search = std::move(search);
  ASSERT_TRUE(moved_grid);
  ASSERT_TRUE(moved_search);
  EXPECT_FALSE(grid);  // NOLINT(bugprone-use-after-move): what a moved-from handle answers
  EXPECT_FALSE(search);

  // 64 bytes are exactly an 8 x 8 grid, so the refusals below come from the empty handle and not
  // from a short buffer.
  std::vector<uint8_t> cells(64);
  EXPECT_EQ(grid.set_wall(1, 1), Status::bad_argument);
  EXPECT_EQ(grid.fill_rect(0, 0, 2, 2), Status::bad_argument);
  EXPECT_EQ(grid.set_cells(cells), Status::bad_argument);
  EXPECT_EQ(grid.get_cells(cells), Status::bad_argument);
  // The text is a well-formed 1 x 1 map, so bad_argument rather than bad_map shows that the handle
  // is what was refused.
  EXPECT_EQ(grid.set_map_text("type octile\nheight 1\nwidth 1\nmap\n.\n"), Status::bad_argument);
  EXPECT_EQ(grid.is_wall(0, 0).status(), Status::bad_argument);
  EXPECT_EQ(grid.cells().status(), Status::bad_argument);
  EXPECT_EQ(grid.copy().status(), Status::bad_argument);
  EXPECT_EQ(grid.same_region({0, 0}, {1, 1}).status(), Status::bad_argument);
  // size() and edit_count() return plain values with no room for a code, so an empty handle
  // answers zero.
  EXPECT_EQ(grid.size().width, 0);
  EXPECT_EQ(grid.edit_count(), 0u);

  // One empty handle is paired with one live handle, in both directions, so that the search's
  // check and the grid's check are each exercised alone.
  EXPECT_EQ(search.find_path(moved_grid, {0, 0}, {7, 7}), Status::bad_argument);
  EXPECT_EQ(moved_search.find_path(grid, {0, 0}, {7, 7}), Status::bad_argument);
  EXPECT_EQ(search.region_fill(moved_grid, {0, 0}).status(), Status::bad_argument);
  EXPECT_EQ(moved_search.region_fill(grid, {0, 0}, cells).status(), Status::bad_argument);
  EXPECT_TRUE(search.points().empty());
  EXPECT_TRUE(search.path().empty());
  EXPECT_TRUE(search.cells().empty());
  EXPECT_TRUE(search.trace().empty());
  EXPECT_EQ(search.length(), 0.0);
  EXPECT_EQ(search.expanded(), 0u);

  // A handle given back to C is freed there once, not twice.
  corvath_grid* raw = moved_grid.release();
  EXPECT_FALSE(moved_grid);
  corvath_grid_free(raw);
}

// The C calls take a bare pointer and trust its length; the spans let the
// header refuse a buffer too short for the grid before any cell is touched.
TEST(CppWrapper, ByteBuffersMustHoldTheWholeGrid) {
  Grid grid = make_grid(5, 3);
  // The last row needs no padding, so the least size is stride * (height - 1) + width: 5 * 2 + 5 =
  // 15 and 8 * 2 + 5 = 21. With stride 4 that sum would be 13, so 15 bytes are refused for the
  // stride alone.
  const struct {
    size_t size;
    size_t stride;
    Status expected;
  } cases[] = {
      {15, 0, Status::ok},            // stride 0: the width
      {15, 5, Status::ok},            // exactly the rows
      {14, 5, Status::out_of_range},  // last row one byte short
      {21, 8, Status::ok},            // two padded rows and a bare last row
      {20, 8, Status::out_of_range},  // one short of that
      {15, 4, Status::out_of_range},  // stride below the width
      {0, 0, Status::out_of_range},   // empty
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " stride " + std::to_string(c.stride));
    // All ones, so the first accepted case walls the whole grid. The region fill below then starts
    // on a wall, which still counts as ok.
    std::vector<uint8_t> cells(c.size, 1);
    // Taken before the call, so that a refused buffer can be shown to have caused no edit at all.
    const uint64_t edits = grid.edit_count();
    const Status set = grid.set_cells(cells, c.stride);
    EXPECT_EQ(set, c.expected);
    if (set != Status::ok) {
      EXPECT_EQ(grid.edit_count(), edits) << "a refused buffer changed the grid";
    }
    EXPECT_EQ(grid.get_cells(cells, c.stride), c.expected);
    std::vector<uint8_t> mask(c.size);
    Search search = make_search();
    EXPECT_EQ(search.region_fill(grid, {0, 0}, mask, c.stride).status(),
              c.size == 0 ? Status::ok : c.expected);  // an empty span means no mask
  }
}

TEST(CppWrapper, CellsRoundTripWithAStride) {
  Grid grid = make_grid(5, 3);
  const size_t stride = 7;
  // Two rows padded to 7 bytes and a bare last row of 5, 19 bytes in all, the shortest buffer this
  // stride allows.
  std::vector<uint8_t> in(stride * 2 + 5, 0);
  in[0 * stride + 2] = 1;
  in[1 * stride + 2] = 9;  // any nonzero byte is a wall
  in[2 * stride + 4] = 1;
  in[0 * stride + 6] = 1;  // padding: never read
  ASSERT_EQ(grid.set_cells(in, stride), Status::ok);
  // cells() returns tight rows without the padding, and walls come back as 1: the 9 written at (2,
  // 1) is the 1 at index 1 * 5 + 2 = 7. Had the stride been ignored, the padding byte at index 6
  // would have shown up as a wall at (1, 1).
  const auto cells = grid.cells();
  ASSERT_TRUE(cells.ok());
  const std::vector<uint8_t> expected = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(*cells, expected);
  EXPECT_TRUE(grid.is_wall(2, 1).value());
  EXPECT_FALSE(grid.is_wall(3, 1).value());
  EXPECT_EQ(grid.is_wall(5, 0).status(), Status::out_of_range);

  auto copy = grid.copy();
  ASSERT_TRUE(copy.ok());
  // The source is changed after the copy was made, so shared storage would show in the copy's cell
  // (0, 0) and in its full list of cells.
  ASSERT_EQ(grid.set_wall(0, 0), Status::ok);
  EXPECT_FALSE(copy->is_wall(0, 0).value()) << "a copy shares no walls with its source";
  EXPECT_EQ(copy->cells().value(), expected);
}

TEST(CppWrapper, MapTextLoadsOrSaysWhereItIsWrong) {
  std::string error;
  const auto good = Grid::load_map_text("type octile\nheight 2\nwidth 3\nmap\n.@.\n...\n", &error);
  ASSERT_TRUE(good.ok()) << error;
  EXPECT_EQ(good->size().width, 3);
  EXPECT_EQ(good->size().height, 2);
  EXPECT_TRUE(good->is_wall(1, 0).value());

  const auto bad = Grid::load_map_text("type octile\nheight 2\nwidth 3\nmap\n.@.\n..\n", &error);
  EXPECT_EQ(bad.status(), Status::bad_map);
  EXPECT_NE(error.find("line 6"), std::string::npos) << error;

  Grid grid = make_grid(3, 2);
  // set_map_text loads into an existing grid and the sizes must agree. This map is well formed but
  // has height 1 against 2, hence out_of_range and not bad_map.
  EXPECT_EQ(grid.set_map_text("type octile\nheight 1\nwidth 3\nmap\n...\n"), Status::out_of_range);
  EXPECT_EQ(grid.set_map_text("type octile\nheight 2\nwidth 3\nmap\n@@@\n...\n"), Status::ok);
  EXPECT_TRUE(grid.is_wall(2, 0).value());
}

// The wrapper's points are the C API's, a copy outlives the next query, and
// the query's options reach the library.
TEST(CppWrapper, PathsAsViewsAndCopies) {
  const uint32_t seed = testsupport::test_seed(1818);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  std::mt19937 rng(seed);
  Grid grid = make_grid(40, 24);
  // Draws may repeat a cell, so at most 200 of the 960 cells become walls.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(grid.set_wall(static_cast<int32_t>(rng() % 40), static_cast<int32_t>(rng() % 24)), Status::ok);
  }
  Search search = make_search();
  // A second search made through the C API. Each search keeps its own result, so both answers to a
  // query can be held side by side.
  corvath_search* c_search = nullptr;
  ASSERT_EQ(corvath_search_create(&c_search), CORVATH_OK);
  int found = 0;
  for (int i = 0; i < 60; ++i) {
    Query query;
    // Start and goal may fall on walls or in separate regions. Such queries still count, since
    // both sides must then give the same code and the same empty path.
    query.start = {static_cast<int32_t>(rng() % 40), static_cast<int32_t>(rng() % 24)};
    query.goal = {static_cast<int32_t>(rng() % 40), static_cast<int32_t>(rng() % 24)};
    // Even rounds use jump_point and odd rounds astar, so both methods pass through to_c() and are
    // compared with the library.
    query.method = i % 2 ? Method::astar : Method::jump_point;
    query.with_cells = true;
    const corvath_query c_query = query.to_c();
    const Status status = search.find_path(grid, query);
    ASSERT_EQ(static_cast<int32_t>(status), corvath_find_path(c_search, grid.get(), &c_query));
    const corvath_point* c_points = nullptr;
    size_t c_count = 0;
    ASSERT_EQ(corvath_path_points(c_search, &c_points, &c_count), CORVATH_OK);
    // Checked before the status, so that failed queries are compared too.
    EXPECT_EQ(pairs(search.points()), pairs({c_points, c_count}));
    if (status != Status::ok) {
      EXPECT_TRUE(search.points().empty());
      continue;
    }
    ++found;
    const std::span<const Point> cells = search.cells();
    ASSERT_FALSE(cells.empty());
    // The cell list and the waypoints describe one path, so they must share their first and last
    // cells.
    EXPECT_EQ(pairs(cells.first(1)), pairs(search.points().first(1)));
    EXPECT_EQ(pairs(cells.last(1)), pairs(search.points().last(1)));
    // No two neighbouring cells may differ by more than one in x or in y; a gap would mean the
    // line between two waypoints was not filled in.
    for (size_t k = 1; k < cells.size(); ++k) {
      EXPECT_LE(std::abs(cells[k].x - cells[k - 1].x), 1);
      EXPECT_LE(std::abs(cells[k].y - cells[k - 1].y), 1);
    }
    EXPECT_GT(search.expanded(), 0u);
  }
  corvath_search_free(c_search);
  EXPECT_GT(found, 10) << "too few paths on this grid to mean anything";

  // A copy keeps the path when the search moves on.
  Grid open = make_grid(10, 10);
  // On an open grid a straight run has no turning points, so the path is just its two ends.
  ASSERT_EQ(search.find_path(open, {0, 0}, {9, 0}), Status::ok);
  const std::vector<Point> kept = search.path();
  ASSERT_EQ(search.find_path(open, {0, 0}, {0, 9}), Status::ok);
  EXPECT_EQ(pairs(kept), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {9, 0}}));
  // points() now shows the second query while kept still holds the first, which is what separates
  // the view from the copy.
  EXPECT_EQ(pairs(search.points()), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 9}}));
  EXPECT_DOUBLE_EQ(search.length(), 9.0);

  Query traced;
  traced.goal = {9, 9};
  traced.with_trace = true;
  ASSERT_EQ(search.find_path(open, traced), Status::ok);
  EXPECT_FALSE(search.trace().empty());
  EXPECT_TRUE(search.cells().empty()) << "cells only when asked for";

  // The method stays at its default, which refuses this rule. The query before it found a path, so
  // the empty points also show that a refusal clears the old result.
  Query unsupported;
  unsupported.goal = {9, 9};
  unsupported.rule = corvath::MoveRule::no_corner_cut;
  EXPECT_EQ(search.find_path(open, unsupported), Status::bad_argument);
  EXPECT_TRUE(search.points().empty());
}

// With centres the ends are (0.5, 1.5) and (4.5, 1.5), and the wall fills the square from (2, 1)
// to (3, 2). The path bends at corners (2, 1) and (3, 1), giving four points. Each slanted leg is
// sqrt(1.5 * 1.5 + 0.5 * 0.5) = sqrt 2.5 and the middle leg is 1. The route under the wall is
// equally long, so the check of path[1] also fixes which of the two is returned.
TEST(CppWrapper, AnyAnglePathsAsRealPoints) {
  Grid grid = make_grid(5, 4);
  ASSERT_EQ(grid.set_wall(2, 1), Status::ok);
  Search search = make_search();
  Query query;
  query.start = {0, 1};
  query.goal = {4, 1};
  query.method = Method::any_angle;
  query.centres = true;
  ASSERT_EQ(search.find_path(grid, query), Status::ok);
  const std::vector<corvath::RealPoint> path = search.real_path();
  ASSERT_EQ(path.size(), 4u);
  EXPECT_EQ(path[1].x, 2.0);
  EXPECT_EQ(path[1].y, 1.0);
  EXPECT_DOUBLE_EQ(search.length(), 1 + 2 * std::sqrt(2.5));
  EXPECT_EQ(search.points().size(), path.size()) << "the waypoints' cells";
  query.with_cells = true;
  // The refused query must also drop the real points of the path found just before.
  EXPECT_EQ(search.find_path(grid, query), Status::bad_argument) << "any-angle paths list no cells";
  EXPECT_TRUE(search.real_points().empty());
}

TEST(CppWrapper, RegionsThroughTheWrapper) {
  Grid grid = make_grid(6, 4);
  ASSERT_EQ(grid.fill_rect(3, 0, 1, 4), Status::ok);  // a wall column splits the grid
  EXPECT_EQ(grid.same_region({0, 0}, {2, 3}).value(), true);
  EXPECT_EQ(grid.same_region({0, 0}, {5, 0}).value(), false);
  EXPECT_EQ(grid.same_region({0, 0}, {6, 0}).status(), Status::out_of_range);

  Search search = make_search();
  // Filled with 7, neither of the values expected later, so a cell that the fill left unwritten
  // would fail the check.
  std::vector<uint8_t> mask(24, 7);
  const auto filled = search.region_fill(grid, {5, 3}, mask);
  ASSERT_TRUE(filled.ok());
  // The two columns right of the wall, x = 4 and 5, times four rows.
  EXPECT_EQ(*filled, 8u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(mask[static_cast<size_t>(y * 6 + x)], x > 3 ? 1 : 0) << x << "," << y;
  EXPECT_EQ(search.region_fill(grid, {3, 1}).value(), 0u) << "a wall has no region";
}

TEST(CppWrapper, ResultsHoldAValueOrACode) {
  // A Result is built implicitly from either a value or a status, which is what lets one return
  // type carry both.
  const corvath::Result<int> good = 5;
  const corvath::Result<int> bad = Status::no_memory;
  EXPECT_TRUE(good);
  EXPECT_EQ(good.value(), 5);
  EXPECT_EQ(good.status(), Status::ok);
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.status(), Status::no_memory);
  EXPECT_EQ(bad.value_or(-1), -1);
  EXPECT_EQ(corvath::value_or_throw(good), 5);
  // Caught by hand rather than with EXPECT_THROW because the message must also name the status.
  try {
    corvath::value_or_throw(bad);
    ADD_FAILURE() << "no exception for a failed result";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::strstr(e.what(), "no memory"), nullptr) << e.what();
  }
  EXPECT_NO_THROW(corvath::value_or_throw(Grid::create(2, 2)));
  EXPECT_THROW(corvath::value_or_throw(Grid::create(0, 2)), std::runtime_error);
}

}  // namespace

// Fields, flow, reach, the closest cell and the nearest goal through the
// wrapper, on a grid split by a wall with a door.
TEST(CppWrapper, FieldsFlowNearestAndClosest) {
  auto grid = Grid::create(12, 9);
  ASSERT_TRUE(grid);
  Grid& g = grid.value();
  // The third argument says wall or open: column 6 is walled except at (6, 4), the only way
  // between the two halves.
  for (int32_t y = 0; y < 9; ++y) ASSERT_EQ(g.set_wall(6, y, y != 4), Status::ok);
  auto made = Search::create();
  ASSERT_TRUE(made);
  Search& s = made.value();
  const std::vector<Point> sources = {{0, 0}};
  corvath::FieldQuery fq;
  fq.sources = sources;
  std::vector<float> costs(12 * 9);
  ASSERT_EQ(s.distance_field(g, fq, costs), Status::ok);
  EXPECT_EQ(costs[0], 0.0f);
  EXPECT_TRUE(std::isinf(costs[6]));  // a wall
  EXPECT_EQ(s.field_cost({3, 0}).value(), 3.0);
  // 10 floats cannot hold the 108 cells, so the call is refused before the field is run again
  // without a buffer for the flow calls below.
  EXPECT_EQ(s.distance_field(g, fq, std::span<float>(costs).first(10)), Status::out_of_range);
  ASSERT_EQ(s.distance_field(g, fq), Status::ok);
  std::vector<uint8_t> flow(12 * 9);
  ASSERT_EQ(s.flow_field(g, flow), Status::ok);
  EXPECT_EQ(flow[0], CORVATH_FLOW_NONE);
  EXPECT_EQ(s.flow_step({1, 0}).value(), CORVATH_FLOW_WEST);
  EXPECT_EQ(corvath::flow_offset(CORVATH_FLOW_WEST).x, -1);
  // Follows the field from the far corner back to the source at (0, 0), which has to lead through
  // the door, and its cost must equal the field's value where it began.
  ASSERT_EQ(s.flow_path({11, 8}, true), Status::ok);
  EXPECT_EQ(s.points().front().x, 11);
  EXPECT_EQ(s.points().back().x, 0);
  EXPECT_NEAR(s.cost(), s.field_cost({11, 8}).value(), 1e-9);
  fq.budget = 2;
  ASSERT_EQ(s.distance_field(g, fq), Status::ok);
  // The budget is inclusive: (2, 0) and (0, 2) cost exactly 2 and are kept, while the next cost, 1
  // + sqrt 2, is about 2.41 and falls outside.
  EXPECT_EQ(s.field_reached().size(), 6u);  // costs 0, 1, 1, sqrt 2, 2, 2
  // (2, 7) costs 5 + 2 sqrt 2, about 7.83. (11, 0) is at least 11 steps away and lies beyond the
  // door, and (6, 0) is a wall, so index 1 wins.
  const std::vector<Point> goals = {{11, 0}, {2, 7}, {6, 0}};
  corvath::NearestQuery nq;
  nq.starts = sources;
  nq.goals = goals;
  auto found = s.find_nearest(g, nq);
  ASSERT_TRUE(found);
  EXPECT_EQ(found.value().goal, 1u);
  EXPECT_EQ(found.value().start, 0u);
  Query q;
  q.start = {0, 0};
  q.goal = {6, 0};  // a wall
  q.method = Method::shortest;
  // The goal is a wall, so the search settles for a cell near it. (5, 0) and (7, 0) are both one
  // cell away, but (5, 0) is five straight steps from the start while (7, 0) needs the detour
  // through the door.
  q.closest = true;
  EXPECT_EQ(s.find_path(g, q), Status::partial_path);
  EXPECT_EQ(s.points().back().x, 5);
  EXPECT_EQ(s.points().back().y, 0);
}
