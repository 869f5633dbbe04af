// Command line of pathbench.
#pragma once

#include "bench/pathbench/results.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pathbench {

struct Options {
  std::vector<std::string> inputs;  // .map files or folders, as given
  int32_t bucket_first = 0;
  int32_t bucket_last = INT32_MAX;
  std::string csv_path;  // "-" for standard output
  std::string json_path;
  std::string markdown_path;
  std::string summary_path;  // the short table of the README
  std::string plot_path;
  std::vector<int32_t> thread_counts;                                                // empty: no scaling run
  int32_t unreachable_pairs = 0;                                                     // --unreachable N
  bool run_search[kSearchCount] = {true, true, true, true, true, true, true, true};  // indexed by SearchId
  // --versus RULES ("toolkit", "no-corner-cut" or "both"): only JPS_Fast,
  // the shortest-path search under those rules and the reference.
  std::string versus;
  int32_t rounds = 1;  // timed passes over every problem (--rounds)
  // --scale K: every map scaled by K (0: as it is), running --pairs seeded
  // pairs from --seed instead of its scenario file.
  int32_t scale = 0;
  int32_t pairs = 600;
  uint32_t seed = 1;
  // --terrain: the shortest-path method with and without the seeded cost
  // fields of terrain.h instead of the usual run (--seed picks the field).
  bool terrain = false;
  // --fields: whole distance fields on each map instead of the usual run.
  bool fields = false;
  // --nearest: the nearest of 1, 8 and 64 goals on each map beside single queries.
  bool nearest = false;
  bool quiet = false;
  bool skip_if_missing = false;
  bool help = false;
};

// Throws std::runtime_error with a one-line message for a bad command line.
// --help or -h sets `help` and asks for no map (values given beside it are
// still checked). `all_cores` is what "--threads all" stands for.
Options parse_options(const std::vector<std::string>& args, int32_t all_cores);

// The .map files named by the inputs, a folder standing for every NAME.map
// in it that has a NAME.map.scen beside it (in name order). Throws when an
// input is missing, a named map has no scenario file, or a folder holds no
// pair. Without `need_scenarios` (--scale) a map needs no scenario file and
// a folder stands for every NAME.map in it.
std::vector<std::string> expand_inputs(const std::vector<std::string>& inputs, bool need_scenarios = true);

// Throws std::runtime_error naming the option, the path and the reason
// (strerror) for an output path that cannot be written, so that a typo is
// found before the run rather than after it. A file that is not there yet
// is created to try and removed again; an existing one is left as it is.
void check_output_paths(const Options& options);

// The --help text.
std::string usage();

}  // namespace pathbench
