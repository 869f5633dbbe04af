// The field calls of the grid API on the shared maps: a whole distance
// field (ns per free cell), the closest reachable cell for a goal in a
// walled pocket beside a plain query to the cell it finds, and the nearest
// of N goals beside a single shortest-path query to the goal it finds.
// Maps come from CORVATH_BENCHMARK_MAPS (default ../shared/benchmarks);
// a missing map skips its benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"

namespace {

std::string maps_dir() {
  const char* dir = std::getenv("CORVATH_BENCHMARK_MAPS");
  return dir ? dir : "../shared/benchmarks";
}

struct Loaded {
  corvath_grid* grid = nullptr;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> walls;
  size_t free_cells = 0;
};

const Loaded& load(const std::string& name) {
  static std::vector<std::pair<std::string, Loaded>> cache;
  for (auto& [n, l] : cache)
    if (n == name) return l;
  Loaded l;
  std::ifstream in(maps_dir() + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  if (!s.empty() && corvath_grid_load_map_text(s.data(), s.size(), &l.grid, nullptr, 0) == CORVATH_OK) {
    corvath_grid_size(l.grid, &l.width, &l.height);
    l.walls.resize(static_cast<size_t>(l.width) * l.height);
    corvath_grid_get_cells(l.grid, l.walls.data(), l.width);
    for (const uint8_t w : l.walls) l.free_cells += w ? 0 : 1;
    // The shortest-path search's landmarks now, not in steps over timed queries.
    corvath_grid_prepare(l.grid, CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER);
  }
  cache.emplace_back(name, std::move(l));
  return cache.back().second;
}

const char* const kMaps[] = {"Berlin_0_1024.map", "8room_000.map", "32room_000.map", "AR0011SR.map"};

corvath_point random_free(const Loaded& l, std::mt19937& rng) {
  for (;;) {
    const corvath_point p{static_cast<int32_t>(rng() % l.width), static_cast<int32_t>(rng() % l.height)};
    if (!l.walls[static_cast<size_t>(p.y) * l.width + p.x]) return p;
  }
}

void BM_DistanceField(benchmark::State& state) {
  const Loaded& l = load(kMaps[state.range(0)]);
  if (!l.grid) {
    state.SkipWithError("map missing");
    return;
  }
  state.SetLabel(kMaps[state.range(0)]);
  corvath_search* search = nullptr;
  corvath_search_create(&search);
  std::mt19937 rng(29);
  const corvath_point source = random_free(l, rng);
  corvath_field_query q = corvath_field_query_init();
  q.sources = &source;
  q.source_count = 1;
  q.rule = static_cast<corvath_move_rule>(state.range(1));
  std::vector<float> out(static_cast<size_t>(l.width) * l.height);
  const bool to_array = state.range(2) != 0;
  for (auto _ : state) {
    corvath_distance_field(search, l.grid, &q, to_array ? out.data() : nullptr, l.width);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_free_cell"] =
      benchmark::Counter(static_cast<double>(l.free_cells) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  corvath_search_free(search);
}
BENCHMARK(BM_DistanceField)
    ->ArgsProduct({{0, 1, 2, 3}, {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A budget of 30: a unit's movement range.
void BM_Reach(benchmark::State& state) {
  const Loaded& l = load(kMaps[0]);
  if (!l.grid) {
    state.SkipWithError("map missing");
    return;
  }
  corvath_search* search = nullptr;
  corvath_search_create(&search);
  std::mt19937 rng(30);
  std::vector<corvath_point> sources;
  for (int i = 0; i < 64; ++i) sources.push_back(random_free(l, rng));
  corvath_field_query q = corvath_field_query_init();
  q.source_count = 1;
  q.budget = static_cast<double>(state.range(0));
  size_t i = 0, reached = 0;
  for (auto _ : state) {
    q.sources = &sources[i++ % sources.size()];
    corvath_distance_field(search, l.grid, &q, nullptr, 0);
    const corvath_point* cells = nullptr;
    size_t count = 0;
    corvath_field_reached(search, &cells, &count);
    reached += count;
  }
  state.counters["cells_reached"] = static_cast<double>(reached) / static_cast<double>(state.iterations());
  corvath_search_free(search);
}
BENCHMARK(BM_Reach)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

// A goal in a walled pocket, with the closest flag, and the plain query to
// the cell it finds.
void BM_ClosestInPocket(benchmark::State& state) {
  const Loaded& base = load(kMaps[0]);
  if (!base.grid) {
    state.SkipWithError("map missing");
    return;
  }
  corvath_grid* grid = nullptr;
  corvath_grid_copy(base.grid, &grid);
  std::mt19937 rng(31);
  corvath_search* search = nullptr;
  corvath_search_create(&search);
  struct Pair {
    corvath_query closest, plain;
  };
  std::vector<Pair> pairs;
  std::vector<corvath_point> pockets;
  for (int i = 0; i < 16; ++i) {
    const corvath_point goal = random_free(base, rng);
    pockets.push_back(goal);
    // A square ring of walls 6 from the goal, or (arg 1 = 0) one closer
    // below and to the right, so that one cell outside is nearest.
    const int32_t low = -6, high = state.range(1) ? 6 : 5, bottom = state.range(1) ? 6 : 4;
    for (int32_t x = goal.x + low; x <= goal.x + high; ++x)
      for (int32_t y = goal.y + low; y <= goal.y + bottom; ++y) {
        const bool ring =
            x == goal.x + low || x == goal.x + high || y == goal.y + low || y == goal.y + bottom;
        if (ring && x >= 0 && y >= 0 && x < base.width && y < base.height)
          corvath_grid_set_wall(grid, x, y, 1);
      }
  }
  // The landmark distances now, not in steps over the timed queries.
  corvath_grid_prepare(grid, CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER);
  // Each goal in its pocket; the start anywhere outside every pocket.
  for (const corvath_point goal : pockets) {
    corvath_point start{};
    bool outside = false;
    for (int tries = 0; !outside && tries < 10000; ++tries) {
      start = random_free(base, rng);
      outside = true;
      for (const corvath_point p : pockets)
        if (std::abs(start.x - p.x) <= 7 && std::abs(start.y - p.y) <= 7) outside = false;
      // In the region round the pocket: a start shut in a region of its
      // own far away would time the walk to that region instead.
      int32_t same = 0;
      corvath_same_region(grid, start.x, start.y, goal.x, goal.y + 7, &same);
      outside = outside && same;
    }
    if (!outside) continue;
    corvath_query q = corvath_query_init();
    q.method = CORVATH_METHOD_SHORTEST;
    q.start_x = start.x;
    q.start_y = start.y;
    q.goal_x = goal.x;
    q.goal_y = goal.y;
    q.flags = CORVATH_QUERY_CLOSEST;
    if (corvath_find_path(search, grid, &q) != CORVATH_PARTIAL_PATH) continue;
    const corvath_point* points = nullptr;
    size_t n = 0;
    corvath_path_points(search, &points, &n);
    Pair p{q, q};
    p.plain.flags = 0;
    p.plain.goal_x = points[n - 1].x;
    p.plain.goal_y = points[n - 1].y;
    pairs.push_back(p);
  }
  state.counters["queries"] = static_cast<double>(pairs.size());
  if (pairs.empty()) {
    state.SkipWithError("no goal in a pocket out of reach");
    corvath_search_free(search);
    corvath_grid_free(grid);
    return;
  }
  const bool closest = state.range(0) != 0;
  size_t i = 0;
  uint64_t expanded = 0;
  for (auto _ : state) {
    const Pair& p = pairs[i++ % pairs.size()];
    corvath_find_path(search, grid, closest ? &p.closest : &p.plain);
    uint64_t n = 0;
    corvath_search_expanded(search, &n);
    expanded += n;
  }
  state.counters["expanded"] = static_cast<double>(expanded) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(closest ? "closest flag, goal in a pocket" : "plain query to the cell found") +
                 (state.range(1) ? " (square: 4 cells equally near)" : " (one cell nearest)"));
  corvath_search_free(search);
  corvath_grid_free(grid);
}
BENCHMARK(BM_ClosestInPocket)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The nearest of N goals (arg 1), and (arg 2 = 0) a single shortest-path
// query to the goal it found.
void BM_Nearest(benchmark::State& state) {
  const Loaded& l = load(kMaps[state.range(0)]);
  if (!l.grid) {
    state.SkipWithError("map missing");
    return;
  }
  state.SetLabel(kMaps[state.range(0)]);
  corvath_search* search = nullptr;
  corvath_search_create(&search);
  std::mt19937 rng(32);
  const size_t n = static_cast<size_t>(state.range(1));
  struct Case {
    corvath_point start;
    std::vector<corvath_point> goals;
    corvath_point found;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 8; ++i) {
    Case c{random_free(l, rng), {}, {}};
    for (size_t j = 0; j < n; ++j) c.goals.push_back(random_free(l, rng));
    corvath_nearest_query q = corvath_nearest_query_init();
    q.starts = &c.start;
    q.start_count = 1;
    q.goals = c.goals.data();
    q.goal_count = n;
    size_t goal = 0;
    if (corvath_find_nearest(search, l.grid, &q, &goal, nullptr) != CORVATH_OK) continue;
    c.found = c.goals[goal];
    cases.push_back(c);
  }
  const bool nearest = state.range(2) != 0;
  size_t i = 0;
  for (auto _ : state) {
    const Case& c = cases[i++ % cases.size()];
    if (nearest) {
      corvath_nearest_query q = corvath_nearest_query_init();
      q.starts = &c.start;
      q.start_count = 1;
      q.goals = c.goals.data();
      q.goal_count = c.goals.size();
      corvath_find_nearest(search, l.grid, &q, nullptr, nullptr);
    } else {
      corvath_query q = corvath_query_init();
      q.method = CORVATH_METHOD_SHORTEST;
      q.start_x = c.start.x;
      q.start_y = c.start.y;
      q.goal_x = c.found.x;
      q.goal_y = c.found.y;
      corvath_find_path(search, l.grid, &q);
    }
  }
  corvath_search_free(search);
}
BENCHMARK(BM_Nearest)->ArgsProduct({{0, 2, 3}, {1, 8, 64}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
