// Micro-benchmarks of the two searches side by side: JPS_Fast and
// A_pathfind on 1024 areas (random walls, rooms, a maze) over a fixed set of
// queries, and calls that do nothing but set up and tear down (start =
// goal).
//
//   search_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "bench/micro/bench_maps.h"
#include "common/path_list.h"
#include "pathfinding/pathfinding_exports.h"

namespace {

using namespace micro;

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

}  // namespace

BENCHMARK_MAIN();
