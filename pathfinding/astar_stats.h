// What the last A_pathfind call on this process saw, for its tests and
// benchmarks: the G of the goal record when it found a path (-1 otherwise)
// and the number of records it expanded. Kept in relaxed atomics so that
// searches on several threads do not race; with several threads the
// figures belong to whichever search finished last.
#pragma once

#include "pathfinding/engine/astar/astar_search.h"

AstarSearchStats astar_last_search_stats();
