// Every function of the grid API with null handles and pointers, hostile
// sizes and cells, bad query records and unknown options: each answers its
// own code and changes nothing (the grid's cells and edit counter, the
// search's latest path, the caller's out-pointers set to null).
#include <gtest/gtest.h>

#include <ostream>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "test_support/c_caller.h"
#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

// Makes one API call per table row against a fresh grid and search, and compares what they hold
// before and after. The fixture supplies a small walled grid and a search that already holds a
// path, together with a snapshot of both. The parameterised test runs the row's call, checks its
// status, reads the state back and then repeats the first query to show that both handles still
// work. The plain tests at the end cover freeing null, longer query records, accepted status
// codes, status names and the version.
constexpr int32_t kW = 7, kH = 9;

// The two handles a row may act on, and the snapshot they are checked against. `cells` is the
// model the grid was built from, while `edits` and `path` are read back from the library once the
// first query has run.
struct Fixture {
  gridtest::GridPtr grid;
  gridtest::SearchPtr search;
  Cells cells;
  uint64_t edits = 0;
  std::vector<corvath_point> path;
};

Fixture make_fixture() {
  Fixture f;
  f.cells = Cells(kW, kH);
  // Walls fill column 3 from row 0 to row 6, which leaves only rows 7 and 8 open. The path from
  // (0, 0) to (6, 0) therefore has to go down and round the wall, so the stored path has turns in
  // it and is not a single straight line.
  for (int32_t y = 0; y < kH - 2; ++y) f.cells.set(3, y, true);
  f.grid = gridtest::grid_of(f.cells);
  f.search = gridtest::new_search();
  const gridtest::Found found =
      gridtest::find(f.search.get(), f.grid.get(), CORVATH_METHOD_JUMP_POINT, {0, 0}, {6, 0});
  EXPECT_EQ(found.status, CORVATH_OK);
  f.path = found.points;
  // Read after the query, so anything the first search might do to the counter is already part of
  // the baseline and only the row's own call can move it.
  f.edits = gridtest::edit_count(f.grid.get());
  return f;
}

// One row of the table. `call` returns the status that is compared with `want`; a row that also
// checks an out-value does so inside its lambda with EXPECT, which records a failure and carries
// on, so the status still gets back to the test.
struct Case {
  const char* name;
  corvath_status want;
  std::function<corvath_status(Fixture&)> call;
  bool clears_path = false;  // a refused query leaves the search without a path, as documented
};

// Starts from the same valid query that make_fixture runs and lets `change` spoil it. What
// `change` sets is then the only reason for a refusal, and the rows need to name just the fields
// that matter.
corvath_query with(std::function<void(corvath_query&)> change) {
  corvath_query q = gridtest::query(CORVATH_METHOD_JUMP_POINT, {0, 0}, {6, 0});
  change(q);
  return q;
}

// Runs the changed query on the fixture's search, which already holds a path. In the table each
// row that goes through here sets `clears_path`, because a refused query drops that path; the
// find_path rows with a null argument do not, and there the old path must survive.
corvath_status find_with(Fixture& f, std::function<void(corvath_query&)> change) {
  const corvath_query q = with(std::move(change));
  return corvath_find_path(f.search.get(), f.grid.get(), &q);
}

// A grid pointer the call must set to null.
corvath_grid* const kStale = reinterpret_cast<corvath_grid*>(uintptr_t{0x10});

// Asks for a grid of a refused size. `out` starts as a made-up address that is compared but never
// followed, so finding null there afterwards proves that the call wrote it; a pointer that began
// as null would prove nothing.
corvath_status create_out(int32_t w, int32_t h) {
  corvath_grid* out = kStale;
  const corvath_status s = corvath_grid_create(w, h, &out);
  EXPECT_EQ(out, nullptr);
  return s;
}

// A header without any rows. Its sizes match the 7 by 9 fixture, so set_map_text refuses it as a
// bad map and not for its size. The callers pass sizeof kMap - 1 to leave out the closing zero
// byte.
constexpr const char kMap[] = "type octile\nheight 9\nwidth 7\nmap\n";

// Null handles, null pointers and unknown options answer CORVATH_BAD_ARGUMENT; sizes, strides and
// cells outside their limits answer CORVATH_OUT_OF_RANGE; text that is no map answers
// CORVATH_BAD_MAP. Valid columns are 0 to 6 and rows 0 to 8, so kW and kH are the first values
// outside. A rectangle from x = 1 that is INT_MAX wide has a right edge that no longer fits in an
// int32_t, so a plain 32-bit sum of the two would overflow.
const Case kCases[] = {
    // grids
    {"create without out", CORVATH_BAD_ARGUMENT, [](Fixture&) { return corvath_grid_create(4, 4, nullptr); }},
    {"create 0 wide", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(0, 4); }},
    {"create 0 high", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(4, 0); }},
    {"create -1 wide", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(-1, 4); }},
    {"create -1 high", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(4, -1); }},
    {"create 16385 wide", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(16385, 1); }},
    {"create 16385 high", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(1, 16385); }},
    {"create INT_MAX wide", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(INT_MAX, 1); }},
    {"create INT_MAX high", CORVATH_OUT_OF_RANGE, [](Fixture&) { return create_out(1, INT_MAX); }},
    {"create INT_MIN by INT_MIN", CORVATH_OUT_OF_RANGE,
     [](Fixture&) { return create_out(INT_MIN, INT_MIN); }},
    {"copy of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       corvath_grid* out = kStale;
       const corvath_status s = corvath_grid_copy(nullptr, &out);
       EXPECT_EQ(out, nullptr);
       return s;
     }},
    {"copy without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_copy(f.grid.get(), nullptr); }},
    {"load without text", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       corvath_grid* out = kStale;
       // A null text that claims 5 bytes is a bad argument. The row below with a null text of 0
       // bytes is taken as empty text and answers CORVATH_BAD_MAP, so the length decides between
       // the two codes.
       const corvath_status s = corvath_grid_load_map_text(nullptr, 5, &out, nullptr, 0);
       EXPECT_EQ(out, nullptr);
       return s;
     }},
    {"load without out", CORVATH_BAD_ARGUMENT,
     [](Fixture&) { return corvath_grid_load_map_text(kMap, sizeof kMap - 1, nullptr, nullptr, 0); }},
    {"load of no text", CORVATH_BAD_MAP,
     [](Fixture&) {
       corvath_grid* out = kStale;
       const corvath_status s = corvath_grid_load_map_text(nullptr, 0, &out, nullptr, 0);
       EXPECT_EQ(out, nullptr);
       return s;
     }},
    {"size of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       int32_t w = 0, h = 0;
       return corvath_grid_size(nullptr, &w, &h);
     }},
    {"size without width", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       int32_t h = 0;
       return corvath_grid_size(f.grid.get(), nullptr, &h);
     }},
    {"size without height", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       int32_t w = 0;
       return corvath_grid_size(f.grid.get(), &w, nullptr);
     }},
    {"edit count of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       uint64_t n = 0;
       return corvath_grid_edit_count(nullptr, &n);
     }},
    {"edit count without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_edit_count(f.grid.get(), nullptr); }},
    // single cells
    {"set_wall on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) { return corvath_grid_set_wall(nullptr, 0, 0, 1); }},
    {"set_wall left", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), -1, 0, 1); }},
    {"set_wall above", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), 0, -1, 1); }},
    {"set_wall right", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), kW, 0, 1); }},
    {"set_wall below", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), 0, kH, 1); }},
    {"set_wall free right (the ring)", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), kW, 3, 0); }},
    {"set_wall INT_MAX", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), INT_MAX, INT_MAX, 1); }},
    {"set_wall INT_MIN", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_set_wall(f.grid.get(), INT_MIN, 0, 0); }},
    {"is_wall on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       int32_t w = 0;
       return corvath_grid_is_wall(nullptr, 0, 0, &w);
     }},
    {"is_wall without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_is_wall(f.grid.get(), 0, 0, nullptr); }},
    {"is_wall outside", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       int32_t w = 0;
       // Only x is wrong here: 7 is one past the last column, while row 8 is still on the grid.
       // Flattened to y * 7 + x this would be index 63, one past the 63 cells.
       return corvath_grid_is_wall(f.grid.get(), kW, kH - 1, &w);
     }},
    {"is_wall -1", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       int32_t w = 0;
       return corvath_grid_is_wall(f.grid.get(), 0, -1, &w);
     }},
    // rectangles
    {"fill_rect on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) { return corvath_grid_fill_rect(nullptr, 0, 0, 1, 1, 1); }},
    {"fill_rect negative width", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), 2, 2, -1, 1, 1); }},
    {"fill_rect negative height", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), 2, 2, 1, -1, 1); }},
    {"fill_rect from -1", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), -1, 0, 2, 2, 1); }},
    {"fill_rect one past the right", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), 0, 0, kW + 1, 1, 1); }},
    {"fill_rect one past the bottom", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), 0, 1, 1, kH, 0); }},
    {"fill_rect INT_MAX wide", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), 1, 0, INT_MAX, 1, 1); }},
    {"fill_rect at INT_MAX", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return corvath_grid_fill_rect(f.grid.get(), INT_MAX, INT_MAX, 0, 0, 1); }},
    // whole grids
    {"set_cells on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       // Large enough for the whole grid, so the null handle is the only thing wrong with the
       // call.
       uint8_t b[kW * kH] = {};
       return corvath_grid_set_cells(nullptr, b, kW);
     }},
    {"set_cells without cells", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_set_cells(f.grid.get(), nullptr, kW); }},
    {"set_cells stride below width", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       uint8_t b[kW * kH] = {};
       // A stride of 6 for rows of 7 cells would make each row start on the last cell of the one
       // before.
       return corvath_grid_set_cells(f.grid.get(), b, kW - 1);
     }},
    {"set_cells stride 0", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       uint8_t b[kW * kH] = {};
       return corvath_grid_set_cells(f.grid.get(), b, 0);
     }},
    {"get_cells on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       uint8_t b[kW * kH] = {};
       return corvath_grid_get_cells(nullptr, b, kW);
     }},
    {"get_cells without cells", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_get_cells(f.grid.get(), nullptr, kW); }},
    {"get_cells stride below width", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       uint8_t b[kW * kH];
       // Every byte is set to a known value first. If a row were copied before the stride is
       // checked, the loop below would find changed bytes even though the status is right.
       std::memset(b, 0x5a, sizeof b);
       const corvath_status s = corvath_grid_get_cells(f.grid.get(), b, kW - 1);
       for (uint8_t v : b) EXPECT_EQ(v, 0x5a) << "written despite the refusal";
       return s;
     }},
    {"prepare on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       return corvath_grid_prepare(nullptr, CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER);
     }},
    {"prepare an unknown method", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return corvath_grid_prepare(f.grid.get(), static_cast<corvath_method>(7), CORVATH_RULE_PASS_CORNER);
     }},
    {"prepare an unknown rule", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(-1));
     }},
    {"prepare A* without corner cutting", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // Both the method and the rule are known values; it is the pair that is refused. The next
       // row shows the same rule accepted for the shortest-path method.
       return corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_ASTAR, CORVATH_RULE_NO_CORNER_CUT);
     }},
    {"prepare every search", CORVATH_OK,
     [](Fixture& f) {
       // One of the rows where success is wanted. Three preparations are checked here and the
       // fourth is returned as the row's status. The test then compares cells and edit counter as
       // for a refusal, so preparing a grid must not count as an edit.
       EXPECT_EQ(corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_JUMP_POINT, CORVATH_RULE_PASS_CORNER),
                 CORVATH_OK);
       EXPECT_EQ(corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_ASTAR, CORVATH_RULE_PASS_CORNER),
                 CORVATH_OK);
       EXPECT_EQ(corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT),
                 CORVATH_OK);
       return corvath_grid_prepare(f.grid.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER);
     }},
    {"set_map_text on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) { return corvath_grid_set_map_text(nullptr, kMap, sizeof kMap - 1, nullptr, 0); }},
    {"set_map_text without text", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_grid_set_map_text(f.grid.get(), nullptr, 10, nullptr, 0); }},
    {"set_map_text of no text", CORVATH_BAD_MAP,
     [](Fixture& f) { return corvath_grid_set_map_text(f.grid.get(), nullptr, 0, nullptr, 0); }},
    {"set_map_text of a bad map", CORVATH_BAD_MAP,
     [](Fixture& f) { return corvath_grid_set_map_text(f.grid.get(), kMap, sizeof kMap - 1, nullptr, 0); }},
    {"set_map_text of another size", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       // A complete map of 2 by 1 cells. The text itself is sound, so the answer is about its size
       // and not CORVATH_BAD_MAP.
       const std::string text = "type octile\nheight 1\nwidth 2\nmap\n..\n";
       return corvath_grid_set_map_text(f.grid.get(), text.data(), text.size(), nullptr, 0);
     }},
    {"set_map_text transposed", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       // Nine wide and seven high holds 63 cells, just as the 7 by 9 fixture does. A check of the
       // cell count alone would let this map in; width and height have to be compared one by one.
       std::string text = "type octile\nheight 7\nwidth 9\nmap\n";
       for (int i = 0; i < 7; ++i) text += "@@@@@@@@@\n";
       return corvath_grid_set_map_text(f.grid.get(), text.data(), text.size(), nullptr, 0);
     }},
    // regions
    {"same_region on null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       int32_t same = 0;
       return corvath_same_region(nullptr, 0, 0, 1, 1, &same);
     }},
    {"same_region without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_same_region(f.grid.get(), 0, 0, 1, 1, nullptr); }},
    {"same_region first outside", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       // Starts at 7 so that the 0 expected below can only come from the call: a refusal still
       // writes the answer.
       int32_t same = 7;
       const corvath_status s = corvath_same_region(f.grid.get(), -1, 0, 1, 1, &same);
       EXPECT_EQ(same, 0);
       return s;
     }},
    {"same_region second outside", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       int32_t same = 7;
       return corvath_same_region(f.grid.get(), 0, 0, 1, kH, &same);
     }},
    {"region_fill without search", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       uint64_t n = 0;
       return corvath_region_fill(nullptr, f.grid.get(), 0, 0, nullptr, 0, &n);
     }},
    {"region_fill on null", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       uint64_t n = 0;
       return corvath_region_fill(f.search.get(), nullptr, 0, 0, nullptr, 0, &n);
     }},
    {"region_fill without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_region_fill(f.search.get(), f.grid.get(), 0, 0, nullptr, 0, nullptr); }},
    {"region_fill outside", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       // Starts at 9 for the same reason: the refused fill must set the count to 0 itself.
       uint64_t n = 9;
       const corvath_status s = corvath_region_fill(f.search.get(), f.grid.get(), kW, 0, nullptr, 0, &n);
       EXPECT_EQ(n, 0u);
       return s;
     }},
    {"region_fill mask stride below width", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       uint8_t mask[kW * kH];
       // As in the get_cells row, the mask is marked beforehand so that any byte written ahead of
       // the stride check shows up.
       std::memset(mask, 0x5a, sizeof mask);
       uint64_t n = 0;
       const corvath_status s = corvath_region_fill(f.search.get(), f.grid.get(), 0, 0, mask, kW - 1, &n);
       for (uint8_t v : mask) EXPECT_EQ(v, 0x5a) << "written despite the refusal";
       return s;
     }},
    // search memories and queries
    {"search_create without out", CORVATH_BAD_ARGUMENT,
     [](Fixture&) { return corvath_search_create(nullptr); }},
    {"find_path without search", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       const corvath_query q = corvath_query_init();
       return corvath_find_path(nullptr, f.grid.get(), &q);
     }},
    {"find_path on null", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       const corvath_query q = corvath_query_init();
       return corvath_find_path(f.search.get(), nullptr, &q);
     }},
    {"find_path without query", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_find_path(f.search.get(), f.grid.get(), nullptr); }},
    {"struct_size 0", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.struct_size = 0; }); }, true},
    {"struct_size one short", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // One byte less than the record is already too short. Longer records are accepted, which
       // LargerRecordsFromNewerCallersAreTaken checks below.
       return find_with(f, [](corvath_query& q) { q.struct_size = sizeof(corvath_query) - 1; });
     },
     true},
    {"unknown method 4", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // The number goes in as a plain integer through the helper, since C++ does not turn an int
       // into an enum without a cast.
       return find_with(f, [](corvath_query& q) { c_caller_set_options(&q, 4, CORVATH_RULE_PASS_CORNER); });
     },
     true},
    {"unknown method -1", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) { c_caller_set_options(&q, -1, CORVATH_RULE_PASS_CORNER); });
     },
     true},
    {"unknown rule 2", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) { c_caller_set_options(&q, CORVATH_METHOD_JUMP_POINT, 2); });
     },
     true},
    {"unknown rule -1", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) { c_caller_set_options(&q, CORVATH_METHOD_JUMP_POINT, -1); });
     },
     true},
    {"unknown flag 64", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.flags = 64; }); }, true},
    {"unknown top flag", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // A known flag together with an unknown one. The whole query must be refused; honouring the
       // known bit and ignoring the other would return a path here.
       return find_with(f, [](corvath_query& q) { q.flags = CORVATH_QUERY_CELLS | 0x80000000u; });
     },
     true},
    {"jump points without corner cutting", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.rule = CORVATH_RULE_NO_CORNER_CUT; }); },
     true},
    {"A* without corner cutting", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) {
         q.method = CORVATH_METHOD_ASTAR;
         q.rule = CORVATH_RULE_NO_CORNER_CUT;
       });
     },
     true},
    {"any-angle without corner cutting", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // The any-angle method is refused with this rule just as the jump point search and A* are
       // above, although each value is valid elsewhere.
       return find_with(f, [](corvath_query& q) {
         q.method = CORVATH_METHOD_ANY_ANGLE;
         q.rule = CORVATH_RULE_NO_CORNER_CUT;
       });
     },
     true},
    {"any-angle listing cells", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) {
         q.method = CORVATH_METHOD_ANY_ANGLE;
         q.flags = CORVATH_QUERY_CELLS;
       });
     },
     true},
    {"centres for the jump point search", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.flags = CORVATH_QUERY_CENTRES; }); },
     true},
    {"any-angle goal outside", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) {
         // The centres flag belongs with this method, whereas the row above refuses it for the
         // jump point search. The wanted code is CORVATH_OUT_OF_RANGE, so it is the goal column 7
         // that is turned down and not the flag.
         q.method = CORVATH_METHOD_ANY_ANGLE;
         q.flags = CORVATH_QUERY_CENTRES;
         q.goal_x = kW;
       });
     },
     true},
    {"start left", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.start_x = -1; }); }, true},
    {"start below", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.start_y = kH; }); }, true},
    {"goal right", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.goal_x = kW; }); }, true},
    {"goal INT_MIN", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) { return find_with(f, [](corvath_query& q) { q.goal_y = INT_MIN; }); }, true},
    {"A* goal INT_MAX", CORVATH_OUT_OF_RANGE,
     [](Fixture& f) {
       return find_with(f, [](corvath_query& q) {
         // Repeats the goal check for A*, so that the bounds are not tested through the jump point
         // search alone.
         q.method = CORVATH_METHOD_ASTAR;
         q.goal_x = INT_MAX;
       });
     },
     true},
    // reading the latest path
    {"path_points of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       const corvath_point* p = nullptr;
       size_t n = 0;
       return corvath_path_points(nullptr, &p, &n);
     }},
    {"path_points without points", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       size_t n = 0;
       return corvath_path_points(f.search.get(), nullptr, &n);
     }},
    {"path_points without count", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       const corvath_point* p = nullptr;
       return corvath_path_points(f.search.get(), &p, nullptr);
     }},
    {"path_copy of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       size_t n = 0;
       return corvath_path_copy(nullptr, nullptr, 0, &n);
     }},
    {"path_copy without needed", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       // There is a real buffer with room for 16 points, which leaves the missing `needed` pointer
       // as the only fault.
       corvath_point out[16];
       return corvath_path_copy(f.search.get(), out, 16, nullptr);
     }},
    {"path_copy to null with capacity", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       size_t n = 0;
       // A capacity of 16 promises room that a null buffer does not have, so the call must refuse
       // it before copying anything.
       return corvath_path_copy(f.search.get(), nullptr, 16, &n);
     }},
    {"path_real_points of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       const corvath_real_point* p = nullptr;
       size_t n = 0;
       return corvath_path_real_points(nullptr, &p, &n);
     }},
    {"path_real_points without count", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       const corvath_real_point* p = nullptr;
       return corvath_path_real_points(f.search.get(), &p, nullptr);
     }},
    {"path_copy_real to null with capacity", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       size_t n = 0;
       // The same rule for the copy of real-valued points: null with a capacity above 0 is
       // refused.
       return corvath_path_copy_real(f.search.get(), nullptr, 16, &n);
     }},
    {"path_copy_real without needed", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       corvath_real_point out[4];
       return corvath_path_copy_real(f.search.get(), out, 4, nullptr);
     }},
    {"path_cells of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       const corvath_point* p = nullptr;
       size_t n = 0;
       return corvath_path_cells(nullptr, &p, &n);
     }},
    {"path_cells without count", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       const corvath_point* p = nullptr;
       return corvath_path_cells(f.search.get(), &p, nullptr);
     }},
    {"path_length of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       double d = 0;
       return corvath_path_length(nullptr, &d);
     }},
    {"path_length without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_path_length(f.search.get(), nullptr); }},
    {"expanded of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       uint64_t n = 0;
       return corvath_search_expanded(nullptr, &n);
     }},
    {"expanded without out", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) { return corvath_search_expanded(f.search.get(), nullptr); }},
    {"trace of null", CORVATH_BAD_ARGUMENT,
     [](Fixture&) {
       const corvath_trace_event* e = nullptr;
       size_t n = 0;
       return corvath_trace(nullptr, &e, &n);
     }},
    {"trace without events", CORVATH_BAD_ARGUMENT,
     [](Fixture& f) {
       size_t n = 0;
       return corvath_trace(f.search.get(), nullptr, &n);
     }},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Carries the parameter type only. It has no SetUp, because each test body calls make_fixture
// itself and so shares no grid or search with another row.
class BadArguments : public ::testing::TestWithParam<Case> {};

// The order matters: the row's call comes first, then the state is read back, and the repeated
// query comes last because it replaces the search's latest path. Run earlier, it would hide a path
// that the call had lost or changed.
TEST_P(BadArguments, AnswerTheirCodeAndChangeNothing) {
  const Case& c = GetParam();
  Fixture f = make_fixture();
  ASSERT_EQ(c.call(f), c.want) << c.name;
  EXPECT_EQ(gridtest::read_cells(f.grid.get()), f.cells) << "the grid's cells changed";
  EXPECT_EQ(gridtest::edit_count(f.grid.get()), f.edits) << "the edit counter moved";
  if (c.clears_path) {
    EXPECT_TRUE(gridtest::path_points(f.search.get()).empty()) << "a refused query left a path";
    // Begins at -1, a value no path length can have, so the 0.0 below shows that the length was
    // written. Asking for the length must succeed even when the search holds no path.
    double length = -1;
    ASSERT_EQ(corvath_path_length(f.search.get(), &length), CORVATH_OK);
    EXPECT_EQ(length, 0.0);
  } else {
    EXPECT_EQ(gridtest::path_points(f.search.get()), f.path) << "the search's path changed";
  }
  // Still usable: the same query finds the same path.
  EXPECT_EQ(gridtest::find(f.search.get(), f.grid.get(), CORVATH_METHOD_JUMP_POINT, {0, 0}, {6, 0}).points,
            f.path);
}

// Builds the test name from the letters and digits of the row's name, as GoogleTest does not
// accept spaces or signs there: "create -1 wide" becomes "create1wide". Names must stay unique
// after this, so a new row called "create 1 wide" would clash with that one.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(GridApi, BadArguments, ::testing::ValuesIn(kCases), case_name);

// There is no value to compare; the test passes when both calls return.
TEST(GridApiHandles, FreeingNullIsANoOp) {
  corvath_grid_free(nullptr);
  corvath_search_free(nullptr);
}

TEST(GridApiQueries, LargerRecordsFromNewerCallersAreTaken) {
  // `query` has to be the first member, so that the extra field lies behind the record whose
  // address is passed, as it would in a caller with a longer struct. That field has all its bits
  // set, so the call must succeed whatever the added bytes hold.
  struct Newer {
    corvath_query query;
    uint64_t later_field;
  } newer{corvath_query_init(), 0xffffffffffffffffu};
  newer.query.struct_size = sizeof newer;
  // Only the goal column is set. The comparison with the fixture's path relies on
  // corvath_query_init leaving the other coordinates and the method such that the result is the
  // same path from (0, 0) to (6, 0).
  newer.query.goal_x = 6;
  Fixture f = make_fixture();
  ASSERT_EQ(corvath_find_path(f.search.get(), f.grid.get(), &newer.query), CORVATH_OK);
  EXPECT_EQ(gridtest::path_points(f.search.get()), f.path);
}

// Checks only that the status is one of the listed codes, not which one: a found path and a
// refusal both pass.
TEST(GridApiQueries, MethodsAndFlagsNotBuiltYetGiveADefinedCode) {
  Fixture f = make_fixture();
  // CORVATH_PARTIAL_PATH is absent although it is a named code in the test below, so a partial
  // path would fail here.
  const corvath_status defined[] = {CORVATH_OK,        CORVATH_NO_PATH,          CORVATH_BAD_ARGUMENT,
                                    CORVATH_NO_MEMORY, CORVATH_BUFFER_TOO_SMALL, CORVATH_OUT_OF_RANGE,
                                    CORVATH_BAD_MAP};
  auto is_defined = [&](corvath_status s) {
    return std::find(std::begin(defined), std::end(defined), s) != std::end(defined);
  };
  for (corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
    const corvath_status s = find_with(f, [rule](corvath_query& q) {
      q.method = CORVATH_METHOD_SHORTEST;
      q.rule = rule;
    });
    EXPECT_TRUE(is_defined(s)) << s;
  }
  for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR}) {
    const corvath_status s = find_with(f, [method](corvath_query& q) {
      q.method = method;
      q.flags = CORVATH_QUERY_TRACE;
    });
    EXPECT_TRUE(is_defined(s)) << s;
    const corvath_trace_event* events = nullptr;
    size_t count = 0;
    // Reading the trace must succeed whatever status the query gave; the number of events is left
    // unchecked.
    EXPECT_EQ(corvath_trace(f.search.get(), &events, &count), CORVATH_OK);
  }
}

TEST(GridApiStatus, EveryCodeHasItsOwnName) {
  const corvath_status codes[] = {
      CORVATH_OK,           CORVATH_NO_PATH,   CORVATH_PARTIAL_PATH,     CORVATH_BAD_ARGUMENT,
      CORVATH_OUT_OF_RANGE, CORVATH_NO_MEMORY, CORVATH_BUFFER_TOO_SMALL, CORVATH_BAD_MAP};
  std::vector<std::string> names;
  for (corvath_status c : codes) {
    const char* name = corvath_status_name(c);
    // Stops the test on null, since the comparisons and the std::string built below need a real
    // string.
    ASSERT_NE(name, nullptr);
    EXPECT_STRNE(name, "");
    EXPECT_STRNE(name, "unknown status") << c;
    // The stored names are std::string, so this compares the text and not the addresses.
    EXPECT_EQ(std::find(names.begin(), names.end(), name), names.end()) << "two codes named " << name;
    names.emplace_back(name);
  }
  EXPECT_STREQ(corvath_status_name(CORVATH_OK), "ok");
  EXPECT_STREQ(corvath_status_name(CORVATH_NO_PATH), "no path");
  for (int32_t unknown : {50, -6, 100, INT_MAX, INT_MIN})
    EXPECT_STREQ(c_caller_status_name(unknown), "unknown status") << unknown;
}

// The macros are compiled into this test while the functions answer from the library, so a header
// and library that do not belong together show up here. The number packs the parts as major *
// 10000 + minor * 100 + patch: 1, 2 and 3 would give 10203. It stays unambiguous only while minor
// and patch are below 100, as 1.0.100 and 1.1.0 would both give 10100.
TEST(GridApiVersion, TheLibraryAnswersTheHeadersVersion) {
  EXPECT_EQ(corvath_version_number(), CORVATH_GRID_VERSION_NUMBER);
  EXPECT_EQ(CORVATH_GRID_VERSION_NUMBER, CORVATH_GRID_VERSION_MAJOR * 10000 +
                                             CORVATH_GRID_VERSION_MINOR * 100 + CORVATH_GRID_VERSION_PATCH);
  ASSERT_NE(corvath_version_string(), nullptr);
  EXPECT_STREQ(corvath_version_string(), CORVATH_GRID_VERSION_STRING);
  const std::string dotted = std::to_string(CORVATH_GRID_VERSION_MAJOR) + "." +
                             std::to_string(CORVATH_GRID_VERSION_MINOR) + "." +
                             std::to_string(CORVATH_GRID_VERSION_PATCH);
  EXPECT_EQ(dotted, corvath_version_string());
}

}  // namespace
