// pathbench --versus: the shortest-path search head to head with JPS_Fast.
//
// Per map, every scenario line is first run untimed by each searcher (the
// warm-up), and checked: under the no-corner-cut rule the length must be
// the scenario file's optimal length (1e-4 relative), under the toolkit
// rule the bench's reference A*'s; every path must keep its rule. Then the
// searchers take turns in blocks of 50 queries, each query timed alone, and
// the table gives each one's median per query, the new search's median as
// a fraction of JPS_Fast's, and the nodes it expanded per query.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pathbench {

struct VersusOptions {
  bool toolkit = true;
  bool no_corner_cut = true;
  int32_t rounds = 1;         // timed passes over every line
  bool check_toolkit = true;  // toolkit-rule lengths against the reference A*
};

// Runs every map; prints one table row per map to standard output and
// every disagreement, naming map and line, to standard error. Returns the
// number of disagreements; throws std::runtime_error for unreadable files.
int64_t run_versus(const std::vector<std::string>& maps, const VersusOptions& options, bool quiet);

}  // namespace pathbench
