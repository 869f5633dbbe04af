// Region labels: which 4-connected region of free cells a cell lies in, so
// that "no path" and the region fill are answered without a search.
//
// A diagonal step is refused only between two walls, so two free cells are
// joined by a path exactly when they share a 4-connected region; both
// searches and the fill then give 0 at once for cells in different regions.
//
// Layout: the free cells of a row fall into runs between walls. A run starts
// at a free cell whose left neighbour is a wall, which the wall row itself
// tells, so a cell's run is found from a per-64-cell count of the run starts
// before it in its row plus one popcount. Each run holds a region id; ids
// merged by later wall deletions point at one id through a flat root table.
//
// Memory, from the bitmap pool, for an area of width x height: 16 bits per
// 64 cells of a row for the counts, 32 bits per run and 32 bits per region,
// plus 24 bytes per row (its first slot, its count, room for 4 more runs)
// and 10 bytes per column (the scratch rows). On the benchmark maps that is
// 0.6 (open terrain) to 8 bits per cell (a maze of one-cell corridors, a run
// every 4 cells); the wall maps take 2. The worst case, a checkerboard
// (every run its own region), is 32.25 bits per cell.
//
// Upkeep: AddWall and DeleteWall only number the edit. At a query, wall
// deletions since the labels were made are joined in place (O(the rows they
// touch + regions)); an added wall may split a region, so the labels are
// rebuilt in O(cells / 64 + runs) (about 1.2 ns a cell on rooms of 32) only
// when that pays: at once at a fill or after a search that found no path;
// from the second query on unchanged walls, a step per query, each about
// a quarter as long as the search before it (and at least 16384 cells, so
// that areas of that many cells, 128 x 128 or 512 x 32, are built in one
// step), so that no query stalls on the build of a large area. Meanwhile
// two cells they put apart stay apart (walls only ever split regions), and
// every other answer comes from the walls alone, as it does when their
// memory cannot be had or the border has been opened.
#pragma once

#include <chrono>
#include <cstdint>

#include "pathfinding/engine/regions/region_labels_state.h"

struct Grid;

enum class RegionQuery { Search, Fill };

// True when the labels match the walls (bringing them up to date first if
// that pays for a query of this kind) and may be asked.
bool region_labels_current(const Grid& grid, RegionQuery kind);

// As region_labels_current, for a caller with no answer without the labels
// (the grid API's same_region): labels that memory was lacking for at this
// wall version are tried again instead of staying unusable until an edit.
bool region_labels_current_retrying(const Grid& grid, RegionQuery kind);

// Whether two free cells of the area lie in the same region. Only while
// region_labels_current() holds.
bool region_labels_same(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by);

// The region of a free cell of the area, as a number equal for two cells
// exactly when region_labels_same() holds for them. Only while
// region_labels_current() holds.
uint32_t region_labels_region(const Grid& grid, int32_t x, int32_t y);

// For the searches: true when the labels are current and both cells are
// free and in different regions, so that no path joins them.
bool region_labels_apart(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by);

// A search found no path while the labels were out of date: the next query
// rebuilds them.
void region_labels_note_no_path(const Grid& grid);

// How long a search took: a build spread over queries takes steps of about
// a quarter of that.
void region_labels_note_search_time(const Grid& grid, uint64_t nanoseconds);

// True while the labels do not match the walls (and are not off) and a query
// at these walls has asked for them: they may then be built over queries.
bool region_labels_behind(const Grid& grid);

// Times the search in its scope while the labels are behind, for the steps
// of their build.
struct RegionLabelsSearchClock {
  explicit RegionLabelsSearchClock(const Grid& g) : grid(g), on(region_labels_behind(g)) {
    if (on) start = std::chrono::steady_clock::now();
  }
  ~RegionLabelsSearchClock() {
    if (on)
      region_labels_note_search_time(
          grid, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count()));
  }
  RegionLabelsSearchClock(const RegionLabelsSearchClock&) = delete;
  RegionLabelsSearchClock& operator=(const RegionLabelsSearchClock&) = delete;

  const Grid& grid;
  bool on;
  std::chrono::steady_clock::time_point start{};
};

// With the grid's area: the labels' memory goes back to the pool.
void region_labels_release(const Grid& grid);

// --- testing and measuring ---------------------------------------------------

void region_labels_set_mode(const Grid& grid, RegionLabelMode mode);

struct RegionLabelStats {
  uint64_t builds;          // full builds
  uint64_t joins;           // updates that joined deletions in place
  uint64_t apart_as_built;  // pairs proved apart by labels out of date by added walls
  uint64_t runs;            // runs of the latest labels
  uint64_t regions;
  uint64_t blocks;  // bitmap-pool blocks held now
  uint64_t bytes;   // and their bytes
};

RegionLabelStats region_labels_stats(const Grid& grid);
