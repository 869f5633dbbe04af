// Maps scaled up (--scale K) and the seeded start/goal pairs they run
// instead of a scenario file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/grid.h"

namespace pathbench {

inline constexpr int32_t kMinScale = 2;
inline constexpr int32_t kMaxScale = 64;
// The largest side of a scaled map: the grid API's largest grid. The
// toolkit's exports hold up to kMaxMapSide (their area's border is walled),
// so maps of 16383 and 16384 cells a side run without JPS_Fast and
// A_pathfind.
inline constexpr int32_t kMaxScaledSide = 16384;

// "" when `map` scaled by `k` fits kMaxScaledSide; otherwise why not.
std::string scale_problem(const Grid& map, int32_t k);

// Every cell of `map` as a k x k block of the same kind: cell (x, y) of the
// result is cell (x / k, y / k) of the map.
Grid scale_grid(const Grid& map, int32_t k);

// The name of a scaled map in the reports, e.g. "Berlin_0_1024@4".
std::string scaled_name(const std::string& name, int32_t k);

// `count` start/goal pairs of free cells of `map` scaled by `k`, each pair
// in one 4-connected region (so that a path joins it), start != goal,
// drawn from std::mt19937 seeded with `seed` through its raw output alone,
// so that one seed gives the same pairs on every machine. The start is
// uniform over the scaled map's free cells, the goal uniform over the free
// cells of the start's region. Coordinates are in the scaled map's cells;
// `line` numbers the pairs from 1, and lengths and buckets are left 0.
// Throws std::runtime_error when the map has no free cell.
std::vector<Scenario> draw_pairs(const Grid& map, int32_t k, int32_t count, uint32_t seed);

// Fills in every pair's optimal length without corner cutting on `area`
// (the scaled map inside its walled border, offset by (1, 1)) with the
// reference search, and its bucket as the scenario files have it:
// floor(length / 4). `progress(done)` is called now and then. Throws when a
// pair has no path.
void measure_pairs(const Grid& area, std::vector<Scenario>& pairs,
                   const std::function<void(size_t done)>& progress = {});

}  // namespace pathbench
