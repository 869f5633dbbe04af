// Every allocation request a grid API call makes, made to fail in turn: for
// each call (create, copy, load_map_text, set_cells, set_costs, the
// searches, same_region, region_fill) and each pool involved, the call is measured
// once, then run again from the same start with its k-th request failing,
// for every k. It must answer CORVATH_NO_MEMORY (or, when the request was
// optional, the full answer), make no handle, leave the grid's cells and
// edit counter as they were, answer right when called again, and, once
// every handle is freed, leave every pool exactly where it was before.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "heap/heap_internal.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/engine/grid/grid.h"
#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

// All that one run of a scenario owns. The test keeps each State in a block of its own, so its
// handles are freed at the closing brace and the pool levels can be compared right after. Members
// go in reverse order, so the search is freed before the grid.
struct State {
  gridtest::GridPtr grid;  // the grid the call works on, if any
  gridtest::SearchPtr search;
  gridtest::GridPtr made;  // what the call made, if anything
  // start() fills this from the grid after the setup. The set_cells scenario replaces it once its
  // new cells are in, because the test compares the grid against it after the call.
  Cells cells;             // the grid's cells before the call
  uint64_t edits = 0;
};

// What a call gave back, in a form that two runs can be compared by. The defaulted operator==
// takes in all four fields, so a scenario has to fold every result it wants checked into one of
// them.
struct Answer {
  Answer() = default;
  explicit Answer(corvath_status s, std::vector<corvath_point> p = {}) : status(s), points(std::move(p)) {}
  corvath_status status = CORVATH_OK;
  std::vector<corvath_point> points;
  // A number the scenario makes from its other results, such as a length, a cost or a goal index.
  // It has no meaning across scenarios and is only compared between runs of the same one.
  uint64_t value = 0;
  // Cells read back from a new grid, or a borrowed byte buffer: field_answer puts flow codes in it
  // and the region_fill scenario its mask.
  Cells made;
  bool operator==(const Answer&) const = default;
};

// One API call to sweep. Requests made in setup are not counted, only those in call. The test runs
// call twice on the same State, so it must give the same answer when repeated, and it must make
// the same requests in each run, since the number of rounds comes from one measured run.
struct Scenario {
  const char* name;
  std::function<void(State&)> setup;
  std::function<Answer(State&)> call;
  bool query = false;  // a path query: the search holds no path after a failure
};

// GoogleTest finds this overload by argument lookup and prints the name for the parameter instead
// of its raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// A grid of rooms that keeps a region apart, and a search memory.
constexpr int32_t kW = 90, kH = 70;

// The generator is made anew from a fixed test seed, and the fixed edits below come after the
// random rooms, so they hold whatever the rooms look like.
Cells rooms() {
  std::mt19937 rng(testsupport::test_seed(1807));
  Cells c = gridtest::room_cells(kW, kH, 10, 0.6, 0.03, rng);
  // Column 82 is walled from top to bottom. No move skips a column, so the right-hand strip is
  // sealed off under every move rule.
  for (int32_t y = 0; y < kH; ++y) c.set(kW - 8, y, true);  // cells beyond x = kW - 8 are out of reach
  // Column 86 is opened so that kCut is a free cell: a query to it fails because no way leads
  // there, not because the goal is a wall.
  for (int32_t y = 0; y < kH; ++y) c.set(kW - 4, y, false);
  // Nearly every scenario starts at (0, 0), which the random rooms may have walled.
  c.set(0, 0, false);
  return c;
}

// The cell of the left part farthest from (0, 0) by x + y, and one beyond the cut.
corvath_point far_cell(const Cells& c) {
  corvath_point best{0, 0};
  // The sum is compared before reachable() is asked, so that test runs only for cells that would
  // win. The strict comparison keeps the first cell in row order among equal sums, and (0, 0)
  // stays the answer if nothing else can be reached.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW - 8; ++x)
      if (x + y > best.x + best.y && gridtest::reachable(c, {0, 0}, {x, y})) best = {x, y};
  return best;
}

// Built on first use and then shared, so every scenario and every run starts from the same cells.
const Cells& the_rooms() {
  static const Cells c = rooms();
  return c;
}

// Kept after the first call, since far_cell() may test many cells for reachability. That first
// call also builds the_rooms().
const corvath_point& the_far_cell() {
  static const corvath_point p = far_cell(the_rooms());
  return p;
}

// Cell (86, 35), in the opened column behind the walled one at x = 82.
constexpr corvath_point kCut{kW - 4, kH / 2};

// Runs no query, so the first query on the grid falls inside the measured call unless a setup
// built on this one adds its own.
void with_grid(State& s) {
  s.cells = the_rooms();
  s.grid = gridtest::grid_of(s.cells);
  s.search = gridtest::new_search();
}

// The grid's walls changed in bulk since its last query: the call brings
// the derived maps (event maps, region labels) up to date.
// Open ground with a walled disc round kDisc: the cells just outside lie
// equally near its centre, and goals behind it lie farther than their
// octile distance.
constexpr corvath_point kDisc{45, 35};

void with_walled_disc(State& s) {
  s.cells = Cells(kW, kH);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const int32_t dx = x - kDisc.x, dy = y - kDisc.y;
      // The bound is a squared distance. Offset (7, 0) gives 49 and is wall, while (7, 1) and (5,
      // 5) both give 50 and are free. With their mirror images that makes twelve free cells at
      // exactly the same distance from the centre.
      s.cells.set(x, y, dx * dx + dy * dy < 50);
    }
  s.grid = gridtest::grid_of(s.cells);
  s.search = gridtest::new_search();
  // The shortest-path preparation is finished here, before requests are counted. Left to the
  // queries, it would go in steps timed by the clock and the count could differ between runs.
  corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER);
}

void with_grid_after_bulk_edit(State& s) {
  with_grid(s);
  // A short query first, so that there are derived maps for the edits below to make stale. Its
  // result is dropped.
  gridtest::find(s.search.get(), s.grid.get(), CORVATH_METHOD_JUMP_POINT, {0, 0}, {1, 0});
  // Clearing the grid and then writing the same cells back makes two bulk changes with no net
  // effect, so the_far_cell() and kCut still mean what they did.
  gridtest::write_cells(s.grid.get(), Cells(kW, kH));
  gridtest::write_cells(s.grid.get(), s.cells);
}

// The same after single-cell edits: the maps catch up on them.
void with_grid_after_cell_edits(State& s) {
  with_grid(s);
  // This query and the region question below make both kinds of derived data exist before the
  // edits. Neither answer is used.
  gridtest::find(s.search.get(), s.grid.get(), CORVATH_METHOD_JUMP_POINT, {0, 0}, {1, 0});
  int32_t same = 0;
  corvath_same_region(s.grid.get(), 0, 0, 1, 0, &same);
  // Rows 0, 9, ... 63 of column 10 are each flipped and put back: 16 edits in all, after which the
  // walls are as they were.
  for (int32_t y = 0; y < kH; y += 9) {
    corvath_grid_set_wall(s.grid.get(), 10, y, !s.cells.wall(10, y));
    corvath_grid_set_wall(s.grid.get(), 10, y, s.cells.wall(10, y));
  }
}

// With CORVATH_QUERY_CELLS the cells are appended to the corner points, so one comparison covers
// both. The test's check for an empty list after a failure then covers both as well.
Answer path_answer(State& s, corvath_method method, corvath_point a, corvath_point b, uint32_t flags = 0) {
  const gridtest::Found f = gridtest::find(s.search.get(), s.grid.get(), method, a, b, flags);
  Answer out{f.status, f.points};
  if (flags & CORVATH_QUERY_CELLS) {
    const std::vector<corvath_point> cells = gridtest::path_cells(s.search.get());
    out.points.insert(out.points.end(), cells.begin(), cells.end());
  }
  return out;
}

// A shortest-path query under `rule`, with every cell and a trace, so that
// all of its memory is asked for.
Answer shortest_answer(State& s, corvath_move_rule rule, corvath_point a, corvath_point b) {
  corvath_query q = gridtest::query(CORVATH_METHOD_SHORTEST, a, b, CORVATH_QUERY_CELLS | CORVATH_QUERY_TRACE);
  q.rule = rule;
  // Braces evaluate their items from left to right, so the search runs before its points are read.
  // Round brackets would leave that order open.
  Answer out{corvath_find_path(s.search.get(), s.grid.get(), &q), gridtest::path_points(s.search.get())};
  const std::vector<corvath_point> cells = gridtest::path_cells(s.search.get());
  out.points.insert(out.points.end(), cells.begin(), cells.end());
  double length = 0;
  corvath_path_length(s.search.get(), &length);
  // Kept to six decimals by truncation: a length of 3 + sqrt(2) becomes 4414213. The comparison
  // between runs is then one of whole numbers.
  out.value = static_cast<uint64_t>(length * 1e6);
  return out;
}

// The rooms with a smooth field of costs.
void with_grid_and_costs(State& s) {
  with_grid(s);
  std::vector<float> costs(static_cast<size_t>(kW) * kH);
  // The costs run from 1 to 7 in a slanting pattern. Cell (3, 4) gets 1 + (3 + 8) % 7 = 5, the
  // value the copy scenario reads back.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      costs[static_cast<size_t>(y) * kW + x] = 1.0f + static_cast<float>((x + 2 * y) % 7);
  // A failed ASSERT_EQ returns from this function only, and it compiles here because the function
  // returns void.
  ASSERT_EQ(corvath_grid_set_costs(s.grid.get(), costs.data(), kW), CORVATH_OK);
}

// A least-cost query with every cell and a trace, its cost beside the length.
Answer least_cost_answer(State& s, corvath_move_rule rule, corvath_point a, corvath_point b) {
  // The same query serves for both. On a grid with a cost layer the cheapest path need not be the
  // shortest, so the cost is folded in next to the length.
  Answer out = shortest_answer(s, rule, a, b);
  double cost = 0;
  corvath_path_cost(s.search.get(), &cost);
  // The factor 31 keeps the two parts from simply adding up: length 2 and cost 3 give 62000000 +
  // 3000000, while length 3 and cost 2 give 95000000. Unsigned overflow wraps, which does no harm
  // to an equality check.
  out.value = out.value * 31 + static_cast<uint64_t>(cost * 1e6);
  return out;
}

// A distance field from two sources, its float costs, reach and flow.
Answer field_answer(State& s, double budget) {
  // The query holds only a pointer to this vector, so it has to live until the field call is done.
  const std::vector<corvath_point> sources = {{0, 0}, the_far_cell()};
  corvath_field_query q = corvath_field_query_init();
  q.sources = sources.data();
  q.source_count = sources.size();
  q.budget = budget;
  std::vector<float> costs(static_cast<size_t>(kW) * kH);
  Answer a{corvath_distance_field(s.search.get(), s.grid.get(), &q, costs.data(), kW)};
  // Returning at once leaves the points empty, as the test demands of an answer without memory.
  if (a.status != CORVATH_OK) return a;
  const corvath_point* reached = nullptr;
  size_t count = 0;
  a.status = corvath_field_reached(s.search.get(), &reached, &count);
  if (a.status != CORVATH_OK) return a;
  // The call hands back a pointer and a count, so the cells are copied into the Answer to outlast
  // later calls on the search.
  a.points.assign(reached, reached + count);
  a.made = Cells(kW, kH);
  // The walls vector serves as a plain byte buffer of kW * kH flow codes here, which lets
  // operator== compare the flow field too.
  if ((a.status = corvath_flow_field(s.search.get(), a.made.walls.data(), kW)) != CORVATH_OK) return a;
  // A rolling hash over the costs in thousandths, so the order of the cells counts. Infinity is
  // replaced by 7, because converting it to an integer is undefined. Two cells at infinity and 2.0
  // give 7 * 31 + 2000 = 2217.
  for (const float c : costs) a.value = a.value * 31 + (std::isinf(c) ? 7 : static_cast<uint64_t>(c * 1000));
  return a;
}

// An any-angle query with a trace, its real points read (their first
// read of another method's answer asks for memory too).
Answer any_angle_answer(State& s, corvath_point a, corvath_point b, uint32_t flags) {
  const corvath_query q = gridtest::query(CORVATH_METHOD_ANY_ANGLE, a, b, flags | CORVATH_QUERY_TRACE);
  Answer out{corvath_find_path(s.search.get(), s.grid.get(), &q), gridtest::path_points(s.search.get())};
  const corvath_real_point* points = nullptr;
  size_t count = 0;
  const corvath_status read = corvath_path_real_points(s.search.get(), &points, &count);
  // A failed read counts as the call's failure, but only if the search itself went well; otherwise
  // the search's own status is kept.
  if (out.status == CORVATH_OK && read != CORVATH_OK) out.status = read;
  double length = 0;
  corvath_path_length(s.search.get(), &length);
  // The number of real points is added to the length in millionths, so a change in either normally
  // shows up in the comparison.
  out.value = static_cast<uint64_t>(length * 1e6) + count;
  return out;
}

// The State takes the handle before anything is read from it, so the handle is freed with the
// State. A null handle leaves s.made empty, which is what the test looks for after a failure, and
// the cells in the Answer stay empty too.
Answer made_answer(State& s, corvath_status status, corvath_grid* made) {
  s.made.reset(made);
  Answer out{status};
  if (made) out.made = gridtest::read_cells(made);
  return out;
}

std::string map_text() {
  // The sizes in this header are written out and have to be kept equal to kH and kW, as the loops
  // below write kH rows of kW characters.
  std::string text = "type octile\nheight 70\nwidth 90\nmap\n";
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) text += the_rooms().wall(x, y) ? '@' : '.';
    text += '\n';
  }
  return text;
}

// Names are more than labels here. The test looks for "out of reach" anywhere in them and for
// "set_cells" at their start, and the suite builds test names from their letters and digits, which
// therefore have to stay distinct.
const Scenario kScenarios[] = {
    {"create", [](State&) {},
     [](State& s) {
       corvath_grid* out = nullptr;
       const corvath_status st = corvath_grid_create(kW, kH, &out);
       return made_answer(s, st, out);
     }},
    {"create the largest", [](State&) {},
     [](State& s) {
       corvath_grid* out = nullptr;
       const corvath_status st = corvath_grid_create(CORVATH_GRID_MAX_SIDE, 1, &out);
       // Only the status and the handle are kept; the cells of this grid are not read back for
       // comparison.
       Answer a{st};
       s.made.reset(out);
       return a;
     }},
    {"copy", with_grid,
     [](State& s) {
       corvath_grid* out = nullptr;
       const corvath_status st = corvath_grid_copy(s.grid.get(), &out);
       return made_answer(s, st, out);
     }},
    {"load_map_text", [](State&) {},
     [](State& s) {
       // Built once, in the first call, and reused by all later runs.
       static const std::string text = map_text();
       corvath_grid* out = nullptr;
       const corvath_status st = corvath_grid_load_map_text(text.data(), text.size(), &out, nullptr, 0);
       return made_answer(s, st, out);
     }},
    {"set_cells then a jump point search", with_grid,
     [](State& s) {
       Cells other = s.cells;
       // Row 35 becomes a wall with gaps at x = 0, 7, ... 84. Doing this again to cells that
       // already have the row changes nothing, so the repeated call starts from the updated
       // s.cells and still ends at the same answer.
       for (int32_t x = 0; x < kW; ++x) other.set(x, kH / 2, x % 7 != 0);
       const corvath_status st = corvath_grid_set_cells(s.grid.get(), other.walls.data(), kW);
       // When set_cells itself fails, s.cells keeps the old cells, and the test then checks that
       // the grid still has them.
       if (st != CORVATH_OK) return Answer{st};
       // The cells are in; the query after them rebuilds what depends on them.
       s.cells = other;
       s.edits = gridtest::edit_count(s.grid.get());
       return path_answer(s, CORVATH_METHOD_JUMP_POINT, {0, 0}, the_far_cell());
     },
     true},
    {"jump point search after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_JUMP_POINT, {0, 0}, the_far_cell());
     },
     true},
    {"jump point search with cells after cell edits", with_grid_after_cell_edits,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_JUMP_POINT, {0, 0}, the_far_cell(), CORVATH_QUERY_CELLS);
     },
     true},
    {"jump point search out of reach after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_JUMP_POINT, {0, 0}, kCut);
     },
     true},
    {"shortest path after cell edits", with_grid_after_cell_edits,
     [](State& s) {
       return shortest_answer(s, CORVATH_RULE_PASS_CORNER, {0, 0}, the_far_cell());
     },
     true},
    {"shortest path without corner cutting after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       return shortest_answer(s, CORVATH_RULE_NO_CORNER_CUT, {0, 0}, the_far_cell());
     },
     true},
    {"set_costs on a grid without a layer", with_grid,
     [](State& s) {
       // Every cell gets cost 3, so after a successful call the cost read at (5, 5) puts 3 in the
       // value.
       std::vector<uint8_t> costs(static_cast<size_t>(kW) * kH, 3);
       Answer a{corvath_grid_set_costs_u8(s.grid.get(), costs.data(), kW)};
       float cost = 0;
       corvath_grid_get_cost(s.grid.get(), 5, 5, &cost);
       a.value = static_cast<uint64_t>(cost);
       // Taken again only on success; after a failure the counter has to be the one from before
       // the call.
       if (a.status == CORVATH_OK) s.edits = gridtest::edit_count(s.grid.get());
       return a;
     }},
    {"copy with costs", with_grid_and_costs,
     [](State& s) {
       corvath_grid* out = nullptr;
       const corvath_status st = corvath_grid_copy(s.grid.get(), &out);
       Answer a = made_answer(s, st, out);
       float cost = 0;
       // A failed copy leaves nothing to read, and the cost stays 0. A good copy carries the
       // layer, and the value becomes 5.
       if (out) corvath_grid_get_cost(out, 3, 4, &cost);
       a.value = static_cast<uint64_t>(cost);
       return a;
     }},
    {"least-cost search on costs", with_grid_and_costs,
     [](State& s) {
       return least_cost_answer(s, CORVATH_RULE_PASS_CORNER, {0, 0}, the_far_cell());
     },
     true},
    {"four-way search out of reach", with_grid_after_bulk_edit,
     [](State& s) {
       return least_cost_answer(s, CORVATH_RULE_FOUR_WAY, {0, 0}, kCut);
     },
     true},
    {"free-diagonal search with costs on a used search memory",
     [](State& s) {
       with_grid_and_costs(s);
       // A short search first, so the measured call meets a search memory that has already been
       // used and then has to serve a much longer query.
       least_cost_answer(s, CORVATH_RULE_FREE_DIAGONAL, {0, 0}, {2, 2});
     },
     [](State& s) {
       return least_cost_answer(s, CORVATH_RULE_FREE_DIAGONAL, {0, 0}, the_far_cell());
     },
     true},
    {"any-angle path after cell edits", with_grid_after_cell_edits,
     [](State& s) {
       return any_angle_answer(s, {0, 0}, the_far_cell(), 0);
     },
     true},
    {"any-angle path between centres after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       return any_angle_answer(s, {0, 0}, the_far_cell(), CORVATH_QUERY_CENTRES);
     },
     true},
    {"landmarks under costs built and packed by prepare", with_grid_and_costs,
     [](State& s) {
       // Only the status is compared here. What the sweep adds is the check that a failed build
       // leaves no memory behind and that a second one succeeds.
       return Answer{corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_FREE_DIAGONAL)};
     }},
    {"any-angle corner graph built by prepare", with_grid_after_cell_edits,
     [](State& s) {
       return Answer{corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER)};
     }},
    {"any-angle corner graph patched by prepare after cell edits",
     [](State& s) {
       with_grid(s);
       corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER);
       // Cells in rows 0, 17, 34, 51 and 68 are flipped and stay flipped, unlike those of
       // with_grid_after_cell_edits, so the graph built above no longer fits the walls when the
       // measured call begins.
       for (int32_t y = 0; y < kH; y += 17) corvath_grid_set_wall(s.grid.get(), 30, y, !s.cells.wall(30, y));
       s.cells = gridtest::read_cells(s.grid.get());
     },
     [](State& s) {
       return Answer{corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER)};
     }},
    {"any-angle path on a prepared grid",
     [](State& s) {
       // Built to the end here: queries build it in steps timed by the clock.
       with_grid(s);
       corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER);
     },
     [](State& s) {
       return any_angle_answer(s, {0, 0}, the_far_cell(), 0);
     },
     true},
    {"A* on a new search memory", with_grid_after_bulk_edit,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_ASTAR, {0, 0}, the_far_cell(), CORVATH_QUERY_CELLS);
     },
     true},
    {"A* on a used search memory",
     [](State& s) {
       with_grid(s);
       // The short search to (3, 3) falls in the setup, so what it asks for is not counted.
       path_answer(s, CORVATH_METHOD_ASTAR, {0, 0}, {3, 3});
     },
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_ASTAR, {0, 0}, the_far_cell());
     },
     true},
    {"A* out of reach", with_grid_after_bulk_edit,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_ASTAR, {0, 0}, kCut);
     },
     true},
    {"same_region after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       int32_t same = -1;
       const corvath_status st = corvath_same_region(s.grid.get(), 0, 0, kCut.x, kCut.y, &same);
       int32_t same2 = -1;
       const corvath_status st2 =
           corvath_same_region(s.grid.get(), 0, 0, the_far_cell().x, the_far_cell().y, &same2);
       // The first failure decides the status. The second question is asked even then.
       Answer a{st != CORVATH_OK ? st : st2};
       // Both answers fit in one number: 0 for the sealed cell and 1 for the far one give 1, while
       // the two the other way round would give 2.
       a.value = static_cast<uint64_t>(same * 2 + same2);
       return a;
     }},
    {"same_region after cell edits", with_grid_after_cell_edits,
     [](State& s) {
       int32_t same = -1;
       const corvath_status st =
           corvath_same_region(s.grid.get(), 0, 0, the_far_cell().x, the_far_cell().y, &same);
       Answer a{st};
       a.value = static_cast<uint64_t>(same);
       return a;
     }},
    {"distance field with its flow after cell edits", with_grid_after_cell_edits,
     [](State& s) { return field_answer(s, INFINITY); }},
    {"distance field within a budget on a used search memory",
     [](State& s) {
       with_grid(s);
       // A field of budget 3 is left in the search memory, so the larger one of budget 25 has to
       // replace it.
       field_answer(s, 3.0);
     },
     [](State& s) { return field_answer(s, 25.0); }},
    {"nearest of many goals after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       const std::vector<corvath_point> starts = {{0, 0}, {3, 4}};
       // The first goal is sealed off, so the answer has to come from a later place in the list.
       const std::vector<corvath_point> goals = {kCut, the_far_cell(), {20, 20}, {40, 9}};
       corvath_nearest_query q = corvath_nearest_query_init();
       q.starts = starts.data();
       q.start_count = starts.size();
       q.goals = goals.data();
       q.goal_count = goals.size();
       q.flags = CORVATH_QUERY_CELLS;
       size_t goal = 0;
       // The braces again fix the order: the search first, then its points. The goal index is read
       // after both.
       Answer a{corvath_find_nearest(s.search.get(), s.grid.get(), &q, &goal, nullptr),
                gridtest::path_points(s.search.get())};
       a.value = goal;
       return a;
     },
     true},
    {"nearest of many goals from one start",
     [](State& s) {
       // Its shortest-path queries would build the landmarks in steps timed
       // by the clock, so that the requests differ from run to run.
       with_grid(s);
       corvath_grid_prepare(s.grid.get(), CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT);
     },
     [](State& s) {
       const corvath_point start{0, 0};
       const std::vector<corvath_point> goals = {kCut, the_far_cell(), {20, 20}, {40, 9}};
       corvath_nearest_query q = corvath_nearest_query_init();
       // Points at a local that must outlive the call, since the query does not hold the start
       // itself.
       q.starts = &start;
       q.start_count = 1;
       q.goals = goals.data();
       q.goal_count = goals.size();
       q.rule = CORVATH_RULE_NO_CORNER_CUT;
       size_t goal = 0;
       Answer a{corvath_find_nearest(s.search.get(), s.grid.get(), &q, &goal, nullptr),
                gridtest::path_points(s.search.get())};
       a.value = goal;
       return a;
     },
     true},
    {"closest reachable cell after a bulk edit", with_grid_after_bulk_edit,
     [](State& s) {
       return path_answer(s, CORVATH_METHOD_SHORTEST, {0, 0}, kCut,
                          CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CELLS);
     },
     true},
    {"closest reachable cell among equally near ones", with_walled_disc,
     [](State& s) {
       // The goal is the centre of the disc and so a wall, which leaves only a closest cell as an
       // answer.
       return path_answer(s, CORVATH_METHOD_SHORTEST, {3, 60}, kDisc,
                          CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CELLS);
     },
     true},
    {"nearest of many goals behind a wall", with_walled_disc,
     [](State& s) {
       const corvath_point start{kDisc.x, kDisc.y - 12};
       // The start is (45, 23) and the first goal (45, 44), 21 steps straight down on open ground.
       // The disc blocks rows 28 to 42 of that column, so the real way is longer than the estimate
       // for the three goals behind it.
       const std::vector<corvath_point> goals = {{kDisc.x, kDisc.y + 9},
                                                 {kDisc.x - 2, kDisc.y + 9},
                                                 {kDisc.x + 3, kDisc.y + 9},
                                                 {0, 0},
                                                 {kW - 1, 0}};
       corvath_nearest_query q = corvath_nearest_query_init();
       q.starts = &start;
       q.start_count = 1;
       q.goals = goals.data();
       q.goal_count = goals.size();
       q.flags = CORVATH_QUERY_CELLS;
       size_t goal = 0;
       Answer a{corvath_find_nearest(s.search.get(), s.grid.get(), &q, &goal, nullptr),
                gridtest::path_points(s.search.get())};
       a.value = goal;
       return a;
     },
     true},
    {"region_fill on a new search memory", with_grid,
     [](State& s) {
       std::vector<uint8_t> mask(static_cast<size_t>(kW) * kH);
       uint64_t cells = 0;
       Answer a{corvath_region_fill(s.search.get(), s.grid.get(), 0, 0, mask.data(), kW, &cells)};
       a.value = cells;
       a.made = Cells(kW, kH);
       // The mask travels in the walls vector so that operator== compares it cell by cell, next to
       // the count.
       a.made.walls = mask;
       return a;
     }},
};

// Holds the accessor rather than the pool, so the table can be set up without touching any pool.
struct PoolRef {
  const char* name;
  MemoryPool& (*pool)();
};

// The order here sets the index used in Levels::pools and in the test's request counts.
const PoolRef kPools[] = {{"bitmap", bitmap_pool},
                          {"list", list_pool},
                          {"heap", heap_pool},
                          {"heap index", heap_index_pool},
                          {"node table", node_table_pool}};

struct Levels {
  PoolStats pools[std::size(kPools)];
  size_t live_tables;
};

Levels levels_now() {
  Levels l{};
  for (size_t i = 0; i < std::size(kPools); ++i) l.pools[i] = pool_stats(kPools[i].pool());
  l.live_tables = node_table_memory().live_tables;
  return l;
}

// Gives an empty string when the levels agree, so a failed comparison with "" prints which pool
// differs and by how much. Only live blocks and bytes count; the request counter grows with each
// run and is left out.
std::string compare(const Levels& a, const Levels& b) {
  std::string out;
  for (size_t i = 0; i < std::size(kPools); ++i)
    if (a.pools[i].live_blocks != b.pools[i].live_blocks || a.pools[i].live_bytes != b.pools[i].live_bytes)
      out += std::string(kPools[i].name) + " pool: " + std::to_string(a.pools[i].live_blocks) + " blocks / " +
             std::to_string(a.pools[i].live_bytes) + " bytes before, " +
             std::to_string(b.pools[i].live_blocks) + " / " + std::to_string(b.pools[i].live_bytes) +
             " after; ";
  if (a.live_tables != b.live_tables) out += "node tables live differ; ";
  return out;
}

// Added up over all scenarios and printed once by Figures.
uint64_t g_faults = 0;

class GridFaults : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    the_far_cell();  // the reference's statics, before any level is taken
    node_table_set_caching(false);
  }
  // Runs even when the test body stops at a failed assertion, so caching is back on for the tests
  // that follow.
  void TearDown() override { node_table_set_caching(true); }
};

// Both the measured run and each failing run begin here, which gives them the same start. The
// cells are read from the grid after the setup, so edits made there are part of the expected
// state. Scenarios without a grid skip both reads.
void start(const Scenario& sc, State& s) {
  sc.setup(s);
  if (s.grid) s.edits = gridtest::edit_count(s.grid.get());
  if (s.grid) s.cells = gridtest::read_cells(s.grid.get());
}

// A first run without failures gives the wanted answer and the number of requests per pool. Each
// later run builds a new State, lets one request fail, checks the outcome and calls again. The
// work grows with the number of requests, as every round repeats the setup.
TEST_P(GridFaults, EveryRequestOfEveryPoolFails) {
  const Scenario& sc = GetParam();
  const Levels empty = levels_now();
  Answer want;
  std::vector<uint64_t> requests(std::size(kPools));
  {
    State s;
    start(sc, s);
    std::vector<uint64_t> first(std::size(kPools));
    // The counters run on from earlier tests, so they are noted after the setup and subtracted
    // after the call.
    for (size_t i = 0; i < std::size(kPools); ++i) first[i] = pool_stats(kPools[i].pool()).requests;
    want = sc.call(s);
    for (size_t i = 0; i < std::size(kPools); ++i)
      requests[i] = pool_stats(kPools[i].pool()).requests - first[i];
  }
  ASSERT_EQ(compare(empty, levels_now()), "") << "a clean run holds memory after its handles are freed";
  // A sealed goal may rightly end without a path. Every other scenario has to succeed, fully or
  // with a partial path, or the sweep would be comparing failures with failures.
  if (std::string(sc.name).find("out of reach") == std::string::npos) {
    ASSERT_TRUE(want.status == CORVATH_OK || want.status == CORVATH_PARTIAL_PATH) << want.status;
  }
  uint64_t total = 0, lost = 0;
  // Requests are numbered from 1, and a pool the call never used gets no round.
  for (size_t p = 0; p < std::size(kPools); ++p)
    for (uint64_t k = 1; k <= requests[p]; ++k) {
      SCOPED_TRACE(::testing::Message() << kPools[p].name << " pool, request " << k << " of " << requests[p]);
      {
        State s;
        start(sc, s);
        // Copies from before the call, as the set_cells scenario overwrites both fields of the
        // State.
        const Cells cells = s.cells;
        const uint64_t edits = s.edits;
        MemoryPool& pool = kPools[p].pool();
        // Armed only after the setup, so that k counts the requests of the call alone.
        pool_fail_nth(pool, k);
        const Answer got = sc.call(s);
        // The pool's fail_at is back at 0 once the failure has happened. It has to be read before
        // the next line, which sets it to 0 in any case.
        const bool fired = pool.fail_at == 0;
        pool_fail_nth(pool, 0);
        ASSERT_TRUE(fired) << "the call made fewer requests than when measured";
        ++total;
        if (got.status == CORVATH_NO_MEMORY) {
          ++lost;
          EXPECT_FALSE(s.made) << "a handle made despite the failure";
          EXPECT_TRUE(got.points.empty());
          if (sc.query) {
            EXPECT_TRUE(gridtest::path_points(s.search.get()).empty());
          }
        } else {
          // Some requests are optional, and losing one may cost speed but not change the result.
          EXPECT_TRUE(got == want) << "an answer despite the failure must be the right one (status "
                                   << got.status << ")";
        }
        if (s.grid) {
          EXPECT_EQ(gridtest::read_cells(s.grid.get()), s.cells) << "the grid changed";
          // rfind with position 0 matches only at the start of the name. That scenario is excused
          // because its query can run out of memory after the new cells are already in.
          if (got.status == CORVATH_NO_MEMORY && std::string(sc.name).rfind("set_cells", 0) != 0) {
            EXPECT_EQ(gridtest::read_cells(s.grid.get()), cells);
            EXPECT_EQ(gridtest::edit_count(s.grid.get()), edits) << "the edit counter moved";
          }
        }
        // Usable afterwards: the same call answers as without failures.
        s.made.reset();
        // The same State is used on purpose: the grid and search that went through the failure
        // must still work.
        const Answer again = sc.call(s);
        EXPECT_TRUE(again == want) << "the call after the failure answers differently (status "
                                   << again.status << ")";
      }
      ASSERT_EQ(compare(empty, levels_now()), "") << "memory held after every handle was freed";
    }
  g_faults += total;
  // A call that made no requests passes. One that did must have lost its answer at least once.
  if (total > 0) {
    EXPECT_GT(lost, 0u) << "no failure cost the answer: the sweep reached nothing";
  }
}

// GoogleTest allows only letters, digits and underscores in these names, so everything else is
// dropped: "A* out of reach" becomes "Aoutofreach".
INSTANTIATE_TEST_SUITE_P(GridApi, GridFaults, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A global environment's TearDown runs once, after the last test, when g_faults has its final sum.
class Figures : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("grid API fault injection: %llu faults injected\n",
                static_cast<unsigned long long>(g_faults));
  }
};

// The variable exists only to have the registration run before main starts the tests. GoogleTest
// takes ownership of the object and deletes it.
const auto* const g_figures = ::testing::AddGlobalTestEnvironment(new Figures);

}  // namespace
