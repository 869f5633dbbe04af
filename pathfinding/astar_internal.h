// Internals of the A* search shared with its tests and benchmarks.
//
// What the last A_pathfind call on this process saw: the G of the goal
// record when it found a path (-1 otherwise) and the number of records it
// expanded. Kept in relaxed atomics so that searches on several threads do
// not race; with several threads the figures belong to whichever search
// finished last.
#pragma once

#include <cstdint>

struct AstarSearchStats {
  int32_t goal_g;    // -1 when the last search found no path
  int32_t expanded;  // records taken from the heap, the goal's included
};

AstarSearchStats astar_last_search_stats();
