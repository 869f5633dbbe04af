// pathbench --terrain: the shortest-path method on each map's scenario
// pairs without a cost layer, with a layer of costs all 1, with the seeded
// smooth field (terrain_field.h) and with the field plus its cells of cost
// 20, under each move rule; per line the median query time, its ratio to
// the same rule without costs, the mean nodes expanded and the mean cost.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bench/pathbench/options.h"

namespace pathbench {

// Runs every map; the number of problems found (answers that differ
// between the layer of ones and no layer, or failed queries).
size_t run_terrain(const std::vector<std::string>& maps, const Options& options, std::ostream& out);

}  // namespace pathbench
