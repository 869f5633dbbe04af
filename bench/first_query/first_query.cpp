// first_query: what the first searches after a load cost against warm ones.
//
//   first_query [--sizes 1024,4096,16384] [--reach N] [--trials N] [--warm N] [--seed N]
//
// For each side an area of rooms of 32 cells (doors in 80 % of the wall
// segments, 2 % clutter) is made once with CreateArea and AddWall. Each
// trial then loads it anew: the first trial as it was made (CreateArea and
// the walls), the others by a bulk edit that copies the same walls in.
// After each load three queries from a random free cell to one in the
// square of side `reach` around it (a quarter of the side unless given; 0:
// anywhere), new ones each trial, run once (first, second, third) and then again `warm` times each;
// the figures are medians over the trials, and each cold query is set
// against the warm median of the same query, measured in the same trial.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/pathbench/stats.h"
#include "common/path_list.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"
#include "test_support/grid_builders.h"

namespace {

struct Query {
  int32_t sx, sy, gx, gy;
};

constexpr int kQueries = 3;

double millis_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A free cell in the square [x0, x0 + side) x [y0, y0 + side).
std::pair<int32_t, int32_t> free_cell_in(int32_t x0, int32_t y0, int32_t side, std::mt19937& rng) {
  for (;;) {
    const int32_t x = testsupport::pick(rng, x0, x0 + side - 1),
                  y = testsupport::pick(rng, y0, y0 + side - 1);
    if (!IsWall(x, y)) return {x, y};
  }
}

// A start anywhere in the area and a goal in the square of side `reach`
// around it (clipped to the area), each trial its own.
std::vector<Query> random_queries(int32_t size, int32_t reach, std::mt19937& rng) {
  std::vector<Query> queries;
  const int32_t side = std::min(reach, size - 2);
  for (int k = 0; k < kQueries; ++k) {
    const auto [sx, sy] = free_cell_in(1, 1, size - 2, rng);
    const int32_t x0 = std::clamp(sx - side / 2, 1, size - 1 - side);
    const int32_t y0 = std::clamp(sy - side / 2, 1, size - 1 - side);
    const auto [gx, gy] = free_cell_in(x0, y0, side, rng);
    queries.push_back(Query{sx, sy, gx, gy});
  }
  return queries;
}

double run(const Query& q, PathList* list, int32_t* found) {
  const auto t0 = std::chrono::steady_clock::now();
  *found = JPS_Fast(q.sx, q.sy, q.gx, q.gy, list);
  return millis_since(t0);
}

bool parse_sizes(const char* text, std::vector<int32_t>* sizes) {
  sizes->clear();
  const char* end = text + std::strlen(text);
  while (text < end) {
    int32_t n = 0;
    const auto [stop, error] = std::from_chars(text, end, n);
    if (error != std::errc{} || n < 64 || n > kMaxAreaSize || n % 8 != 0) return false;
    sizes->push_back(n);
    text = stop;
    if (text < end && *text++ != ',') return false;
  }
  return !sizes->empty();
}

bool parse_count(const char* text, int* out, int lo, int hi) {
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, *out);
  return error == std::errc{} && stop == end && *out >= lo && *out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int32_t> sizes{1024, 4096, 16384};
  int trials = 5, warm = 5, seed = 7, reach = -1;
  const char* usage = "first_query [--sizes 1024,4096,16384] [--reach N] [--trials N] [--warm N] [--seed N]";
  for (int i = 1; i < argc; ++i) {
    const bool has_value = i + 1 < argc;
    const char* value = has_value ? argv[i + 1] : "";
    bool ok = has_value;
    if (std::strcmp(argv[i], "--sizes") == 0)
      ok = ok && parse_sizes(value, &sizes);
    else if (std::strcmp(argv[i], "--trials") == 0)
      ok = ok && parse_count(value, &trials, 1, 1000);
    else if (std::strcmp(argv[i], "--warm") == 0)
      ok = ok && parse_count(value, &warm, 1, 1000);
    else if (std::strcmp(argv[i], "--reach") == 0)
      ok = ok && parse_count(value, &reach, 0, kMaxAreaSize);
    else if (std::strcmp(argv[i], "--seed") == 0)
      ok = ok && parse_count(value, &seed, 0, 1 << 30);
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "bad option \"%s\"\nusage: %s\n", argv[i], usage);
      return 2;
    }
    ++i;
  }

  PathList list;
  PathList_Init(&list);
  std::printf("| side | query | cold ms | warm ms | cold / warm |\n|--:|--|--:|--:|--:|\n");
  for (const int32_t size : sizes) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    const auto made = std::chrono::steady_clock::now();
    testsupport::build_rooms(size, 32, 0.8, 0.02, rng);
    std::fprintf(stderr, "side %d: walls made in %.0f ms\n", size, millis_since(made));
    Grid saved;
    if (!grid_build(saved, size, size)) {
      std::fprintf(stderr, "first_query: no memory for a copy of the %d area\n", size);
      return 1;
    }
    grid_copy_walls(g_grid, saved);
    std::vector<double> cold[kQueries], warm_ms[kQueries], ratio[kQueries];
    int32_t found[kQueries] = {};
    int not_found = 0;
    for (int t = 0; t < trials; ++t) {
      if (t > 0) {
        grid_copy_walls(saved, g_grid);  // a bulk edit: every derived map is void
      }
      const int32_t window = reach < 0 ? size / 4 : reach == 0 ? size : std::max(reach, 8);
      const std::vector<Query> queries = random_queries(size, window, rng);
      for (int k = 0; k < kQueries; ++k) cold[k].push_back(run(queries[k], &list, &found[k]));
      std::vector<double> w[kQueries];
      for (int r = 0; r < warm; ++r)
        for (int k = 0; k < kQueries; ++k) w[k].push_back(run(queries[k], &list, &found[k]));
      for (int k = 0; k < kQueries; ++k) {
        not_found += found[k] ? 0 : 1;
        const double m = pathbench::median(w[k]);
        warm_ms[k].push_back(m);
        ratio[k].push_back(cold[k].back() / m);
      }
    }
    const char* names[kQueries] = {"first", "second", "third"};
    for (int k = 0; k < kQueries; ++k)
      std::printf("| %d | %s | %.3f | %.3f | %.2f |\n", size, names[k], pathbench::median(cold[k]),
                  pathbench::median(warm_ms[k]), pathbench::median(ratio[k]));
    if (not_found) std::fprintf(stderr, "side %d: %d queries found no path\n", size, not_found);
    std::fflush(stdout);
    PathContext* dropped = nullptr;
    size_t dropped_count = 0;
    grid_destroy(saved, &dropped, &dropped_count);
  }
  PathList_Free(&list);
  return 0;
}
