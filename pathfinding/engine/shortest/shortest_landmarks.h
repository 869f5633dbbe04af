// Landmark distances of the shortest-path search: a sharper estimate than
// the octile distance where walls make paths wind.
//
// For a few landmark cells L the table holds the shortest distance d(L, c)
// to every free cell c, under the rule. By the triangle inequality
// |d(L, c) - d(L, goal)| is at most the distance from c to the goal, and it
// changes by at most the cost of a step from one cell to the next; the
// search takes the largest of these over the landmarks it reads and the
// octile distance as its estimate, which is then still consistent: a
// closed node stays final and the length stays the shortest (scaled tables,
// below, give up consistency). On rooms and
// mazes this cuts the nodes expanded two- to fivefold; on open ground the
// octile distance is already exact and they change little.
//
// Landmarks per cell, by the area's width x height cells: 4 up to 4096
// (64 x 64), 16 up to 2^19 (about 724 x 724, or 2048 x 256), 8 up to 2^20,
// 4 up to 2^21 (landmark_count), then scaled (below). A cell's distances lie on one cache line, so
// an estimate costs one memory access however many it reads; the search
// reads the few that bound its start and goal best.
//
// Exactness: a distance is kept as its straight and diagonal step counts,
// 16 bits each, and turned into the search's fixed-point cost exactly.
// Distances beyond 65535 straight steps are kept as that (a capped
// distance keeps both properties above). A cell the landmark cannot reach
// holds kLandmarkUnreached and adds nothing.
//
// Edits: an added wall only lengthens paths, so a table made before it
// still gives a lower bound that changes by at most a step: it stays in use.
// A freed cell may shorten paths: the first query after it patches the
// table in place, lowering the distances the freed cells bring down
// (label-correcting from each freed cell and its neighbours, so that every
// step the freeing allows is checked); from a table of exact distances
// that gives the exact distances again. One freed wall cell costs a median
// of 19 us (512 x 512, 10% random walls, 16 landmarks), 120 us (512 x 512
// rooms of 8, where most freed cells open a door) and 2 us (a 1024 x 1024
// city map, 4 landmarks), up to 26 ms where a door opens a shorter way to
// much of the area; a patch that long is taken in steps like a build
// (below), the table set aside meanwhile. A bulk edit, a new area, or more
// freed cells than the edit ring holds set the table aside for a rebuild.
//
// Build: landmarks are placed far apart (the first at the farthest cell
// from a probe in the largest region found, each next at the cell farthest
// from those before), one plain Dijkstra pass each on dense working arrays,
// with the probes up to 24 passes: about 60 ns a cell and pass (a 512 x 512
// grid with 16 landmarks: about 270 ms; 1024 x 1024 with 4: about 500 ms).
// It is spread over queries, from the second query after a bulk edit: each
// takes a step of about a quarter of the previous query's time (at least 20
// us), so no query stalls on it. Areas up to 4096 cells (64 x 64, 512 x 8)
// are built in one step, which costs the query that takes it about 2 ms.
//
// Scaled tables: areas beyond kMaxLandmarkCells keep each distance d in 16
// bits as floor(d / scale), the scale per landmark the least that holds its
// largest distance (at most 65534 units; about a tenth of a step on a 4096
// x 4096 city map, a step on a maze of 4096 x 4096). The search takes
// scale * (|a - b| - 1), a lower bound that loses a unit to the scale; as
// the units differ by at most floor(w / scale) + 1 across a step of cost
// w, it falls by at most w + scale across one: not consistent, so the
// search opens a closed node again where it finds it cheaper (rare where
// the scale is a fraction of a step). A patch after a freed cell lowers
// units until no step breaks that difference again (not to the exact
// scaled distances, but to as sound a bound); a build and its steps
// are as above, with a pass over the cells after each landmark's to scale
// its distances. At most kMostScaledLandmarks (4), as many as
// kScaledLandmarkBudget (1.25 GiB per rule) holds: 4 up to about 12950 x
// 12950, 3 up to about 14950 x 14950, 2 at 16384 x 16384 (the largest grid
// API area).
//
// Memory: 4 bytes per cell and landmark (64, 32 or 16 per cell: at most 32
// MiB) for areas of up to kMaxLandmarkCells cells, width x height (about
// 1448 x 1448, or 8192 x 256), 2 bytes per cell and landmark beyond (8, 6
// or 4 per cell); on huge pages where the kernel allows (huge_pages.h),
// from the bitmap pool, per rule used, plus 8 bytes and a bit per cell for
// the build, which scaled tables give back once built.
// Without memory queries go without until the next freeing edit. An edit
// costs nothing at the edit itself.
#pragma once

#include <cstdint>

#include "pathfinding/engine/shortest/shortest_landmarks_state.h"
#include "pathfinding/engine/shortest/shortest_path.h"

struct Grid;

inline constexpr uint64_t kMaxLandmarkCells = uint64_t{1} << 21;

// The table for the query's rule when it is complete for the current walls;
// otherwise takes a step of its build (when one is due) and returns false.
bool shortest_landmarks_current(const Grid& grid, MoveRule rule, ShortestLandmarks* out);

// True while the rule's table is not ready for the current walls: the query
// is then timed for the steps of the build.
bool shortest_landmarks_behind(const Grid& grid, MoveRule rule);
void shortest_landmarks_note_search_time(const Grid& grid, MoveRule rule, uint64_t nanoseconds);

// A lower bound on the shortest distance between engine cells a and b, in
// the search's fixed point (kShortestStraight a straight step), from a
// table that shortest_landmarks_current() gave for an area `width` cells
// wide: the largest landmark difference, 0 where none bounds it.
uint64_t shortest_landmarks_bound(const ShortestLandmarks& landmarks, int32_t width, int32_t ax, int32_t ay,
                                  int32_t bx, int32_t by);

// Releases both rules' tables, with the grid's area. No search may run meanwhile.
void shortest_landmarks_release(const Grid& grid);

// Builds the rule's table to the end at once (trying again after a lack of
// memory); false only without memory. An area that goes without (too
// large, or turned off) gets nothing and true.
bool shortest_landmarks_finish(const Grid& grid, MoveRule rule);

// --- testing and measuring ---------------------------------------------------

// Queries on the grid use no landmarks while `off` (both rules).
void shortest_landmarks_set_off(const Grid& grid, bool off);

// Tables built from now on are scaled whatever the area's size, as on
// large areas, so that small ones test them, with scales of at least
// `least_scale` (fixed point; as coarse as the largest areas', so that the
// search opens closed nodes again). Before the grid's first query (a table
// already built keeps its kind until its next build). False without memory
// for the grid's landmark state.
bool shortest_landmarks_set_scaled(const Grid& grid, bool scaled, uint64_t least_scale = 0);

struct ShortestLandmarkStats {
  uint64_t builds;   // completed builds, both rules
  uint64_t patches;  // completed patches after freeing edits
  uint64_t steps;    // build steps taken
  bool ready[2];     // by MoveRule: complete for the current walls
};
ShortestLandmarkStats shortest_landmarks_stats(const Grid& grid);
