// What a grid keeps of the shortest-path search's landmark distances (see
// shortest_landmarks.h): one table per move rule, each with its own lock,
// and the state of a build spread over queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pathfinding/engine/shortest/shortest_path.h"
#include "pathfinding/engine/shortest/shortest_queue.h"

// Landmarks per cell: more where the area is large enough for searches to
// need them and small enough for the table to stay within 32 MiB per rule
// (shortest_landmarks.h).
inline constexpr int kMostLandmarks = 16;
inline constexpr int landmark_count(uint64_t cells) {
  if (cells <= 64 * 64) return 4;  // built in one step, which stays short
  return cells <= (uint64_t{1} << 19) ? 16 : cells <= (uint64_t{1} << 20) ? 8 : 4;
}

// Above 2^21 cells the distances are kept scaled, 16 bits each
// (shortest_landmarks.h): at most kMostScaledLandmarks, as many as fit
// kScaledLandmarkBudget bytes per rule, so that a table stays within 8
// bytes per cell and within that budget at every size up to 16384 x 16384.
inline constexpr uint64_t kScaledLandmarkBudget = uint64_t{5} << 28;  // 1.25 GiB
inline constexpr int scaled_landmark_count(uint64_t cells) {
  const uint64_t fit = cells == 0 ? kMostScaledLandmarks : kScaledLandmarkBudget / (2 * cells);
  return static_cast<int>(fit < kMostScaledLandmarks ? fit : kMostScaledLandmarks);
}

// A landmark distance: straight steps in the low 16 bits, diagonal steps in
// the high 16; kLandmarkUnreached where the landmark does not reach.
inline constexpr uint32_t kLandmarkUnreached = 0xFFFFFFFF;
inline uint64_t landmark_cost(uint32_t packed) {
  return (packed & 0xFFFF) * kShortestStraight + (packed >> 16) * kShortestDiagonal;
}

struct ShortestRuleLandmarksState {
  // Per cell, `count` packed distances (shortest_landmarks.h), from the
  // bitmap pool; made for areas of `width` x `height` cells. A scaled
  // table (`scaled`, 16 bits a distance) stands in its place on large
  // areas: one of the two is null.
  uint32_t* table = nullptr;
  uint16_t* scaled = nullptr;
  // Per column of a scaled table: the cost of one unit (the column's
  // scale), and the most the units may differ across a straight and a
  // diagonal step.
  uint64_t scale[kMostScaledLandmarks] = {};
  uint32_t straight_units[kMostScaledLandmarks] = {};
  uint32_t diagonal_units[kMostScaledLandmarks] = {};
  void* table_block = nullptr;  // the pool block holding `table`, which starts at a cache line in it
  // The build's working memory, one pool block (`work`): per cell the
  // distance of the pass under way and the distance to the nearest landmark
  // placed, packed like the table's, then a bit per cell: final in the pass.
  // Dense, so that a pass does not stride through the table.
  uint32_t* work = nullptr;
  uint32_t* pass = nullptr;
  uint32_t* nearest = nullptr;
  uint64_t* settled = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int count = 0;  // landmark_count of the area's cells
  // Complete and consistent with the walls of wall version `ready_at`: in
  // use while no cell has been freed since.
  std::atomic<bool> ready{false};
  std::atomic<uint64_t> ready_at{0};
  std::mutex lock;  // held by the query taking a build step

  // The build under way, for walls freed last at `build_for`.
  bool building = false;
  // A patch under way for the cells freed since the table was ready: those
  // freed up to wall version `patched_to` have been queued.
  bool patching = false;
  uint64_t patched_to = 0;
  // For walls freed last at `build_for`: the build gave up (not tried again
  // before a freeing edit), for want of memory or because the border is open.
  bool gave_up = false;
  bool lacked_memory = false;
  uint64_t build_for = 0;
  uint64_t seen_for = 0;  // the freeing edit the latest query saw; a build starts at the second query
  int phase = 0;          // shortest_landmarks.cpp
  int probe = 0;          // probe cells tried
  int landmark = 0;       // the slot being filled
  uint32_t cursor = 0;    // the next cell of a clearing pass
  uint64_t free_cells = 0;
  uint64_t best_reached = 0;  // by the probes so far, and the cell farthest from that probe
  uint32_t best_farthest = 0;
  uint64_t reached = 0;   // cells the current distance pass has settled
  uint32_t farthest = 0;  // the settled cell farthest from the landmarks so far
  uint32_t source = 0;    // of the next pass
  uint64_t farthest_cost = 0;
  uint64_t pass_most = 0;              // the cost of the cell the pass settled last (its farthest)
  ShortestQueue queue;                 // the distance pass's open list
  std::atomic<uint64_t> search_ns{0};  // how long the latest query took while the build was under way

  std::atomic<uint64_t> builds{0};   // completed builds
  std::atomic<uint64_t> patches{0};  // completed patches
  std::atomic<uint64_t> steps{0};
};

struct ShortestLandmarksState {
  ShortestRuleLandmarksState rules[2];   // by MoveRule
  std::atomic<bool> off{false};          // testing and measuring: queries go without
  std::atomic<bool> scaled{false};       // testing: scaled tables on areas of any size
  std::atomic<uint64_t> least_scale{0};  // testing: their scale at least this
};
