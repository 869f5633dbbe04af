// What a grid keeps of its region labels (see region_labels.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/engine/grid/wall_changes.h"

enum class RegionLabelMode {
  Off,    // never used: every query works from the walls alone
  Lazy,   // brought up to date when that pays (see region_labels.h)
  Eager,  // brought up to date at every query
};

namespace region_labels {

// Room for runs that deletions add to a row before it needs a rebuild: a
// freed cell between two walls makes a run of its own.
constexpr uint32_t kRowSpare = 4;

struct Run {
  int32_t start;
  int32_t end;  // both included
};

// The edits since the labels were made, when they are all of one kind.
enum class Since { Nothing, Deletions, Additions, Mixed };

struct EditedCell {
  int32_t y;
  int32_t x;
  bool operator<(const EditedCell& o) const { return y != o.y ? y < o.y : x < o.x; }
};

struct RegionLabels {
  DerivedSync sync;
  std::atomic<RegionLabelMode> mode{RegionLabelMode::Lazy};
  std::atomic<bool> no_path_seen{false};

  int32_t width = 0;  // the area the arrays below were made for
  int32_t height = 0;
  int32_t words_per_row = 0;  // 64-cell words per row: width / 64, rounded up
  uint64_t matches = 0;       // wall version the arrays below match; 0: none

  uint16_t* run_counts = nullptr;  // per 64-cell word: run starts before it in its row
  uint32_t* row_first = nullptr;   // per row, and one past: the row's first run slot
  uint32_t* row_runs = nullptr;    // per row: its runs now
  Run* row_a = nullptr;            // scratch: the runs of two rows, width / 2 + 2 each
  Run* row_b = nullptr;
  uint32_t* old_ids = nullptr;     // scratch: a row's region ids before a join
  uint32_t* run_region = nullptr;  // per run slot: its region id
  uint32_t* root = nullptr;        // per region id: the id it was merged into
  uint32_t ids_used = 0;
  uint32_t ids_capacity = 0;

  // The cells edited since `matches`, sorted, while the edits are all of
  // one kind; `scanned` is the last version looked at.
  EditedCell edited[kWallChangeRing];
  uint32_t edited_count = 0;
  Since since = Since::Nothing;
  uint64_t scanned = 0;

  uint64_t deferred_version = 0;  // stale queries counted at this version
  uint32_t deferred_count = 0;

  // A build spread over several queries: where it stands, for the walls of
  // `build_version`. Phase 0: none under way.
  int build_phase = 0;
  int32_t build_row = 0;
  uint64_t build_version = 0;
  uint64_t build_slots = 0;
  uint32_t build_regions = 0;
  uint32_t build_runs_above = 0;
  bool build_above_in_a = true;
  // How long the latest search took: a build step under way may take about
  // a quarter of it.
  std::atomic<uint64_t> search_ns{0};
  std::atomic<uint64_t> timing_version{0};  // searches are timed at this wall version

  std::atomic<uint64_t> builds{0};
  std::atomic<uint64_t> joins{0};
  std::atomic<uint64_t> apart_as_built{0};
  uint64_t runs = 0;
  uint64_t regions = 0;
};

}  // namespace region_labels

using RegionLabels = region_labels::RegionLabels;
