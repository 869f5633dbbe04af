// A* and the region fill on a 1024 area with random walls.
//
//   astar_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//
// Counters: cells expanded and path points per search (A*), so that a
// change in speed can be told apart from a change in work.
#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <vector>

#include "pathfinding/astar_stats.h"
#include "pathfinding/pathfinding_exports.h"

namespace {

constexpr int32_t kSize = 1024;

struct Query {
  int32_t sx, sy, gx, gy;
};

// A fresh area with `per_mille` random walls and `count` queries between
// free cells of one 8-connected region (so every query finds a path).
std::vector<Query> build(int32_t per_mille, int32_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  CreateArea(kSize);
  for (int32_t y = 1; y < kSize - 1; ++y)
    for (int32_t x = 1; x < kSize - 1; ++x)
      if (static_cast<int32_t>(rng() % 1000) < per_mille) AddWall(x, y);
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  std::vector<Query> queries;
  while (static_cast<int32_t>(queries.size()) < count) {
    Query q{1 + static_cast<int32_t>(rng() % (kSize - 2)), 1 + static_cast<int32_t>(rng() % (kSize - 2)),
            1 + static_cast<int32_t>(rng() % (kSize - 2)), 1 + static_cast<int32_t>(rng() % (kSize - 2))};
    if (IsWall(q.sx, q.sy) || IsWall(q.gx, q.gy)) continue;
    if (A_pathfind(context, q.sx, q.sy, q.gx, q.gy, &list)) queries.push_back(q);
  }
  PathList_Free(&list);
  return queries;
}

// Start == goal: what a search costs that does nothing, i.e. making and
// dropping a start record, clearing the heap and renewing the table.
void BM_AstarStartIsGoal(benchmark::State& state) {
  build(static_cast<int32_t>(state.range(0)), 0, 7);
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  for (auto _ : state) benchmark::DoNotOptimize(A_pathfind(context, 500, 500, 500, 500, &list));
  PathList_Free(&list);
}
BENCHMARK(BM_AstarStartIsGoal)->Arg(0)->Arg(300);

// A fixed set of random queries across the area; one iteration runs them
// all, so that every repetition does the same work.
void BM_AstarRandom(benchmark::State& state) {
  const std::vector<Query> queries = build(static_cast<int32_t>(state.range(0)), 24, 11);
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  int64_t expanded = 0, points = 0;
  for (auto _ : state) {
    for (const Query& q : queries) {
      benchmark::DoNotOptimize(A_pathfind(context, q.sx, q.sy, q.gx, q.gy, &list));
      expanded += astar_last_search_stats().expanded;
      points += PathList_Size(&list);
    }
  }
  const double searches = static_cast<double>(state.iterations()) * static_cast<double>(queries.size());
  state.SetItemsProcessed(static_cast<int64_t>(searches));
  state.counters["expanded"] = static_cast<double>(expanded) / searches;
  state.counters["points"] = static_cast<double>(points) / searches;
  state.counters["ns_per_expansion"] = benchmark::Counter(
      static_cast<double>(expanded), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  PathList_Free(&list);
}
BENCHMARK(BM_AstarRandom)->Arg(0)->Arg(100)->Arg(250)->Arg(350)->Unit(benchmark::kMillisecond);

// The fill of the whole region (a target that is never met) and of a
// target met at once; the latter is dominated by zeroing the visited grid.
void BM_ScanLineFill(benchmark::State& state) {
  build(static_cast<int32_t>(state.range(0)), 0, 13);
  const bool whole = state.range(1) != 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(whole ? HPA_ScanLineFill(500, 500, 0, 0) : HPA_ScanLineFill(500, 500, 500, 499));
}
BENCHMARK(BM_ScanLineFill)->Args({0, 0})->Args({0, 1})->Args({300, 1})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
