// What a pathbench run measured, kept as plain records for the writers.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pathbench {

// The library's two searches through its exports and through the grid API
// (the same engine behind a grid handle), the grid API's shortest-path
// search under each move rule, then the bench's reference. The library's
// searches come before the reference: loops over them stop at kReference.
enum SearchId {
  kJpsFast = 0,
  kAPathfind = 1,
  kGridJps = 2,
  kGridAstar = 3,
  kShortest = 4,       // toolkit rule: a diagonal step may pass one wall corner
  kShortestNoCut = 5,  // benchmark sets' rule: no corner cutting
  kAnyAngle = 6,       // any-angle: the exact Euclidean shortest path, corner convention
  kReference = 7,
  kSearchCount = 8
};

inline constexpr const char* kSearchNames[kSearchCount] = {"JPS_Fast",   "A_pathfind", "grid_jps",
                                                           "grid_astar", "shortest",   "shortest_nocut",
                                                           "any_angle",  "reference"};

// The search a grid API search is compared with (the shortest-path search
// with JPS_Fast, the toolkit's fastest search).
inline constexpr int kExportOf[kSearchCount] = {kJpsFast, kAPathfind, kJpsFast, kAPathfind,
                                                kJpsFast, kJpsFast,   kJpsFast, kReference};

inline constexpr bool is_grid_api_search(int search) {
  return search == kGridJps || search == kGridAstar || search == kShortest || search == kShortestNoCut ||
         search == kAnyAngle;
}

inline constexpr bool is_shortest_search(int search) {
  return search == kShortest || search == kShortestNoCut;
}

struct SearchStats {
  int64_t queries = 0;
  int64_t found = 0;
  double median_us = 0;
  double mean_us = 0;
  double queries_per_second = 0;
  // Returned path length / optimal length under the search's own rule: the
  // reference's for the toolkit rule, the scenario file's for no corner
  // cutting (0 when no optimum was at hand); for any_angle, its Euclidean
  // length over the scenario file's octile optimum (below 1).
  double ratio_mean = 0;
  double ratio_max = 0;
  // Nodes taken from the open list per query, mean over the queries; NaN
  // for the exports, which do not tell (grid_jps and grid_astar run the
  // same engine and give its figure).
  double expanded_mean = NAN;
  // any_angle: the share of queries one straight segment answered.
  double straight_share = NAN;
};

struct BucketMedian {
  int32_t bucket = 0;
  double median_us[kSearchCount] = {};
};

// Throughput of the two library searches on `threads` threads at once.
struct ThreadFigure {
  int32_t threads = 0;
  double queries_per_second[2] = {};
};

// Start/goal pairs in different regions (--unreachable N). Medians per call
// of JPS_Fast, A_pathfind and HPA_ScanLineFill (towards the goal's region)
// with the region labels on, and off where this build can switch them
// (NaN otherwise); the labels' upkeep: a full build after one added wall,
// and one deleted wall joined in place, each with the fill that asked for
// it.
inline constexpr int kUnreachableCalls = 3;
inline constexpr const char* kUnreachableNames[kUnreachableCalls] = {"JPS_Fast", "A_pathfind",
                                                                     "HPA_ScanLineFill"};

struct UnreachableFigures {
  bool asked = false;
  int32_t pairs = 0;  // 0: the map has one region only
  double labels_on_us[kUnreachableCalls] = {};
  double labels_off_us[kUnreachableCalls] = {};
  double build_us = 0;
  double join_us = 0;
  double label_bits_per_cell = NAN;  // the labels' memory as built, where this build can see it
};

struct MapReport {
  std::string name;   // file name without ".map", "@K" after it when scaled by K
  int32_t width = 0;  // of the map as run, scaled where it was
  int32_t height = 0;
  int32_t area_side = 0;
  int32_t scale = 1;  // --scale K, 1 for the map as read
  // corvath_grid_prepare of the shortest-path search, milliseconds, under
  // the toolkit's rule ([0], for shortest) and without corner cutting ([1],
  // for shortest_nocut); NaN for a rule whose search did not run.
  double prepare_ms[3] = {NAN, NAN, NAN};  // shortest, shortest_nocut, any_angle
  // Heap the grid API's grid holds after loading and preparing, per cell
  // of the map (width x height); NaN when not measured.
  double grid_bytes_per_cell = NAN;
  SearchStats search[kSearchCount];
  // Scenario file's length / reference optimum; NaN when no problem gives
  // one (every problem has start == goal).
  double scenario_ratio_mean = 0;
  double scenario_ratio_max = 0;
  double start_is_goal_us[kReference] = {};  // a call with start == goal, each library search
  std::vector<BucketMedian> buckets;
  std::vector<ThreadFigure> threads;
  UnreachableFigures unreachable;
};

// A map whose files could not be read or give nothing to run.
struct SkippedPair {
  std::string map;     // base name of the .map file
  std::string reason;  // the error, with file and line
};

struct RunReport {
  std::vector<MapReport> maps;
  std::vector<SkippedPair> skipped;
  std::string command;  // the command line that produced it
  std::string machine;  // processor model and core count
};

}  // namespace pathbench
