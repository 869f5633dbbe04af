/*
 * Measures how cell costs change the speed and results of shortest-path queries, printing one
 * table row per map, move rule and terrain. For each rule the same scenarios run over each terrain
 * in turn, with paint resetting the grid's costs in between. The run without costs comes first and
 * is kept as the baseline for the time ratio and for checking that a layer of ones leaves path
 * costs unchanged. Failed queries and cost mismatches go to stderr and are counted in the return
 * value.
 */
#include "bench/pathbench/terrain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "bench/pathbench/api_grid.h"
#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/move_rules.h"
#include "bench/pathbench/stats.h"
#include "bench/pathbench/terrain_field.h"
#include "grid/corvath_grid.h"

namespace pathbench {
namespace {

using Clock = std::chrono::steady_clock;

enum class Terrain { kNone, kOnes, kSmooth, kSpikes };
// kNone must stay first: run_terrain takes its line as the baseline that the later terrains are
// compared with.
constexpr Terrain kTerrains[] = {Terrain::kNone, Terrain::kOnes, Terrain::kSmooth, Terrain::kSpikes};
const char* terrain_name(Terrain t) {
  switch (t) {
    case Terrain::kNone: return "none";
    case Terrain::kOnes: return "ones";
    case Terrain::kSmooth: return "smooth";
    case Terrain::kSpikes: return "smooth+20";
  }
  return "?";
}

// Results of one terrain under one rule. costs holds one entry per scenario, in scenario order, so
// that two lines can be compared index by index.
struct Line {
  double median_us = 0;
  double mean_nodes = 0;
  double mean_cost = 0;
  std::vector<double> costs;
};

// Puts the grid into the state for one terrain, whatever it held before. Costs are cleared first
// because the same grid serves all rules and terrains of a map. The smooth and spiked fields take
// the same seed, so each rule meets the same terrain.
void paint(corvath_grid* grid, Terrain t, int32_t width, int32_t height, uint32_t seed) {
  corvath_grid_clear_costs(grid);
  corvath_status status = CORVATH_OK;
  if (t == Terrain::kOnes) {
    // A layer made, then every cell back to 1: the grid answers as without.
    status = corvath_grid_set_cost(grid, 0, 0, 2.0f);
    if (status == CORVATH_OK) status = corvath_grid_fill_cost_rect(grid, 0, 0, width, height, 1.0f);
  } else if (t != Terrain::kNone) {
    const std::vector<float> field = terrain_field(width, height, seed, t == Terrain::kSpikes);
    status = corvath_grid_set_costs(grid, field.data(), static_cast<size_t>(width));
  }
  if (status != CORVATH_OK) throw std::runtime_error(std::string("terrain: ") + corvath_status_name(status));
}

}  // namespace

size_t run_terrain(const std::vector<std::string>& maps, const Options& options, std::ostream& out) {
  size_t problems = 0;
  char row[256];
  std::snprintf(row, sizeof row, "%-22s %-10s %-14s %7s %11s %8s %11s %11s\n", "map", "terrain", "rule",
                "queries", "median_us", "vs_none", "mean_nodes", "mean_cost");
  out << row;
  // One search object serves all maps, and its results are read back after each query.
  corvath_search* search = nullptr;
  if (corvath_search_create(&search) != CORVATH_OK) throw std::runtime_error("terrain: no memory");
  for (const std::string& path : maps) {
    const ApiGrid loaded = load_api_grid(path);
    const BenchMap& map = loaded.map;
    corvath_grid* grid = loaded.grid;
    const std::vector<Scenario> all = parse_scenarios(read_text_file(path + ".scen"), path + ".scen", map);
    std::vector<Scenario> scenarios;
    // Both ends of the bucket range are included.
    for (const Scenario& s : all)
      if (s.bucket >= options.bucket_first && s.bucket <= options.bucket_last) scenarios.push_back(s);
    for (const MoveRuleName& rule : kMoveRules) {
      // Starts afresh for each rule, since costs under different move rules are not comparable.
      Line none;
      for (const Terrain terrain : kTerrains) {
        paint(grid, terrain, map.cells.width, map.cells.height, options.seed);
        // The derived maps for these costs now, not in steps over the timed
        // queries (a short run would time the build).
        corvath_grid_prepare(grid, CORVATH_METHOD_SHORTEST, rule.rule);
        Line line;
        std::vector<double> times;
        double nodes = 0, cost_sum = 0;
        for (const Scenario& s : scenarios) {
          corvath_query q = corvath_query_init();
          q.start_x = s.start_x;
          q.start_y = s.start_y;
          q.goal_x = s.goal_x;
          q.goal_y = s.goal_y;
          q.method = CORVATH_METHOD_SHORTEST;
          q.rule = rule.rule;
          std::vector<double> rounds;
          corvath_status status = CORVATH_OK;
          for (int32_t r = 0; r < options.rounds; ++r) {
            const Clock::time_point t0 = Clock::now();
            // Just the search call lies between the two clock readings. The status kept is that of
            // the last round.
            status = corvath_find_path(search, grid, &q);
            rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          }
          // The median over rounds damps a single disturbed run: 5, 40 and 6 us count as 6. The
          // row then shows the median of these per-query figures.
          times.push_back(median(rounds));
          double cost = 0;
          uint64_t expanded = 0;
          // Cost and expanded count are read from the search object once, after the last round, so
          // repeating a query does not inflate the sums.
          corvath_path_cost(search, &cost);
          corvath_search_expanded(search, &expanded);
          if (status != CORVATH_OK) {
            ++problems;
            std::fprintf(stderr, "pathbench: %s line %d, %s, %s: %s\n", path.c_str(), s.line,
                         terrain_name(terrain), rule.name, corvath_status_name(status));
          }
          // Added for a failed query too, which keeps the index in step with scenarios for the
          // comparison below. Such a query also stays in the times and the means.
          line.costs.push_back(cost);
          nodes += static_cast<double>(expanded);
          cost_sum += cost;
        }
        // With no scenario in the bucket range the divisor is 1, so the means come out as 0 rather
        // than NaN.
        const double n = scenarios.empty() ? 1.0 : static_cast<double>(scenarios.size());
        line.median_us = times.empty() ? 0 : median(times);
        line.mean_nodes = nodes / n;
        line.mean_cost = cost_sum / n;
        if (terrain == Terrain::kNone) none = line;
        // Costs are compared exactly, with no tolerance, so any difference in the last bits counts
        // as a problem. A query that already failed can be counted here a second time.
        if (terrain == Terrain::kOnes)
          for (size_t i = 0; i < line.costs.size(); ++i)
            if (line.costs[i] != none.costs[i]) {
              ++problems;
              std::fprintf(stderr,
                           "pathbench: %s line %d, %s: cost %.9f with a layer of ones, %.9f without\n",
                           path.c_str(), scenarios[i].line, rule.name, line.costs[i], none.costs[i]);
            }
        // The vs_none column is this median over the baseline's: 12 us against 10 us prints 1.20.
        // The baseline row shows 1.00, or 0.00 when its median is 0.
        std::snprintf(row, sizeof row, "%-22s %-10s %-14s %7zu %11.2f %8.2f %11.1f %11.3f\n",
                      map.file_name.c_str(), terrain_name(terrain), rule.name, scenarios.size(),
                      line.median_us, none.median_us > 0 ? line.median_us / none.median_us : 0.0,
                      line.mean_nodes, line.mean_cost);
        // Flushed row by row so that a long run shows its progress.
        out << row << std::flush;
      }
    }
    // The grid belongs to this iteration and is released here, while the search lives on until all
    // maps are done.
    corvath_grid_free(grid);
  }
  corvath_search_free(search);
  return problems;
}

}  // namespace pathbench
