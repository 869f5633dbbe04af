/*
 * Measures the library's shortest-path search against JPS_Fast and prints a Markdown table. For
 * each map, run_versus puts the same walls into the area that JPS_Fast searches and into a grid
 * object, then hands one MapRun to an untimed checking pass and to the timed blocks. Both go
 * through run_one, which leaves its answer in the path list or the search memory; the checking
 * pass reads the latter back before the next query. Coordinates are area cells, one more than map
 * cells in x and y, up to the calls into the grid API.
 */
#include "bench/pathbench/versus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/reference_search.h"
#include "bench/pathbench/stats.h"
#include "grid/corvath_grid.h"
#include "pathfinding/engine/shortest_path.h"
#include "pathfinding/pathfinding_exports.h"

namespace pathbench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kBlock = 50;
constexpr double kRelativeTolerance = 1e-4;
// Against the reference A*, whose length is exact: rounding only.
constexpr double kReferenceTolerance = 1e-9;

// Judges one unit step from (x, y). The target must be free; a diagonal also looks at the two
// cells beside it, which must both be free under kNoCornerCut, while the toolkit rule refuses only
// when both are walls. The cell stepped from is not tested.
bool step_allowed(const Grid& area, int32_t x, int32_t y, int32_t dx, int32_t dy, MoveRule rule) {
  if (grid_is_wall(area, x + dx, y + dy)) return false;
  if (dx == 0 || dy == 0) return true;
  const bool a = grid_is_wall(area, x + dx, y), b = grid_is_wall(area, x, y + dy);
  return rule == MoveRule::kNoCornerCut ? !a && !b : !(a && b);
}

// "" when the waypoints run from start to goal by legal straight or
// 45-degree segments.
std::string path_fault(const Grid& area, const std::vector<ShortestCell>& path, ShortestCell s,
                       ShortestCell t, MoveRule rule) {
  if (path.empty() || !(path.front() == s) || !(path.back() == t)) return "path does not join start and goal";
  for (size_t i = 1; i < path.size(); ++i) {
    const int32_t dx = path[i].x - path[i - 1].x, dy = path[i].y - path[i - 1].y;
    if ((dx == 0 && dy == 0) || (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)))
      return "segment " + std::to_string(i) + " is neither straight nor diagonal";
    // Reduces the segment to its unit step: dx = 3, dy = -3 gives (1, -1), and the walk below
    // tests three steps. The walk ends on exact equality, which it reaches only because the test
    // above let nothing but straight and 45-degree segments through.
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    for (int32_t x = path[i - 1].x, y = path[i - 1].y; x != path[i].x || y != path[i].y; x += sx, y += sy)
      if (!step_allowed(area, x, y, sx, sy, rule))
        return "step from area cell (" + std::to_string(x) + ", " + std::to_string(y) + ") breaks the rule";
  }
  return "";
}

struct Query {
  int32_t sx, sy, gx, gy;  // area cells
  // Points into the map's scenario vector, which must stay alive and unresized while the queries
  // are used.
  const Scenario* scenario;
};

// These values index runs, nodes, micros and kRunnerNames alike. kRunners is their size and must
// stay last; kJps must stay first, since the table loop starts at kToolkit.
enum Runner { kJps, kToolkit, kNoCut, kRunners };
constexpr const char* kRunnerNames[kRunners] = {"JPS_Fast", "shortest (toolkit rule)",
                                                "shortest (no corner cut)"};

// The references and pointers are borrowed: run_versus owns the grid, the search memory and the
// list, and frees those three after the timing.
struct MapRun {
  const std::string& file;
  const Grid& area;
  corvath_grid* grid;  // the map's cells, at area cell - 1
  corvath_search* search;
  PathList* list;
  // The latest shortest path, in area cells.
  std::vector<ShortestCell> waypoints;
  double length = 0;
  uint64_t expanded = 0;
};

// One query of one runner; false when the library gave no answer.
bool run_one(MapRun& r, Runner runner, const Query& q) {
  // JPS_Fast takes area cells as they are; only the grid API below needs the offset of 1 removed.
  if (runner == kJps) return JPS_Fast(q.sx, q.sy, q.gx, q.gy, r.list) != 0;
  corvath_query query = corvath_query_init();
  query.method = CORVATH_METHOD_SHORTEST;
  query.rule = runner == kToolkit ? CORVATH_RULE_PASS_CORNER : CORVATH_RULE_NO_CORNER_CUT;
  query.start_x = q.sx - 1;
  query.start_y = q.sy - 1;
  query.goal_x = q.gx - 1;
  query.goal_y = q.gy - 1;
  return corvath_find_path(r.search, r.grid, &query) == CORVATH_OK;
}

// The latest answer of the search memory, read back in area cells.
void read_answer(MapRun& r) {
  const corvath_point* points = nullptr;
  size_t count = 0;
  corvath_path_points(r.search, &points, &count);
  r.waypoints.clear();
  for (size_t i = 0; i < count; ++i) r.waypoints.push_back({points[i].x + 1, points[i].y + 1});
  corvath_path_length(r.search, &r.length);
  corvath_search_expanded(r.search, &r.expanded);
}

std::string where(const std::string& file, const Query& q) {
  return file + ".scen:" + std::to_string(q.scenario->line);
}

// The untimed pass: every answer checked; the nodes expanded summed.
int64_t check_all(MapRun& r, Runner runner, const std::vector<Query>& queries, ReferenceSearch* reference,
                  double& nodes_per_query) {
  int64_t faults = 0;
  uint64_t nodes = 0;
  for (const Query& q : queries) {
    const bool found = run_one(r, runner, q);
    // JPS_Fast only warms up here: its answers are not checked and its node count stays 0.
    if (runner == kJps) continue;
    const MoveRule rule = runner == kToolkit ? MoveRule::kToolkit : MoveRule::kNoCornerCut;
    read_answer(r);
    nodes += r.expanded;
    std::string fault;
    double optimum = q.scenario->optimal_length;
    if (rule == MoveRule::kToolkit) {
      // Comes after the node sum, so the nodes column is filled even when toolkit lengths are not
      // checked.
      if (!reference) continue;
      optimum = reference_distance(*reference, q.sx, q.sy, q.gx, q.gy);
    }
    if (!found) {
      // A negative optimum stands for no path, so finding none agrees with it.
      if (optimum >= 0) fault = "no path found, optimal length " + std::to_string(optimum);
    } else {
      fault = path_fault(r.area, r.waypoints, {q.sx, q.sy}, {q.gx, q.gy}, rule);
      // The scenario tolerance scales with the length but not below 1: an optimum of 200 allows
      // 0.02, one of 0.5 allows 0.0001.
      const double tolerance =
          rule == MoveRule::kToolkit ? kReferenceTolerance : kRelativeTolerance * std::max(1.0, optimum);
      if (fault.empty() && std::fabs(r.length - optimum) > tolerance) {
        char text[160];
        std::snprintf(text, sizeof text, "length %.8f, optimal %.8f (%s)", r.length, optimum,
                      rule == MoveRule::kToolkit ? "reference A*" : "scenario file");
        fault = text;
      }
    }
    if (!fault.empty()) {
      // Caps the messages at 20 for one runner on one map; the returned count still includes the
      // rest.
      if (faults < 20)
        std::fprintf(stderr, "pathbench --versus: %s: %s: %s\n", where(r.file, q).c_str(),
                     kRunnerNames[runner], fault.c_str());
      ++faults;
    }
  }
  nodes_per_query = queries.empty() ? 0 : static_cast<double>(nodes) / static_cast<double>(queries.size());
  return faults;
}

}  // namespace

int64_t run_versus(const std::vector<std::string>& maps, const VersusOptions& options, bool quiet) {
  // JPS_Fast runs whatever the options say, because both ratio columns divide by its median.
  bool runs[kRunners] = {true, options.toolkit, options.no_corner_cut};
  std::printf(
      "| map | JPS_Fast µs | toolkit rule µs | / JPS_Fast | nodes | no corner cut µs | / JPS_Fast | nodes "
      "|\n");
  std::printf("|---|--:|--:|--:|--:|--:|--:|--:|\n");
  std::fflush(stdout);
  int64_t faults = 0;
  for (const std::string& map_path : maps) {
    const BenchMap map = parse_map(read_text_file(map_path), map_path);
    const std::vector<Scenario> scenarios =
        parse_scenarios(read_text_file(map_path + ".scen"), map_path + ".scen", map);
    const Grid area = make_area_grid(map.cells);
    std::vector<Query> queries;
    for (const Scenario& s : scenarios)
      queries.push_back({s.start_x + 1, s.start_y + 1, s.goal_x + 1, s.goal_y + 1, &s});
    // JPS_Fast gets no map argument, so the walls must be in the library's area before its first
    // query.
    CreateArea(area.width);
    for (int32_t y = 0; y < area.height; ++y)
      for (int32_t x = 0; x < area.width; ++x)
        if (grid_is_wall(area, x, y)) AddWall(x, y);
    corvath_grid* grid = nullptr;
    corvath_search* search = nullptr;
    // The calls run in order and stop at the first failure. The search memory comes last, so only
    // the grid is left to free before throwing.
    if (corvath_grid_create(map.cells.width, map.cells.height, &grid) != CORVATH_OK ||
        corvath_grid_set_cells(grid, map.cells.walls.data(), static_cast<size_t>(map.cells.width)) !=
            CORVATH_OK ||
        corvath_search_create(&search) != CORVATH_OK) {
      corvath_grid_free(grid);
      throw std::runtime_error(map.file_name + ": the grid API could not hold the map");
    }
    PathList list;
    PathList_Init(&list);
    MapRun r{map.file_name, area, grid, search, &list, {}, 0, 0};
    ReferenceSearch reference;
    reference_init(reference, area);
    if (!quiet) std::fprintf(stderr, "%s: checking...\r", map.file_name.c_str());
    double nodes[kRunners] = {};
    for (int k = 0; k < kRunners; ++k)
      if (runs[k])
        faults += check_all(r, static_cast<Runner>(k), queries, options.check_toolkit ? &reference : nullptr,
                            nodes[k]);
    if (!quiet) std::fprintf(stderr, "%s: timing...  \r", map.file_name.c_str());
    std::vector<double> micros[kRunners];
    // Runners alternate every kBlock queries, so a slow spell of the machine is spread over them
    // instead of skewing one: 120 queries make blocks of 50, 50 and 20 in each round.
    for (int32_t round = 0; round < options.rounds; ++round)
      for (size_t b = 0; b < queries.size(); b += kBlock)
        for (int k = 0; k < kRunners; ++k) {
          if (!runs[k]) continue;
          for (size_t i = b; i < std::min(queries.size(), b + kBlock); ++i) {
            const Clock::time_point t0 = Clock::now();
            run_one(r, static_cast<Runner>(k), queries[i]);
            // The clock is read before push_back runs, so growing the vector is not part of the
            // measured time.
            micros[k].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          }
        }
    PathList_Free(&list);
    corvath_search_free(search);
    corvath_grid_free(grid);
    const double jps = median(micros[kJps]);
    std::string name = map.file_name.substr(0, map.file_name.size() - 4);
    std::printf("| %s | %.2f |", name.c_str(), jps);
    for (int k = kToolkit; k < kRunners; ++k) {
      if (!runs[k]) {
        std::printf(" - | - | - |");
        continue;
      }
      const double m = median(micros[k]);
      // A ratio below 1 means this runner beat JPS_Fast: medians of 6 and 8 µs print 0.750. The
      // node figure comes from the checking pass.
      std::printf(" %.2f | %.3f | %.0f |", m, m / jps, nodes[k]);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  return faults;
}

}  // namespace pathbench
