// The process-wide grid behind the library's exports (CreateArea, AddWall,
// JPS_Fast, ...): the one area a process has through them.
#pragma once

#include <cstddef>

#include "pathfinding/engine/grid/grid.h"

extern Grid g_grid;

// Records of contexts dropped by CreateArea, kept until unload.
size_t dropped_context_count();
