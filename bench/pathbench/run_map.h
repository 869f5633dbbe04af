// Runs one map's problems through the library's searches and the
// reference, validating every path; the only part of the bench that calls
// the library.
#pragma once

#include <string>
#include <vector>

#include "bench/pathbench/options.h"
#include "bench/pathbench/results.h"

namespace pathbench {

struct Progress {
  bool enabled = false;
  int map_index = 0;  // 1-based
  int map_count = 0;
  std::string map_name;
  double last_print_seconds = -1;
};

// Loads the map at `map_path` into the area and measures it. Every wrong
// result or invalid path adds one line to `problems`. Throws
// std::runtime_error for unreadable or malformed files.
MapReport run_map(const std::string& map_path, const Options& options, Progress& progress,
                  std::vector<std::string>& problems);

// Clears the progress line.
void progress_done(Progress& progress);

}  // namespace pathbench
