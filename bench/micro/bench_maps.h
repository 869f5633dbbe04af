// The maps the micro-benchmarks search and edit: 1024 areas of random
// walls, rooms and a maze, each with 16 queries between joined cells, built
// on the process-wide area and rebuilt only when another map is asked for.
#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "pathfinding/pathfinding_exports.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace micro {

inline constexpr int32_t kSide = 1024;

struct Query {
  int32_t sx, sy, gx, gy;
};

enum Map { kScatter10, kScatter20, kScatter30, kRooms, kMaze };

// The map the area holds; -1 when it holds none of them.
inline int g_prepared = -1;

// The area and its queries are rebuilt only when the map changes.
inline const std::vector<Query>& prepare(int map) {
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

inline const char* map_name(int map) {
  static const char* names[] = {"scatter10", "scatter20", "scatter30", "rooms32", "maze8"};
  return names[map];
}

// One iteration runs every query of the map once; us_per_query is the
// mean time of one search.
inline void report_queries(benchmark::State& state, size_t queries, size_t found, size_t points,
                           const char* unit) {
  const double n = static_cast<double>(queries) * static_cast<double>(state.iterations());
  state.counters["us_per_query"] =
      benchmark::Counter(n / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["found"] = static_cast<double>(found) / n;
  state.counters[unit] = static_cast<double>(points) / n;
}

}  // namespace micro
