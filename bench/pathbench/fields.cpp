/*
 * Times whole distance fields and checks each one by walking its flow back. For every map the same
 * few sources are used under all move rules, first without and then with a cost layer, and each
 * combination prints one row. One search object serves all the maps, so the results read after a
 * timed call are those of the last field computed. Faults are reported on stderr and counted; a
 * map that does not load or a refused cost layer throws and ends the run.
 */
#include "bench/pathbench/fields.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "bench/pathbench/api_grid.h"
#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/move_rules.h"
#include "bench/pathbench/grid.h"
#include "bench/pathbench/stats.h"
#include "bench/pathbench/terrain_field.h"
#include "grid/corvath_grid.h"

namespace pathbench {
namespace {

using Clock = std::chrono::steady_clock;

// Sources drawn per map; the same cell may be drawn twice.
constexpr int32_t kSources = 3;

}  // namespace

size_t run_fields(const std::vector<std::string>& maps, const Options& options, std::ostream& out) {
  size_t problems = 0;
  char row[256];
  std::snprintf(row, sizeof row, "%-22s %-8s %-14s %9s %10s %8s %9s\n", "map", "costs", "rule", "free",
                "median_ms", "ns_cell", "reached");
  out << row;
  corvath_search* search = nullptr;
  if (corvath_search_create(&search) != CORVATH_OK) throw std::runtime_error("fields: no memory");
  for (const std::string& path : maps) {
    const ApiGrid loaded = load_api_grid(path);
    const BenchMap& map = loaded.map;
    corvath_grid* grid = loaded.grid;
    const int32_t w = map.cells.width, h = map.cells.height;
    const std::vector<corvath_point> free = free_cells(map.cells);
    // Nothing to start from, and the draw below would take a remainder by zero.
    if (free.empty()) {
      corvath_grid_free(grid);
      continue;
    }
    // Seeded anew for each map, so a map's sources do not depend on which maps ran before it.
    std::mt19937 rng(options.seed);
    std::vector<corvath_point> sources;
    for (int32_t i = 0; i < kSources; ++i) sources.push_back(free[rng() % free.size()]);
    // The order matters: the cost layer is set on the grid itself and stays there, so the rows
    // without costs have to be measured first.
    for (const bool costs : {false, true}) {
      if (costs) {
        const std::vector<float> field = terrain_field(w, h, options.seed, false);
        if (corvath_grid_set_costs(grid, field.data(), static_cast<size_t>(w)) != CORVATH_OK)
          throw std::runtime_error("fields: the cost layer");
      }
      for (const MoveRuleName& rule : kMoveRules) {
        std::vector<double> times;
        size_t reached = 0;
        for (const corvath_point& source : sources) {
          corvath_field_query q = corvath_field_query_init();
          q.sources = &source;
          q.source_count = 1;
          q.rule = rule.rule;
          // At least three rounds per source, all going into one median: with --rounds 5 the three
          // sources give 15 times.
          for (int32_t r = 0; r < std::max(options.rounds, 3); ++r) {
            const Clock::time_point t0 = Clock::now();
            const corvath_status status = corvath_distance_field(search, grid, &q, nullptr, 0);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (status != CORVATH_OK) {
              ++problems;
              std::fprintf(stderr, "pathbench: %s, %s: %s\n", path.c_str(), rule.name,
                           corvath_status_name(status));
            }
          }
          // Read after the last round, outside the timed part; it describes that round's field.
          const corvath_point* cells = nullptr;
          size_t count = 0;
          corvath_field_reached(search, &cells, &count);
          reached = std::max(reached, count);
          // The flow from the last cell settled walks back at the field's cost.
          if (count > 0) {
            double want = 0, got = 0;
            corvath_field_cost(search, cells[count - 1].x, cells[count - 1].y, &want);
            // The tolerance grows with the cost but never falls below 1e-9, which matters when the
            // source is the only cell reached and the cost is 0. At a cost of 1000 it is about
            // 1e-6.
            if (corvath_flow_path(search, cells[count - 1].x, cells[count - 1].y, 0) != CORVATH_OK ||
                corvath_path_cost(search, &got) != CORVATH_OK || std::fabs(got - want) > 1e-9 * (1 + want)) {
              ++problems;
              std::fprintf(stderr, "pathbench: %s, %s: the flow path costs %.9f, the field %.9f\n",
                           path.c_str(), rule.name, got, want);
            }
          }
        }
        const double ms = median(times);
        // The time is spread over all free cells, not just those reached: 2 ms on 500000 free
        // cells is 4 ns each. The last column is the largest count among the sources, and is below
        // the free count where the map falls into separate regions.
        std::snprintf(row, sizeof row, "%-22s %-8s %-14s %9zu %10.3f %8.1f %9zu\n", map.file_name.c_str(),
                      costs ? "smooth" : "none", rule.name, free.size(), ms,
                      ms * 1e6 / static_cast<double>(free.size()), reached);
        out << row << std::flush;
      }
    }
    corvath_grid_free(grid);
  }
  corvath_search_free(search);
  return problems;
}

}  // namespace pathbench
