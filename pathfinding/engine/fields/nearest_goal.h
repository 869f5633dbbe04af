// The least-cost path from any of a set of starts to any of a set of goals,
// in one best-first search cell by cell, under a move rule. Internal to the
// library; the grid API wraps it.
//
// All starts go into the open list at cost 0; the estimate of a cell is its
// least octile distance to a goal (for many goals, to their bounding box,
// which never says more), times the least cell cost on a grid with costs
// (steps are then priced by cost_of_step under the cost rule): a minimum
// of consistent estimates is consistent,
// so the first goal taken from the open list is a nearest one. The search
// goes on over entries of the same cost to answer, among goals of equal
// cost, the one listed first.
//
// Memory: the distance field's per-cell arrays (distance_field.h), which it
// leaves without a field, and 16 bytes per open-list entry, all kept for
// the next query.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pathfinding/engine/fields/distance_field.h"

struct NearestEntry {
  double f;
  uint32_t cell;
};

struct NearestGoal {
  uint32_t cell;
  uint32_t index;  // its place in the caller's list
};

struct NearestMemory {
  PoolArray<NearestEntry> open;
  PoolArray<NearestGoal> goals;  // sorted by cell, then index
  uint64_t expanded = 0;
};

enum class NearestStatus { kFound, kNoPath, kNoMemory };

struct NearestAnswer {
  uint32_t goal_cell = 0;
  uint32_t goal_index = 0;
  uint32_t start_cell = 0;  // where the path starts
  double cost = 0;
};

// Searches from the free `starts` to the free `goals` (engine cells inside
// the area; walls are skipped). On kFound, `answer` holds the goal and the
// start, and field_toward() in `field` steps from the goal back to the start.
NearestStatus nearest_goal_search(const Grid& grid, FieldMemory& field, NearestMemory& memory,
                                  const FieldCell* starts, size_t start_count, const FieldCell* goals,
                                  size_t goal_count, MoveRule rule, CostRule cost_rule,
                                  NearestAnswer& answer);

void nearest_memory_free(NearestMemory& memory);
