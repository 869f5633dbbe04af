// pathbench --fields: whole distance fields (corvath_distance_field) on each
// map, from seeded free cells, under each move rule, without costs and with
// the seeded smooth field of terrain_field.h; per line the median time of
// one field (over --rounds per source), ns per free cell, the cells it
// reached and the search memory's bytes per cell of the grid.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "bench/pathbench/options.h"

namespace pathbench {

// Runs every map; the number of problems found (failed calls, or a flow
// path whose cost is not the field's).
size_t run_fields(const std::vector<std::string>& maps, const Options& options, std::ostream& out);

}  // namespace pathbench
