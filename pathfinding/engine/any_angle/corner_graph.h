// What the any-angle search keeps of a grid: the visibility graph over the
// convex wall corners, with only the edges a shortest path can take.
//
// A shortest path bends only at convex corners (corner_geometry.h), round
// the corner's wall, so a segment of it that ends at a corner c leaves c
// in one of two quadrants beside the wall (taut_direction): each corner
// keeps the corners d it sees cleanly (segment_clear) in those quadrants
// whose own quadrants hold the way back, d to c. That is the union, over
// every way into c, of what the online sweep would report and the search
// then keep, less the edges no path can continue from: the search takes the
// edges of an expanded corner in place of its sweep and applies the same
// tautness test to each, so its answers are those of the online search.
// Start and goal are joined through lists per block of 8 x 8 cells of the
// corners whose taut sight meets the block (CornerGraph::block_first):
// the start's first turns are among its block's corners, and only the
// goal's block's corners can see the goal on a taut path.
//
// Storage: per grid point of the area ((width + 1) x (height + 1)) where
// its edges start (4 bytes); per corner a 12-byte header and a 12-byte
// record (its grid point and the box of cells its sweeps read); 4 bytes
// per edge (the target's grid point); lengths are recomputed (exact
// squares, one root). The blocks' lists: 4 bytes per entry and 12 per
// block, 8 bytes per link a patch adds; dropped (the start then sweeps and
// every corner expanded tests the goal) past 8 entries per grid point, on
// open ground where corners see far. From the list pool.
//
// Exact under edits by version: any wall edit sets the graph aside
// (queries search online meanwhile) until it is brought up to date, in
// steps over the queries from the second after the edit, each step about
// a quarter of the previous query's time (at least 50 us), or at once by
// corvath_grid_prepare (corner_graph_finish). Single-cell edits (the
// grid's ring of numbered changes) are patched in: a change can touch the
// edges only of corners whose sweeps read the cell (a sight line the cell
// now stops met it, and so did one that now passes through it) and of the
// cell's own four grid points, and only those are recomputed; their new
// edges go to the end of the array. A bulk edit, a new area, more changes
// than the ring holds, or replaced edges past the size of the graph
// rebuild it corner by corner. A graph that
// would pass kMostEdgesPerPoint edges per grid point (open ground with
// scattered walls, where corners see far) is given up: the online sweep
// serves those grids. Queries try again after a bulk edit, or after 16
// single-cell edits, twice as many after each give-up in a row (up to
// 16384); corvath_grid_prepare tries at once.
//
// Threads: queries read the graph only once it is complete for the walls
// they see; the query taking a build step holds the graph's lock (others
// do not wait: they search online). Edits are not concurrent with queries.
#pragma once

#include <cstddef>
#include <cstdint>

struct Grid;

// The header before a corner's edges: the count of its first quadrant's
// edges, the count of all, and the corner's record (corner_graph.cpp).
inline constexpr uint32_t kHeader = 3;

// A corner's place in a block's list added by a patch (CornerGraph::more).
struct CornerLink {
  uint32_t corner;  // packed (pack_corner)
  uint32_t next;    // the block's next link, or kNoLink
};
inline constexpr uint32_t kNoLink = UINT32_MAX;

// `first` of a grid point that is no corner.
inline constexpr uint32_t kNoCorner = UINT32_MAX;

// Blocks of 2^kBlockShift cells a side: the unit of the lists of corners a
// point can join (CornerGraph::block_first).
inline constexpr int32_t kBlockShift = 3;

struct CornerGraph {
  // Per grid point of a corner, where its header lies in `targets`; the
  // first quadrant's edges follow it, then the second's (corner_graph.cpp),
  // each a grid point packed as (y << 16) | x (pack_corner): sides stay
  // below 2^16.
  const uint32_t* first = nullptr;
  const uint32_t* targets = nullptr;
  // Corners see far on the whole (more than kFarSightEdges edges each):
  // open ground, where the sweep from the start reaches far unless a known
  // path's length bounds it, and that bound pays for itself.
  bool sees_far = false;
  // Per block of cells, every corner c whose taut sight meets the block:
  // the points it sees in its two quadrants (taut_direction), the cells
  // its build sweep read and a cell round them. A point p can start or end
  // a taut path's segment at c only if c sees p that way, so the corners
  // of p's block are all a start or a goal can join (and some it cannot:
  // the exact segment test decides). `block_first` holds blocks + 1
  // offsets into `block_corners` (the build's lists); a patch adds the
  // corners it recomputed to a chain per block (`block_more` heads, links
  // in `more`), and the lists of a corner no longer there or recomputed
  // stay, so they only ever hold more than needed. Null without lists.
  const uint32_t* block_first = nullptr;
  const uint32_t* block_corners = nullptr;
  const uint32_t* block_more = nullptr;
  const CornerLink* more = nullptr;
  int32_t blocks_across = 0;
};

// Calls f(packed) for every corner in the lists of the block holding cell
// (x, y); a corner may come more than once, and a grid point that is no
// longer a corner too (its `first` is kNoCorner).
template <typename F>
void for_each_block_corner(const CornerGraph& g, int32_t x, int32_t y, F&& f) {
  const size_t block =
      static_cast<size_t>(y >> kBlockShift) * static_cast<size_t>(g.blocks_across) + (x >> kBlockShift);
  for (uint32_t k = g.block_first[block], end = g.block_first[block + 1]; k < end; ++k) f(g.block_corners[k]);
  for (uint32_t k = g.block_more[block]; k != kNoLink; k = g.more[k].next) f(g.more[k].corner);
}

inline constexpr uint64_t kFarSightEdges = 64;

inline uint32_t pack_corner(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x);
}
inline int32_t corner_x(uint32_t packed) { return static_cast<int32_t>(packed & 0xFFFF); }
inline int32_t corner_y(uint32_t packed) { return static_cast<int32_t>(packed >> 16); }

inline constexpr uint64_t kMostEdgesPerPoint = 24;

// True, with `out` set, when the graph matches the grid's walls. Otherwise
// the query may take a build step (when no other query holds the lock) and
// false: the caller searches without the graph.
bool corner_graph_current(const Grid& grid, CornerGraph* out);

// Builds the graph to the end. False only without memory (a graph given up
// for its size is not a failure: queries search online).
bool corner_graph_finish(const Grid& grid);

// How long the latest query took while the graph was not in use; the next
// build step takes a quarter of it.
void corner_graph_note_search_time(const Grid& grid, uint64_t nanoseconds);

// Testing and measuring: queries go without the graph (no build either).
void corner_graph_set_off(const Grid& grid, bool off);

// Testing: the edges per grid point past which the graph is given up
// (kMostEdgesPerPoint), so that a small grid shows it.
void corner_graph_set_most_edges(const Grid& grid, uint64_t per_point);

struct CornerGraphStats {
  uint64_t builds = 0;   // completed builds
  uint64_t patches = 0;  // completed patches after single-cell edits
  uint64_t steps = 0;    // build steps taken
  uint64_t corners = 0;  // of the latest build
  uint64_t edges = 0;
  uint64_t block_entries = 0;  // in the blocks' lists, patches' links included
  uint64_t bytes = 0;          // held now
  bool ready = false;          // in use for the current walls
  bool given_up = false;       // queries search online for these walls and take no build steps
};
CornerGraphStats corner_graph_stats(const Grid& grid);
