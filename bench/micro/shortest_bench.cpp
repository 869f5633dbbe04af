// Micro-benchmarks of the shortest-path search's event maps, per move
// rule: a full build on rooms of several sides and on other shapes than
// squares, and the update after one wall edit.
//
//   shortest_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>

#include "bench/micro/bench_maps.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/shortest_reference.h"

namespace {

using namespace micro;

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
