// The free cells of a start's region nearest to a goal it cannot reach, by
// Euclidean distance between cell centres. Internal to the library; the
// grid API picks among them and searches to the one it picks.
//
// The walk goes round the goal in square rings, ring r holding the cells r
// steps away along the longer axis, and asks the region labels of each
// free cell whether it shares the start's region. A cell of ring r lies at
// least r from the goal, so once a cell at distance D is found the walk
// ends with ring floor(D): it visits about 8 D^2 cells, whatever the size
// of the region or the grid, and no search runs.
#pragma once

#include <cstdint>

#include "pathfinding/engine/fields/distance_field.h"

// Every free cell in the start's region at the least squared distance from
// (gx, gy), ring by ring (engine cells; the start free). The region is the
// start's in the region labels (current), or with `reach` the cells that
// field reached (for the free-diagonal rule, which joins the labels'
// regions across corners). `*squared` gets that distance. False without
// memory (or when the start's region is empty, which cannot be).
bool closest_cells_in_region(const Grid& grid, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                             const FieldMemory* reach, PoolArray<FieldCell>& cells, int64_t* squared);
