// maze_timing: times both searches on the demo's generated maze.
//   maze_timing [--seed N] [--pairs N]
// Start and goal pairs are random free cells (a fixed seed, so runs are
// comparable). Prints medians and the A*/JPS ratio measured in this run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/maze_timing/timing_flags.h"
#include "bench/pathbench/stats.h"
#include "common/path_list.h"
#include "pathfinding/pathfinding_exports.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

// Fractional microseconds on the steady clock, which a change of the system time cannot disturb;
// the report divides by 1000 to print milliseconds.
double MicrosSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  uint64_t pair_count = 1000;
  if (!parse_count_flags(argc, argv, {{"--seed", &seed, 0, UINT64_MAX}, {"--pairs", &pair_count, 1, 1000000}},
                         "maze_timing [--seed N] [--pairs N]"))
    return 2;
  // The flag's upper bound of 1000000 keeps this narrowing lossless, and its lower bound of 1
  // keeps the percentages below from dividing by zero.
  const long pairs = static_cast<long>(pair_count);
  MazeParams params;
  params.seed = seed;
  std::vector<uint8_t> cells = GenerateMaze(params);
  CreateArea(1024);
  // Each free cell is packed as y * 1024 + x, so one uniform draw picks a cell: x = 5, y = 2 is
  // stored as 2053 and unpacked as 2053 % 1024 = 5 and 2053 / 1024 = 2.
  std::vector<int32_t> free_cells;
  for (int32_t y = 0; y < 1024; ++y) {
    for (int32_t x = 0; x < 1024; ++x) {
      // A nonzero maze byte is a free cell; zero becomes a wall in the area that both searches
      // share.
      if (cells[static_cast<size_t>(y) * 1024 + x]) {
        free_cells.push_back(y * 1024 + x);
      } else {
        AddWall(x, y);
      }
    }
  }
  PathContext* context = A_NewPath();
  if (!context) {
    std::fprintf(stderr, "maze_timing: A_NewPath failed\n");
    return 1;
  }
  std::mt19937_64 random(seed * 7919 + 1);
  // The bounds are inclusive, hence size() - 1. Start and goal are drawn independently, so a pair
  // may name the same cell twice.
  std::uniform_int_distribution<size_t> pick(0, free_cells.size() - 1);
  PathList path;
  PathList_Init(&path);
  std::vector<double> jps_us, astar_us, ratios;
  long disagreements = 0;
  int32_t longest_jps = 0, longest_astar = 0;
  for (long k = 0; k < pairs; ++k) {
    int32_t s = free_cells[pick(random)];
    int32_t g = free_cells[pick(random)];
    int32_t sx = s % 1024, sy = s / 1024, gx = g % 1024, gy = g / 1024;
    auto t0 = std::chrono::steady_clock::now();
    int32_t found_jps = JPS_Fast(sx, sy, gx, gy, &path);
    double j = MicrosSince(t0);
    // Both searches write to the same list, so this length has to be read before A_pathfind runs;
    // it is taken after the clock stops.
    longest_jps = std::max(longest_jps, PathList_Size(&path));
    t0 = std::chrono::steady_clock::now();
    int32_t found_astar = A_pathfind(context, sx, sy, gx, gy, &path);
    double a = MicrosSince(t0);
    longest_astar = std::max(longest_astar, PathList_Size(&path));
    // Only success or failure is compared, not path length; a pair that neither search solves
    // counts as agreement.
    if ((found_jps != 0) != (found_astar != 0)) ++disagreements;
    jps_us.push_back(j);
    astar_us.push_back(a);
    // The floor of 0.001 us avoids a division by zero when the clock shows no elapsed time.
    ratios.push_back(a / std::max(j, 0.001));
  }
  PathList_Free(&path);
  std::printf("maze seed %llu, %zu free cells, %ld random start/goal pairs\n",
              static_cast<unsigned long long>(seed), free_cells.size(), pairs);
  std::printf("JPS_Fast   : median %8.3f ms, p90 %8.3f ms, max %8.3f ms (longest path %d points)\n",
              pathbench::median(jps_us) / 1000, pathbench::percentile(jps_us, 0.9) / 1000,
              pathbench::percentile(jps_us, 1.0) / 1000, longest_jps);
  std::printf("A_pathfind : median %8.3f ms, p90 %8.3f ms, max %8.3f ms (longest path %d points)\n",
              pathbench::median(astar_us) / 1000, pathbench::percentile(astar_us, 0.9) / 1000,
              pathbench::percentile(astar_us, 1.0) / 1000, longest_astar);
  // The two figures can differ: JPS times 1, 2, 10 against A* times 10, 4, 30 give ratios 10, 2, 3
  // with median 3, while the medians 10 and 2 give 5.
  std::printf("A*/JPS time ratio: median of per-pair ratios %.2f, ratio of medians %.2f\n",
              pathbench::median(ratios),
              pathbench::median(astar_us) / std::max(pathbench::median(jps_us), 0.001));
  // The samples are in microseconds, so the 16.7 ms frame is tested as 16667.
  std::printf("frame budget at 60 Hz (16.7 ms): JPS within it for %.1f%% of pairs, A* for %.1f%%\n",
              100.0 *
                  static_cast<double>(
                      std::count_if(jps_us.begin(), jps_us.end(), [](double v) { return v < 16667; })) /
                  static_cast<double>(pairs),
              100.0 *
                  static_cast<double>(
                      std::count_if(astar_us.begin(), astar_us.end(), [](double v) { return v < 16667; })) /
                  static_cast<double>(pairs));
  if (disagreements)
    std::printf("WARNING: %ld pairs where the searches disagree on reachability\n", disagreements);
  // A disagreement fails the run through the exit status, after the full report is printed.
  return disagreements ? 1 : 0;
}
