// A* cell by cell on a grid, in a context that holds its node table and
// heap between searches.
#pragma once

#include <cstdint>

#include "common/path_list.h"
#include "heap/heap_exports.h"
#include "pathfinding/engine/grid/search_trace.h"

struct Grid;
struct PathContext;

inline constexpr int32_t kAstarOutOfMemory = -3;

struct AstarSearchStats {
  int32_t goal_g;    // -1 when the search found no path
  int32_t expanded;  // records taken from the heap, the goal's included
};

// Makes the context's table and heap for `grid` where they are missing
// (after memory ran out at the end of an earlier search). False without
// memory.
bool context_ready(const Grid& grid, PathContext* context);

// Empties the heap and gives the context a fresh table for `grid`.
void reset_context(const Grid& grid, PathContext* context, NodeHeap heap);

// A* from a start inside the area to any goal, with a context made for
// this grid's size. Clears the list, fills it with every cell of the path
// and answers 1 when there is one, 0 when there is none, kAstarOutOfMemory
// when memory ran out. The context is ready for the next search either way.
// `trace`, when given, receives every record taken from the heap.
int32_t astar_search(const Grid& grid, PathContext* context, int32_t startX, int32_t startY, int32_t goalX,
                     int32_t goalY, PathList* pathList, AstarSearchStats* stats,
                     const SearchTrace* trace = nullptr);
