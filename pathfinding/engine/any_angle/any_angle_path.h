// Any-angle shortest paths: the exact Euclidean shortest path through the
// free space of a grid record, between two points that are grid points
// (the corner convention: each the top-left corner of a free cell) or cell
// centres (the centre convention).
//
// The rules: cells are closed squares, walls are solid, outside the area
// is wall; a segment may run along a wall's edge but not through a wall's
// interior, not along an edge two walls share, and not through a point
// where two walls touch only at their corners (segment_clear.h).
//
// The method: A* over the visibility graph of the convex wall corners (grid
// points with exactly one wall among their four cells), built as the search
// goes. A shortest path bends only at such corners, wrapping the corner's
// wall on the inside of its turn (a double corner never: a bend there stays
// on one side and is cut short), so the search keeps only successors that
// make the path taut at the expanded corner and that a path may bend round
// in turn, and it finds them by sweeping the wedge of taut directions
// outwards from the corner (visible_corners.h); each successor that would
// lower a cost is then checked with the exact segment test. The estimate is
// the straight-line distance (consistent), so a closed node is final and
// the first time the goal is taken from the open list its path is
// shortest. Before any of it, a clear straight segment from start to goal
// answers at once. A known path's length (the grid API passes the octile
// shortest path's, an any-angle path too, pulled taut) bounds the search: a successor
// whose f exceeds it is left out, and each sweep keeps to the ellipse of
// points w with g + |v w| + |w goal| within it; the goal's own cost
// tightens the bound as soon as it has one.
//
// With the grid's corner graph (corner_graph.h), when it matches the walls,
// a corner's successors are its edges instead of a sweep. The start's are
// the corners of its block's list that may see it in their quadrants, each
// entered at the f its segment would give and the segment tested only when
// the entry comes to the front (most never do); the goal's segment is
// tested only from the corners of the goal's block's list. Without the
// graph every expansion sweeps the walls as they are, which is how queries
// run after an edit until the graph has been rebuilt; without the lists
// the start sweeps and every corner expanded tests the goal's segment.
//
// Memory: 16 bytes per grid point of the area ((width + 1) x (height + 1))
// with generation stamps, an open list and the sweep's intervals, all from
// the library's list pool, grown to the largest area and query seen and
// then reused. One memory per thread; many memories may search one grid
// at once while its walls do not change.
#pragma once

#include <cstdint>

#include "pathfinding/engine/any_angle/corner_graph.h"
#include "pathfinding/engine/any_angle/segment_clear.h"
#include "pathfinding/engine/any_angle/visible_corners.h"
#include "pathfinding/engine/grid/pool_array.h"
#include "pathfinding/engine/grid/search_trace.h"

struct Grid;

enum class AnyAngleStatus { kFound = 0, kNoPath = 1, kOutOfRange = 2, kNoMemory = 3 };

struct AnyAngleNode {
  double g;
  int32_t parent;  // a node index; -1 for the start
  uint32_t tag;    // the query's stamp (bits 2..31) and two flags
};

struct AnyAngleEntry {
  double f;
  int32_t node;
  // kSettled: the node's record holds its cost and parent. Otherwise the
  // parent that would give f, its segment to the node not yet tested (a
  // corner the start may see, the goal from a corner): tested only when the
  // entry comes to the front.
  int32_t via;
};

inline constexpr int32_t kSettled = INT32_MAX;

struct AnyAngleMemory {
  PoolArray<AnyAngleNode> nodes;  // grid points, then the start and the goal
  PoolArray<AnyAngleEntry> open;  // a binary heap on f
  SweepMemory sweep;
  uint32_t stamp = 0;
  // The latest answer: start, bends, goal (doubled coordinates), length in
  // cells and nodes expanded; empty without a path.
  PoolArray<AnyAnglePoint> waypoints;
  double length = 0;
  uint64_t expanded = 0;
  bool straight = false;  // answered by one clear segment, without a search
};

struct AnyAngleQuery {
  // Engine cells: the start and goal points are the top-left corners of
  // these cells, or their centres with `centres`. Both cells must be free
  // and inside the border.
  int32_t start_x, start_y;
  int32_t goal_x, goal_y;
  bool centres = false;
  // The length of a path known to join the two points (in cells), or 0:
  // the search leaves alone what cannot beat it.
  double bound = 0;
  // The grid's corner graph when it matches the walls (corner_graph.h):
  // corners then take their edges from it instead of sweeping.
  const CornerGraph* graph = nullptr;
};

// Runs one query on the grid's walls; the answer stays in `memory`. Many
// threads may query one grid at once, each with its own memory, while no
// edit runs. With `trace`, every expansion (the cell whose top-left corner
// or centre the node is) and every successor's segment go to it.
AnyAngleStatus any_angle_path(const Grid& grid, AnyAngleMemory& memory, const AnyAngleQuery& query,
                              const SearchTrace* trace = nullptr);

// The length (in cells) of the path through `points` (doubled; each
// segment clear) once pulled taut greedily: from each point kept, the
// farthest later point in clear sight of it is the next. A path's length
// still, for AnyAngleQuery::bound; much nearer the shortest than an octile
// path's across open ground.
double pulled_length(const Grid& grid, const AnyAnglePoint* points, size_t count);

void any_angle_clear(AnyAngleMemory& memory);
void any_angle_memory_free(AnyAngleMemory& memory);
