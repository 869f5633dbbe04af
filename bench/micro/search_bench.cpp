// Micro-benchmarks: the straight scans on a free row of 1024 cells
// (cells_per_ns), JPS_Fast and A_pathfind on 1024 areas (random walls,
// rooms, a maze) over a fixed set of queries, calls that do nothing but set
// up and tear down (start = goal), and the diagonal walks' event maps: a
// full build per side, and the update after one wall edit.
//
//   search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common/path_list.h"
#include "pathfinding/process_grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/pathfinding_exports.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/jump_scan_testing.h"
#include "test_support/shortest_reference.h"

namespace {

constexpr int32_t kSide = 1024;

// Cells examined by one scan from `from` to the border wall, both included.
void report_cells(benchmark::State& state, int64_t cells_per_scan) {
  state.counters["cells_per_ns"] =
      benchmark::Counter(static_cast<double>(cells_per_scan) * static_cast<double>(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate);
}

template <bool kHigher, bool kColumns>
void BM_ScanFreeLine(benchmark::State& state) {
  CreateArea(kSide);
  const uint8_t* map = kColumns ? g_grid.wall_columns : g_grid.wall_rows;
  int32_t pos = kHigher ? 1 : kSide - 2;
  int32_t line = kSide / 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pos);
    benchmark::DoNotOptimize(line);
    int32_t r = kHigher ? JPS_ScanHigher(pos, line, map, -1, -1) : JPS_ScanLower(pos, line, map, -1, -1);
    benchmark::DoNotOptimize(r);
  }
  report_cells(state, kSide - 1);  // from the start to the border wall
}
BENCHMARK(BM_ScanFreeLine<true, false>)->Name("ScanHigher/free_row");
BENCHMARK(BM_ScanFreeLine<false, false>)->Name("ScanLower/free_row");
BENCHMARK(BM_ScanFreeLine<true, true>)->Name("ScanHigher/free_column");
BENCHMARK(BM_ScanFreeLine<false, true>)->Name("ScanLower/free_column");

struct Query {
  int32_t sx, sy, gx, gy;
};

enum Map { kScatter10, kScatter20, kScatter30, kRooms, kMaze };

// The map the area holds; -1 when it holds none of them.
int g_prepared = -1;

// The area and its queries are rebuilt only when the map changes.
const std::vector<Query>& prepare(int map) {
  static std::vector<Query> queries;
  if (g_prepared == map) return queries;
  std::mt19937 rng(2026 + map);
  switch (map) {
    case kScatter10: testsupport::build_scatter(kSide, 0.10, rng); break;
    case kScatter20: testsupport::build_scatter(kSide, 0.20, rng); break;
    case kScatter30: testsupport::build_scatter(kSide, 0.30, rng); break;
    case kRooms: testsupport::build_rooms(kSide, 32, 0.8, 0.02, rng); break;
    default: testsupport::build_maze(kSide, 8, 0.05, rng); break;
  }
  const auto g = testsupport::snapshot_area(kSide);
  queries.clear();
  while (queries.size() < 16) {
    auto [sx, sy] = testsupport::random_free_cell(g, rng);
    auto [gx, gy] = testsupport::random_free_cell(g, rng);
    if (testsupport::reachable(g, {sx, sy}, {gx, gy})) queries.push_back({sx, sy, gx, gy});
  }
  g_prepared = map;
  return queries;
}

const char* map_name(int map) {
  static const char* names[] = {"scatter10", "scatter20", "scatter30", "rooms32", "maze8"};
  return names[map];
}

// One iteration runs every query of the map once; us_per_query is the
// mean time of one search.
void report_queries(benchmark::State& state, size_t queries, size_t found, size_t points, const char* unit) {
  const double n = static_cast<double>(queries) * static_cast<double>(state.iterations());
  state.counters["us_per_query"] =
      benchmark::Counter(n / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["found"] = static_cast<double>(found) / n;
  state.counters[unit] = static_cast<double>(points) / n;
}

void BM_Jps(benchmark::State& state) {
  const auto& queries = prepare(static_cast<int>(state.range(0)));
  state.SetLabel(map_name(static_cast<int>(state.range(0))));
  PathList list;
  PathList_Init(&list);
  size_t found = 0, points = 0;
  for (auto _ : state)
    for (const Query& q : queries) {
      found += static_cast<size_t>(JPS_Fast(q.sx, q.sy, q.gx, q.gy, &list));
      points += static_cast<size_t>(PathList_Size(&list));
    }
  report_queries(state, queries.size(), found, points, "waypoints");
  PathList_Free(&list);
}

void BM_AStar(benchmark::State& state) {
  const auto& queries = prepare(static_cast<int>(state.range(0)));
  state.SetLabel(map_name(static_cast<int>(state.range(0))));
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  size_t found = 0, points = 0;
  for (auto _ : state)
    for (const Query& q : queries) {
      found += static_cast<size_t>(A_pathfind(context, q.sx, q.sy, q.gx, q.gy, &list));
      points += static_cast<size_t>(PathList_Size(&list));
    }
  report_queries(state, queries.size(), found, points, "cells");
  PathList_Free(&list);
}

// Time per iteration is that of all 16 queries of the map.
BENCHMARK(BM_Jps)->Name("JPS_Fast")->DenseRange(kScatter10, kMaze)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AStar)->Name("A_pathfind")->DenseRange(kScatter10, kMaze)->Unit(benchmark::kMillisecond);

void BM_JpsStartIsGoal(benchmark::State& state) {
  prepare(kScatter20);
  const Query q = prepare(kScatter20)[0];
  PathList list;
  PathList_Init(&list);
  for (auto _ : state) benchmark::DoNotOptimize(JPS_Fast(q.sx, q.sy, q.sx, q.sy, &list));
  PathList_Free(&list);
}
BENCHMARK(BM_JpsStartIsGoal)->Name("JPS_Fast/start_is_goal");

void BM_AStarStartIsGoal(benchmark::State& state) {
  const Query q = prepare(kScatter20)[0];
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  for (auto _ : state) benchmark::DoNotOptimize(A_pathfind(context, q.sx, q.sy, q.sx, q.sy, &list));
  PathList_Free(&list);
}
BENCHMARK(BM_AStarStartIsGoal)->Name("A_pathfind/start_is_goal");

// The walks' event maps: a full build on rooms of several sides (what the
// first search after CreateArea and a maze pays; the allocation included),
// and bringing them up to date after one wall edit (what a drag pays).
void BM_EventMapsBuild(benchmark::State& state) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  std::mt19937 rng(7);
  testsupport::build_rooms(side, 32, 0.8, 0.02, rng);
  g_prepared = -1;
  DiagonalEvents events;
  for (auto _ : state) {
    diagonal_events_release(g_grid);
    benchmark::DoNotOptimize(diagonal_events_current(g_grid, &events));
  }
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(side) * side * static_cast<double>(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventMapsBuild)
    ->Name("EventMaps/build")
    ->RangeMultiplier(2)
    ->Range(256, 4096)
    ->Unit(benchmark::kMillisecond);

void BM_EventMapsOneEdit(benchmark::State& state) {
  const int map = static_cast<int>(state.range(0));
  prepare(map);
  state.SetLabel(map_name(map));
  std::mt19937 rng(11);
  DiagonalEvents events;
  diagonal_events_current(g_grid, &events);
  for (auto _ : state) {
    const int32_t x = testsupport::pick(rng, 1, kSide - 2), y = testsupport::pick(rng, 1, kSide - 2);
    const bool wall = IsWall(x, y) != 0;
    if (wall)
      DeleteWall(x, y);
    else
      AddWall(x, y);
    benchmark::DoNotOptimize(diagonal_events_current(g_grid, &events));
    if (wall)
      AddWall(x, y);
    else
      DeleteWall(x, y);
    benchmark::DoNotOptimize(diagonal_events_current(g_grid, &events));
  }
  state.counters["us_per_edit"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventMapsOneEdit)->Name("EventMaps/one_edit")->DenseRange(kScatter10, kMaze);

// The shortest-path walks' event maps of one rule (argument 1: 0 toolkit,
// 1 no corner cut): a full build on rooms of several sides, allocation
// included, and bringing them up to date after one wall edit, on the maps
// above and on an open area (map 5: the longest lines to recompute).
void BM_ShortestEventsBuild(benchmark::State& state) {
  const int32_t side = static_cast<int32_t>(state.range(0));
  const MoveRule rule = state.range(1) ? MoveRule::kNoCornerCut : MoveRule::kToolkit;
  std::mt19937 rng(7);
  testsupport::build_rooms(side, 32, 0.8, 0.02, rng);
  g_prepared = -1;
  ShortestEvents events;
  for (auto _ : state) {
    shortest_events_release(g_grid);
    benchmark::DoNotOptimize(shortest_events_current(g_grid, rule, &events));
  }
  state.counters["ns_per_cell"] =
      benchmark::Counter(static_cast<double>(side) * side * static_cast<double>(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShortestEventsBuild)
    ->Name("ShortestEvents/build")
    ->ArgsProduct({{512, 1024, 4096}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The same build on grid records of other shapes than squares (arguments:
// width, height, rule), of about as many cells as a 1024 square: taller
// than wide, twice as wide (a second subtract for a map line) and wider
// still (a modulo per bit set).
void BM_ShortestEventsBuildShape(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0)), height = static_cast<int32_t>(state.range(1));
  const MoveRule rule = state.range(2) ? MoveRule::kNoCornerCut : MoveRule::kToolkit;
  Grid grid;
  if (!grid_build(grid, width, height)) {
    state.SkipWithError("no memory for the grid");
    return;
  }
  std::mt19937 rng(7);
  const testsupport::GridView walls = testsupport::random_walls_view(width, height, 0.02, 32, rng);
  for (int32_t y = 1; y < height - 1; ++y)
    for (int32_t x = 1; x < width - 1; ++x) grid_put_cell(grid, x, y, walls.wall(x, y));
  grid_note_bulk_edit(grid);
  ShortestEvents events;
  for (auto _ : state) {
    shortest_events_release(grid);
    benchmark::DoNotOptimize(shortest_events_current(grid, rule, &events));
  }
  state.counters["ns_per_cell"] = benchmark::Counter(
      static_cast<double>(grid_cells(grid)) * static_cast<double>(state.iterations()) / 1e9,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  PathContext* dropped = nullptr;
  size_t dropped_count = 0;
  grid_destroy(grid, &dropped, &dropped_count);
}
BENCHMARK(BM_ShortestEventsBuildShape)
    ->Name("ShortestEvents/build_shape")
    ->ArgsProduct({{1024}, {1024}, {0, 1}})
    ->ArgsProduct({{256}, {4096}, {0, 1}})
    ->ArgsProduct({{1536}, {768}, {0, 1}})
    ->ArgsProduct({{4096}, {256}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ShortestEventsOneEdit(benchmark::State& state) {
  const int map = static_cast<int>(state.range(0));
  const MoveRule rule = state.range(1) ? MoveRule::kNoCornerCut : MoveRule::kToolkit;
  if (map <= kMaze) {
    prepare(map);
    state.SetLabel(map_name(map));
  } else {
    CreateArea(kSide);
    g_prepared = -1;
    state.SetLabel("open");
  }
  std::mt19937 rng(11);
  ShortestEvents events;
  shortest_events_current(g_grid, rule, &events);
  for (auto _ : state) {
    const int32_t x = testsupport::pick(rng, 1, kSide - 2), y = testsupport::pick(rng, 1, kSide - 2);
    const bool wall = IsWall(x, y) != 0;
    if (wall)
      DeleteWall(x, y);
    else
      AddWall(x, y);
    benchmark::DoNotOptimize(shortest_events_current(g_grid, rule, &events));
    if (wall)
      AddWall(x, y);
    else
      DeleteWall(x, y);
    benchmark::DoNotOptimize(shortest_events_current(g_grid, rule, &events));
  }
  state.counters["us_per_edit"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShortestEventsOneEdit)
    ->Name("ShortestEvents/one_edit")
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
