/*
 * Times corvath_find_nearest beside a plain shortest-path query to the goal it found, and checks
 * its answers first. For each map, rule and goal count, seeded cases are solved once by the
 * nearest query and once by a query per goal; the cases that pass are kept and timed in both ways,
 * so the two medians cover the same pairs. One search object serves every call, and path_cost
 * reads the path left by the latest one, which fixes the order of calls in the checking loop.
 */
#include "bench/pathbench/nearest.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "bench/pathbench/api_grid.h"
#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/grid.h"
#include "bench/pathbench/stats.h"
#include "grid/corvath_grid.h"

namespace pathbench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kCases = 16;  // seeded starts, each with its own goals
constexpr size_t kGoalCounts[] = {1, 8, 64};

struct Rule {
  corvath_move_rule rule;
  const char* name;
};
constexpr Rule kRules[] = {{CORVATH_RULE_PASS_CORNER, "pass-corner"},
                           {CORVATH_RULE_NO_CORNER_CUT, "no-corner-cut"}};

// `found` stays zero until the case has passed the check; the timed single queries use it as their
// goal.
struct Case {
  corvath_point start;
  std::vector<corvath_point> goals;
  corvath_point found;
};

corvath_query single_query(corvath_move_rule rule, corvath_point start, corvath_point goal) {
  corvath_query q = corvath_query_init();
  q.method = CORVATH_METHOD_SHORTEST;
  q.rule = rule;
  q.start_x = start.x;
  q.start_y = start.y;
  q.goal_x = goal.x;
  q.goal_y = goal.y;
  return q;
}

// The query points into `c` for its start and goals, so `c` must stay alive and its goals
// unchanged while the query is in use.
corvath_nearest_query nearest_query(corvath_move_rule rule, const Case& c) {
  corvath_nearest_query q = corvath_nearest_query_init();
  q.starts = &c.start;
  q.start_count = 1;
  q.goals = c.goals.data();
  q.goal_count = c.goals.size();
  q.rule = rule;
  return q;
}

double path_cost(const corvath_search* search) {
  double cost = 0;
  corvath_path_cost(search, &cost);
  return cost;
}

double microseconds_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

}  // namespace

size_t run_nearest(const std::vector<std::string>& maps, const Options& options, std::ostream& out) {
  size_t problems = 0;
  char row[256];
  std::snprintf(row, sizeof row, "%-22s %-14s %5s %11s %10s %6s %6s\n", "map", "rule", "goals", "nearest_us",
                "single_us", "ratio", "found");
  out << row;
  corvath_search* search = nullptr;
  if (corvath_search_create(&search) != CORVATH_OK) throw std::runtime_error("nearest: no memory");
  for (const std::string& path : maps) {
    const ApiGrid loaded = load_api_grid(path);
    const BenchMap& map = loaded.map;
    corvath_grid* grid = loaded.grid;
    const std::vector<corvath_point> free = free_cells(map.cells);
    for (const Rule& rule : kRules) {
      // The landmark distances now, not in steps over the timed queries.
      corvath_grid_prepare(grid, CORVATH_METHOD_SHORTEST, rule.rule);
      for (const size_t goal_count : kGoalCounts) {
        // The rule plays no part in the seed, so both rules meet the same starts and goals on a
        // map. With --seed 1 the generators start from 2, 9 and 65.
        std::mt19937 rng(options.seed + static_cast<uint32_t>(goal_count));
        std::vector<Case> cases;
        for (int32_t i = 0; i < kCases && !free.empty(); ++i) {
          Case c{free[rng() % free.size()], {}, {}};
          // Draws with replacement: a goal may repeat or be the start itself.
          for (size_t j = 0; j < goal_count; ++j) c.goals.push_back(free[rng() % free.size()]);
          const corvath_nearest_query q = nearest_query(rule.rule, c);
          size_t goal = 0;
          const corvath_status status = corvath_find_nearest(search, grid, &q, &goal, nullptr);
          double best = INFINITY;
          for (const corvath_point g : c.goals) {
            const corvath_query single = single_query(rule.rule, c.start, g);
            if (corvath_find_path(search, grid, &single) == CORVATH_OK)
              best = std::min(best, path_cost(search));
          }
          // Both ways agree that no goal can be reached. That is no problem, but the case is
          // dropped, so the found column can fall below 16.
          if (status == CORVATH_NO_PATH && best == INFINITY) continue;
          // The single queries have since used the search object, so the nearest query runs again
          // to let path_cost read its path.
          corvath_find_nearest(search, grid, &q, &goal, nullptr);
          const double got = path_cost(search);
          // Costs are compared rather than goals, since two goals may be equally near. The slack
          // grows with the length: 1e-9 at cost 0, 1e-6 at cost 999.
          if (status != CORVATH_OK || std::fabs(got - best) > 1e-9 * (1 + best)) {
            ++problems;
            std::fprintf(stderr,
                         "pathbench: %s, %s, %zu goals: the nearest costs %.9f (%s), the best single %.9f\n",
                         path.c_str(), rule.name, goal_count, got, corvath_status_name(status), best);
            continue;
          }
          c.found = c.goals[goal];
          cases.push_back(std::move(c));
        }
        // A pass of the nearest queries, then one of the single queries,
        // so that neither finds the caches warm from the other on its pair.
        std::vector<double> nearest_us, single_us;
        // At least three passes, whatever --rounds says: 16 kept cases give 48 or more times per
        // median.
        for (int32_t r = 0; r < std::max(options.rounds, 3); ++r) {
          for (const Case& c : cases) {
            const corvath_nearest_query q = nearest_query(rule.rule, c);
            const Clock::time_point t0 = Clock::now();
            corvath_find_nearest(search, grid, &q, nullptr, nullptr);
            nearest_us.push_back(microseconds_since(t0));
          }
          for (const Case& c : cases) {
            const corvath_query single = single_query(rule.rule, c.start, c.found);
            const Clock::time_point t0 = Clock::now();
            corvath_find_path(search, grid, &single);
            single_us.push_back(microseconds_since(t0));
          }
        }
        // With no case kept there is nothing to take a median of, and the row prints zeros.
        const double n = nearest_us.empty() ? 0 : median(nearest_us);
        const double s = single_us.empty() ? 0 : median(single_us);
        std::snprintf(row, sizeof row, "%-22s %-14s %5zu %11.2f %10.2f %6.2f %6zu\n", map.file_name.c_str(),
                      rule.name, goal_count, n, s, s > 0 ? n / s : 0.0, cases.size());
        out << row << std::flush;
      }
    }
    corvath_grid_free(grid);
  }
  corvath_search_free(search);
  return problems;
}

}  // namespace pathbench
