// Queries on a grid against the library's exports on the same walls: the
// jump point search gives exactly JPS_Fast's waypoints and A* exactly
// A_pathfind's cells, also after single-cell and bulk edits between
// queries, on both ways a square area maps onto a grid of the API:
//   Walled: the user's n x n cells are the whole area, its border walled by
//     the user (engine area n + 8, shifted by the ring);
//   Inner: the user's (n - 2) x (n - 2) cells are the area inside the
//     border (engine area n, the same bits as the exports' area).
// Every answer is also checked on its own: a valid path under the move
// rule, CORVATH_QUERY_CELLS consistent with the waypoints, the octile
// length, the expanded count, path_copy's capacities, and "no path"
// exactly when a breadth-first search finds none.
#include <gtest/gtest.h>

#include <ostream>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "tests/grid/grid_test_support.h"

namespace {

using gridtest::Cells;

enum class Mapping { Walled, Inner };

struct Layout {
  const char* name;
  int32_t side;
  std::function<void(int32_t, std::mt19937&)> build;  // into the exports' area
};

const Layout kLayouts[] = {
    {"rooms8_64", 64, [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 8, 0.6, 0.03, r); }},
    {"rooms16_128", 128, [](int32_t n, std::mt19937& r) { testsupport::build_rooms(n, 16, 0.8, 0.02, r); }},
    {"scatter20_64", 64, [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.20, r); }},
    {"scatter35_96", 96, [](int32_t n, std::mt19937& r) { testsupport::build_scatter(n, 0.35, r); }},
    {"maze1_64", 64, [](int32_t n, std::mt19937& r) { testsupport::build_maze(n, 1, 0.05, r); }},
    {"maze3_128", 128, [](int32_t n, std::mt19937& r) { testsupport::build_maze(n, 3, 0.1, r); }},
    {"blocks_128", 128, [](int32_t n, std::mt19937& r) { testsupport::build_blocks(n, 60, 14, r); }},
    {"open_16", 16, [](int32_t n, std::mt19937&) { CreateArea(n); }},
};

struct Param {
  Layout layout;
  Mapping mapping;
};

// The exports' area and the API grid side by side.
struct Pair {
  int32_t side = 0;  // of the exports' area
  Mapping mapping = Mapping::Walled;
  gridtest::GridPtr grid;
  Cells cells;  // the API grid's cells
  PathContext* context = nullptr;

  int32_t shift() const { return mapping == Mapping::Inner ? 1 : 0; }
  corvath_point to_user(int32_t x, int32_t y) const { return {x - shift(), y - shift()}; }
};

Pair make_pair(const Param& p, std::mt19937& rng) {
  Pair pair;
  pair.side = p.layout.side;
  pair.mapping = p.mapping;
  p.layout.build(pair.side, rng);
  const testsupport::GridView area = testsupport::snapshot_area(pair.side);
  const int32_t n = p.mapping == Mapping::Inner ? pair.side - 2 : pair.side;
  pair.cells = Cells(n, n);
  for (int32_t y = 0; y < n; ++y)
    for (int32_t x = 0; x < n; ++x) pair.cells.set(x, y, area.wall(x + pair.shift(), y + pair.shift()));
  pair.grid = gridtest::grid_of(pair.cells);
  pair.context = A_NewPath();
  return pair;
}

std::vector<corvath_point> exports_path(const Pair& pair, PathList* list) {
  std::vector<corvath_point> out;
  for (const PathPoint& p : testsupport::points_of(list)) out.push_back(pair.to_user(p.X, p.Y));
  return out;
}

// The checks that need no reference: what one answer must hold on its own.
void check_answer(const Pair& pair, corvath_search* search, const gridtest::Found& f, corvath_method method,
                  corvath_point a, corvath_point b, bool with_cells) {
  const bool reach = gridtest::reachable(pair.cells, a, b);
  ASSERT_EQ(f.status, reach ? CORVATH_OK : CORVATH_NO_PATH) << a << " -> " << b;
  double length = -1;
  uint64_t expanded = 0;
  size_t needed = 99;
  ASSERT_EQ(corvath_path_length(search, &length), CORVATH_OK);
  ASSERT_EQ(corvath_search_expanded(search, &expanded), CORVATH_OK);
  const std::vector<corvath_point> cells = gridtest::path_cells(search);
  if (!reach) {
    EXPECT_TRUE(f.points.empty());
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(length, 0.0);
    EXPECT_EQ(corvath_path_copy(search, nullptr, 0, &needed), CORVATH_OK);
    EXPECT_EQ(needed, 0u);
    return;
  }
  EXPECT_EQ(gridtest::check_path(pair.cells, f.points, a, b, method == CORVATH_METHOD_ASTAR), "")
      << a << " -> " << b;
  EXPECT_NEAR(length, gridtest::octile_length(f.points), 1e-9);
  EXPECT_GT(expanded, 0u);

  // The caller's array: one point short is refused with the size needed and
  // nothing written; the exact size takes the path.
  const size_t n = f.points.size();
  std::vector<corvath_point> out(n + 1, corvath_point{-7, -7});
  EXPECT_EQ(corvath_path_copy(search, nullptr, 0, &needed), CORVATH_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, n);
  needed = 0;
  EXPECT_EQ(corvath_path_copy(search, out.data(), n - 1, &needed), CORVATH_BUFFER_TOO_SMALL);
  EXPECT_EQ(needed, n);
  for (const corvath_point p : out) EXPECT_EQ(p, (corvath_point{-7, -7}));
  EXPECT_EQ(corvath_path_copy(search, out.data(), n, &needed), CORVATH_OK);
  out.pop_back();
  EXPECT_EQ(out, f.points);

  if (!with_cells) {
    EXPECT_TRUE(cells.empty()) << "cells listed without CORVATH_QUERY_CELLS";
    return;
  }
  // Every cell, one step apart, passing every waypoint in order.
  EXPECT_EQ(gridtest::check_path(pair.cells, cells, a, b, true), "");
  size_t next = 0;
  for (const corvath_point c : cells)
    if (next < f.points.size() && c == f.points[next]) ++next;
  EXPECT_EQ(next, f.points.size()) << "a waypoint is not among the cells";
  EXPECT_NEAR(gridtest::octile_length(cells), length, 1e-9);
  if (method == CORVATH_METHOD_ASTAR) {
    EXPECT_EQ(cells, f.points);
  }
}

// One query both ways, compared; true when there was a path.
bool compare(Pair& pair, corvath_search* search, corvath_method method, testsupport::Cell a_area,
             testsupport::Cell b_area, bool with_cells) {
  const corvath_point a = pair.to_user(a_area.x, a_area.y), b = pair.to_user(b_area.x, b_area.y);
  SCOPED_TRACE(::testing::Message() << (method == CORVATH_METHOD_ASTAR ? "A* " : "JPS ") << a << " -> " << b);
  PathList list;
  PathList_Init(&list);
  const int32_t found = method == CORVATH_METHOD_ASTAR
                            ? A_pathfind(pair.context, a_area.x, a_area.y, b_area.x, b_area.y, &list)
                            : JPS_Fast(a_area.x, a_area.y, b_area.x, b_area.y, &list);
  const std::vector<corvath_point> want = exports_path(pair, &list);
  PathList_Free(&list);
  const gridtest::Found f =
      gridtest::find(search, pair.grid.get(), method, a, b, with_cells ? CORVATH_QUERY_CELLS : 0);
  EXPECT_EQ(f.status, found ? CORVATH_OK : CORVATH_NO_PATH);
  EXPECT_EQ(f.points, want);
  check_answer(pair, search, f, method, a, b, with_cells);
  return found == 1;
}

testsupport::Cell random_free_area_cell(const Pair& pair, std::mt19937& rng) {
  const corvath_point p = gridtest::random_free(pair.cells, rng);
  return {p.x + pair.shift(), p.y + pair.shift()};
}

void PrintTo(const Param& p, std::ostream* os) {
  *os << p.layout.name << (p.mapping == Mapping::Inner ? " inner" : " walled");
}

class SameAsExports : public ::testing::TestWithParam<Param> {};

TEST_P(SameAsExports, PathsMatchWithEditsBetweenQueries) {
  const uint32_t seed = testsupport::test_seed(1800);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CORVATH_TEST_SEED)");
  std::mt19937 rng(seed);
  Pair pair = make_pair(GetParam(), rng);
  ASSERT_TRUE(pair.grid);
  ASSERT_NE(pair.context, nullptr);
  gridtest::SearchPtr search = gridtest::new_search();
  const int32_t n = pair.side;
  int32_t paths = 0, queries = 0;
  for (int32_t round = 0; round < 12; ++round) {
    for (int32_t q = 0; q < 6; ++q) {
      const testsupport::Cell a = random_free_area_cell(pair, rng), b = random_free_area_cell(pair, rng);
      for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR})
        paths += compare(pair, search.get(), method, a, b, q % 2 == 0), ++queries;
    }
    if (::testing::Test::HasFatalFailure()) return;
    if (round == 6) {
      // A bulk edit on the API's side (one rebuild), cell by cell on the
      // exports' side: a wall block with a free hole in it.
      const int32_t x0 = testsupport::pick(rng, 1, n - 12), y0 = testsupport::pick(rng, 1, n - 12);
      for (int32_t y = y0; y < y0 + 10; ++y)
        for (int32_t x = x0; x < x0 + 10; ++x) {
          const bool hole = x > x0 + 2 && x < x0 + 6 && y > y0 + 2 && y < y0 + 6;
          hole ? DeleteWall(x, y) : AddWall(x, y);
          const corvath_point u = pair.to_user(x, y);
          if (pair.cells.inside(u.x, u.y)) pair.cells.set(u.x, u.y, !hole);
        }
      gridtest::write_cells(pair.grid.get(), pair.cells);
      continue;
    }
    // Single cells inside the border, both ways at once.
    for (int32_t e = 0; e < 1 + round; ++e) {
      const int32_t x = testsupport::pick(rng, 1, n - 2), y = testsupport::pick(rng, 1, n - 2);
      const bool wall = testsupport::chance(rng, 0.5);
      wall ? AddWall(x, y) : DeleteWall(x, y);
      const corvath_point u = pair.to_user(x, y);
      ASSERT_EQ(corvath_grid_set_wall(pair.grid.get(), u.x, u.y, wall), CORVATH_OK);
      pair.cells.set(u.x, u.y, wall);
    }
  }
  EXPECT_GT(paths, queries / 3) << "too few queries found a path to compare";
}

INSTANTIATE_TEST_SUITE_P(GridApi, SameAsExports, ::testing::ValuesIn([] {
                           std::vector<Param> params;
                           for (const Layout& l : kLayouts)
                             for (Mapping m : {Mapping::Walled, Mapping::Inner}) params.push_back({l, m});
                           return params;
                         }()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(info.param.layout.name) +
                                  (info.param.mapping == Mapping::Inner ? "_inner" : "_walled");
                         });

TEST(GridApiQueries, StartAtTheGoalIsAPathOfOnePoint) {
  CreateArea(16);
  AddWall(4, 4);
  PathContext* context = A_NewPath();
  gridtest::GridPtr grid = gridtest::new_grid(14, 14);
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 3, 3, 1), CORVATH_OK);
  gridtest::SearchPtr search = gridtest::new_search();
  for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR})
    for (const corvath_point p : {corvath_point{0, 0}, corvath_point{5, 7}, corvath_point{13, 13}}) {
      PathList list;
      PathList_Init(&list);
      const int32_t found = method == CORVATH_METHOD_ASTAR
                                ? A_pathfind(context, p.x + 1, p.y + 1, p.x + 1, p.y + 1, &list)
                                : JPS_Fast(p.x + 1, p.y + 1, p.x + 1, p.y + 1, &list);
      const size_t exported = static_cast<size_t>(PathList_Size(&list));
      PathList_Free(&list);
      const gridtest::Found f = gridtest::find(search.get(), grid.get(), method, p, p, CORVATH_QUERY_CELLS);
      ASSERT_EQ(found, 1);
      ASSERT_EQ(f.status, CORVATH_OK);
      EXPECT_EQ(f.points.size(), exported);
      EXPECT_EQ(f.points, std::vector<corvath_point>{p});
      EXPECT_EQ(gridtest::path_cells(search.get()), std::vector<corvath_point>{p});
      double length = -1;
      ASSERT_EQ(corvath_path_length(search.get(), &length), CORVATH_OK);
      EXPECT_EQ(length, 0.0);
    }
}

TEST(GridApiQueries, AWallAtEitherEndIsNoPath) {
  gridtest::GridPtr grid = gridtest::new_grid(12, 5);
  gridtest::SearchPtr search = gridtest::new_search();
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 0, 0, 1), CORVATH_OK);
  ASSERT_EQ(corvath_grid_set_wall(grid.get(), 11, 4, 1), CORVATH_OK);
  // A path first, so that a refusal visibly empties it.
  for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR})
    for (const auto& [a, b] : {std::pair{corvath_point{0, 0}, corvath_point{5, 2}},
                               std::pair{corvath_point{5, 2}, corvath_point{11, 4}},
                               std::pair{corvath_point{0, 0}, corvath_point{0, 0}},
                               std::pair{corvath_point{0, 0}, corvath_point{11, 4}}}) {
      ASSERT_EQ(gridtest::find(search.get(), grid.get(), method, {1, 1}, {10, 3}).status, CORVATH_OK);
      const gridtest::Found f = gridtest::find(search.get(), grid.get(), method, a, b, CORVATH_QUERY_CELLS);
      EXPECT_EQ(f.status, CORVATH_NO_PATH) << a << " -> " << b;
      EXPECT_TRUE(f.points.empty());
      EXPECT_TRUE(gridtest::path_cells(search.get()).empty());
      double length = -1;
      ASSERT_EQ(corvath_path_length(search.get(), &length), CORVATH_OK);
      EXPECT_EQ(length, 0.0);
    }
}

TEST(GridApiQueries, NonSquareGridsWithEditsAgreeWithBreadthFirstSearch) {
  const uint32_t seed = testsupport::test_seed(1801);
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (CORVATH_TEST_SEED)");
  std::mt19937 rng(seed);
  gridtest::SearchPtr search = gridtest::new_search();
  for (const auto& [w, h] :
       {std::pair{50, 13}, std::pair{13, 50}, std::pair{1, 40}, std::pair{77, 2}, std::pair{100, 61}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    Pair pair;
    pair.cells = gridtest::random_cells(w, h, 0.3, rng);
    pair.grid = gridtest::grid_of(pair.cells);
    for (int32_t i = 0; i < 60; ++i) {
      const corvath_point a = gridtest::random_free(pair.cells, rng),
                          b = gridtest::random_free(pair.cells, rng);
      for (corvath_method method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR}) {
        const gridtest::Found f =
            gridtest::find(search.get(), pair.grid.get(), method, a, b, i % 2 ? CORVATH_QUERY_CELLS : 0);
        check_answer(pair, search.get(), f, method, a, b, i % 2 != 0);
      }
      const int32_t x = testsupport::pick(rng, 0, w - 1), y = testsupport::pick(rng, 0, h - 1);
      const bool wall = testsupport::chance(rng, 0.3);
      ASSERT_EQ(corvath_grid_set_wall(pair.grid.get(), x, y, wall), CORVATH_OK);
      pair.cells.set(x, y, wall);
    }
  }
}

}  // namespace
