// web_answers: the native side of the playground's "same answers" test and
// of its timing ratio. On built-in maps it picks seeded queries between free
// cells and answers each with the native grid library, one line a query:
//   MAP METHOD RULE SX SY GX GY | STATUS LENGTH COUNT X,Y X,Y ...
// the same lines the WebAssembly engine must print (tests/web/answers.mjs).
// With --time it prints instead, per map and search, the sum over the
// queries of each query's median time in microseconds. With --terrain it
// answers one shortest-path query on a grid with costs that the page test
// read from the page (see TerrainAnswer), printing STATUS COST LENGTH.
//   web_answers [--time | --terrain FILE]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "web/engine/builtin_maps.h"
#include "tools/maze_gen/split_mix.h"

namespace {

const char* const kMaps[] = {"maze-256", "rooms-256", "random-256", "blank-64", "maze-1024", "rooms-512"};
constexpr int kQueriesPerMap = 24;

struct Search {
  corvath_method method;
  corvath_move_rule rule;
  uint32_t flags = 0;
};
// The page's any-angle search runs between the cells' centres, where its
// markers stand.
const Search kSearches[] = {{CORVATH_METHOD_JUMP_POINT, CORVATH_RULE_PASS_CORNER},
                            {CORVATH_METHOD_ASTAR, CORVATH_RULE_PASS_CORNER},
                            {CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER},
                            {CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT},
                            {CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER, CORVATH_QUERY_CENTRES},
                            {CORVATH_METHOD_SHORTEST, CORVATH_RULE_FOUR_WAY},
                            {CORVATH_METHOD_SHORTEST, CORVATH_RULE_FREE_DIAGONAL}};

struct Map {
  std::string name;
  int32_t side = 0;
  std::vector<uint8_t> cells;
  corvath_grid* grid = nullptr;
};

bool MakeMap(const char* name, Map* map) {
  BuiltinMap builtin;
  if (!ParseBuiltinName(name, &builtin)) return false;
  map->name = name;
  map->side = builtin.side;
  map->cells = MakeBuiltinCells(builtin);
  if (corvath_grid_create(builtin.side, builtin.side, &map->grid) != CORVATH_OK) return false;
  return corvath_grid_set_cells(map->grid, map->cells.data(), static_cast<size_t>(builtin.side)) ==
         CORVATH_OK;
}

// Start and goal on free cells, the same ones on every platform; one query
// in eight with a wall goal, so that "no path" is compared too.
std::vector<corvath_query> PickQueries(const Map& map) {
  SplitMix64 random{0xC0FFEEull ^ map.side};
  std::vector<corvath_query> out;
  const bool has_walls = std::count(map.cells.begin(), map.cells.end(), 1) > 0;
  auto pick = [&](bool free) {
    for (;;) {
      int32_t x = static_cast<int32_t>(random.Next() % static_cast<uint64_t>(map.side));
      int32_t y = static_cast<int32_t>(random.Next() % static_cast<uint64_t>(map.side));
      bool wall = map.cells[static_cast<size_t>(y) * map.side + x] != 0;
      if (wall != free || !has_walls) return corvath_point{x, y};
    }
  };
  for (int i = 0; i < kQueriesPerMap; ++i) {
    corvath_query q = corvath_query_init();
    corvath_point s = pick(true), g = pick(i % 8 != 7);
    q.start_x = s.x;
    q.start_y = s.y;
    q.goal_x = g.x;
    q.goal_y = g.y;
    out.push_back(q);
  }
  return out;
}

bool Offered(corvath_search* search, const Search& s) {
  corvath_grid* probe = nullptr;
  if (corvath_grid_create(4, 4, &probe) != CORVATH_OK) return false;
  corvath_query q = corvath_query_init();
  q.method = s.method;
  q.rule = s.rule;
  q.flags = s.flags;
  q.goal_x = q.goal_y = 3;
  bool ok = corvath_find_path(search, probe, &q) == CORVATH_OK;
  corvath_grid_free(probe);
  return ok;
}

void PrintAnswer(const Map& map, const corvath_query& q, corvath_status status,
                 const corvath_search* search) {
  std::printf("%s %d %d %d %d %d %d | %d", map.name.c_str(), q.method, q.rule, q.start_x, q.start_y, q.goal_x,
              q.goal_y, status);
  const corvath_point* points = nullptr;
  size_t count = 0;
  double length = 0;
  corvath_path_points(search, &points, &count);
  corvath_path_length(search, &length);
  std::printf(" %.9f %zu", length, count);
  for (size_t i = 0; i < count; ++i) std::printf(" %d,%d", points[i].x, points[i].y);
  std::printf("\n");
}

double MedianMicroseconds(corvath_search* search, const corvath_grid* grid, const corvath_query& q) {
  using Clock = std::chrono::steady_clock;
  auto run = [&](int repeats) {
    auto begin = Clock::now();
    for (int i = 0; i < repeats; ++i) corvath_find_path(search, grid, &q);
    return std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
  };
  int repeats = 1;
  double took = run(1);
  while (took < 500 && repeats < (1 << 20)) took = run(repeats *= 4);
  std::vector<double> per_run;
  for (int i = 0; i < 7; ++i) per_run.push_back(run(repeats) / repeats);
  std::sort(per_run.begin(), per_run.end());
  return per_run[per_run.size() / 2];
}

// FILE: "W H SX SY GX GY RULE COST_RULE", then W * H wall bytes (0 or 1),
// then W * H costs, all separated by white space, row by row.
int TerrainAnswer(const char* path) {
  std::ifstream in(path);
  int32_t w = 0, h = 0;
  corvath_query q = corvath_query_init();
  int rule = 0, cost_rule = 0;
  if (!(in >> w >> h >> q.start_x >> q.start_y >> q.goal_x >> q.goal_y >> rule >> cost_rule) || w < 1 ||
      h < 1 || w > 4096 || h > 4096) {
    std::fprintf(stderr, "web_answers: %s has no valid header\n", path);
    return 2;
  }
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint8_t> cells(n);
  std::vector<float> costs(n);
  for (uint8_t& c : cells) {
    int v = 0;
    in >> v;
    c = static_cast<uint8_t>(v != 0);
  }
  for (float& c : costs) in >> c;
  if (!in) {
    std::fprintf(stderr, "web_answers: %s holds fewer than %zu cells and costs\n", path, n);
    return 2;
  }
  corvath_grid* grid = nullptr;
  corvath_search* search = nullptr;
  if (corvath_grid_create(w, h, &grid) != CORVATH_OK || corvath_search_create(&search) != CORVATH_OK ||
      corvath_grid_set_cells(grid, cells.data(), static_cast<size_t>(w)) != CORVATH_OK ||
      corvath_grid_set_costs(grid, costs.data(), static_cast<size_t>(w)) != CORVATH_OK) {
    std::fprintf(stderr, "web_answers: cannot make the grid of %s\n", path);
    return 1;
  }
  q.method = CORVATH_METHOD_SHORTEST;
  q.rule = static_cast<corvath_move_rule>(rule);
  q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
  const corvath_status status = corvath_find_path(search, grid, &q);
  double cost = 0, length = 0;
  corvath_path_cost(search, &cost);
  corvath_path_length(search, &length);
  std::printf("%d %.9f %.9f\n", status, cost, length);
  corvath_search_free(search);
  corvath_grid_free(grid);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--terrain") == 0) return TerrainAnswer(argv[2]);
  const bool timing = argc > 1 && std::strcmp(argv[1], "--time") == 0;
  if (argc > 2 || (argc == 2 && !timing)) {
    std::fprintf(stderr, "usage: web_answers [--time | --terrain FILE]\n");
    return 2;
  }
  corvath_search* search = nullptr;
  if (corvath_search_create(&search) != CORVATH_OK) return 1;
  // The searches this build offers, asked before any map is made.
  std::vector<Search> searches;
  for (const Search& s : kSearches)
    if (Offered(search, s)) searches.push_back(s);
  for (const char* name : kMaps) {
    Map map;
    if (!MakeMap(name, &map)) {
      std::fprintf(stderr, "web_answers: cannot make %s\n", name);
      return 1;
    }
    // Derived maps built at once, as the wasm side does, rather than over a
    // number of queries that depends on each side's speed.
    for (const Search& s : kSearches) corvath_grid_prepare(map.grid, s.method, s.rule);
    std::vector<corvath_query> queries = PickQueries(map);
    for (const Search& s : searches) {
      double total = 0;
      for (corvath_query q : queries) {
        q.method = s.method;
        q.rule = s.rule;
        q.flags = s.flags;
        if (timing)
          total += MedianMicroseconds(search, map.grid, q);
        else
          PrintAnswer(map, q, corvath_find_path(search, map.grid, &q), search);
      }
      if (timing) std::printf("%s %d %d %.3f\n", name, s.method, s.rule, total);
    }
    corvath_grid_free(map.grid);
  }
  corvath_search_free(search);
  return 0;
}
