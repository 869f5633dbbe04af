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
// Memory, from the bitmap pool: 16 bits per 64 cells for the counts, 32 bits
// per run and 32 bits per region, plus O(AreaSize) per row. On the
// benchmark maps that is 0.6 (open terrain) to 8 bits per cell (a maze of
// one-cell corridors, a run every 4 cells); the wall maps take 2. The worst
// case, a checkerboard (every run its own region), is 32.25 bits per cell.
//
// Upkeep: AddWall and DeleteWall only number the edit. At a query, wall
// deletions since the labels were made are joined in place (O(the rows they
// touch + regions)); an added wall may split a region, so the labels are rebuilt in
// O(cells / 64 + runs) only when that pays: at a fill, after a search that
// found no path, or at the second query on unchanged walls. Meanwhile two
// cells they put apart stay apart (walls only ever split regions), and
// every other answer comes from the walls alone, as it does when their
// memory cannot be had or the border has been opened.
#pragma once

#include <cstdint>

#include "pathfinding/engine/region_labels_state.h"

struct Grid;

enum class RegionQuery { Search, Fill };

// True when the labels match the walls (bringing them up to date first if
// that pays for a query of this kind) and may be asked.
bool region_labels_current(const Grid& grid, RegionQuery kind);

// Whether two free cells of the area lie in the same region. Only while
// region_labels_current() holds.
bool region_labels_same(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by);

// For the searches: true when the labels are current and both cells are
// free and in different regions, so that no path joins them.
bool region_labels_apart(const Grid& grid, int32_t ax, int32_t ay, int32_t bx, int32_t by);

// A search found no path while the labels were out of date: the next query
// rebuilds them.
void region_labels_note_no_path(const Grid& grid);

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
