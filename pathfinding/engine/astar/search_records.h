// What A* and the jump point search agree on about their records: the
// states, the estimate and the node tables they ask for.
//
// Both searches are compiled into several translation units (the jump point
// search once per instruction set), so the functions here have internal
// linkage.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/node_table_imports.h"

namespace {

inline constexpr int32_t kOpen = 1;
inline constexpr int32_t kClosed = 2;

// Costs are in tenths of a straight step.
inline constexpr int32_t kStraightCost = 10;

// 10 x the Manhattan distance to the goal. It overestimates diagonal moves,
// which decides which path comes back: it must stay as it is.
inline int32_t estimate(int32_t x, int32_t y, int32_t goal_x, int32_t goal_y) {
  return kStraightCost * (std::abs(goal_x - x) + std::abs(goal_y - y));
}

// The table of one search (the jump point search's, and the one A* leaves
// in a context after each search), and the first one of a new context, for
// an area whose longer side is `side`: the tables key their records on a
// square of that side, and fill in its pages only where a search goes.
inline NodeTable new_search_table(int32_t side) { return Hash_New(side / 10, 15, side); }
inline NodeTable new_context_table(int32_t side) { return Hash_New(side, 15, side); }

}  // namespace
