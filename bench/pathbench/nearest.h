// pathbench --nearest: the nearest of N goals (corvath_find_nearest) from
// one start, N = 1, 8 and 64, on each map under the two rules of the
// shortest-path method, beside a single shortest-path query from the start
// to the goal it found, taking turns in the same run; per line the median
// time of each, their ratio, and the queries that found a goal. Each answer
// is checked against the best of the N single queries (not timed).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bench/pathbench/options.h"

namespace pathbench {

// Runs every map; the number of problems found (a failed call, or a
// nearest goal whose cost is not the least of the single queries').
size_t run_nearest(const std::vector<std::string>& maps, const Options& options, std::ostream& out);

}  // namespace pathbench
