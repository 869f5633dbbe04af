// Micro-benchmarks of the jump point search's parts: the straight scans on
// a free row and column of 1024 cells (cells_per_ns), and the diagonal
// walks' event maps: a full build per side, and the update after one wall
// edit.
//
//   jump_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <random>

#include "bench/micro/bench_maps.h"
#include "common/path_list.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"
#include "test_support/jump_scan_testing.h"

namespace {

using namespace micro;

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

}  // namespace

BENCHMARK_MAIN();
