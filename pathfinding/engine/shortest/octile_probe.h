// A probe run before the shortest-path search: is the octile distance
// itself the length of a path? Internal to the library.
//
// A path of exactly the octile length from start to goal takes, along the
// longer axis, one cell forward at every step: its straight steps all go
// that way and its diagonal steps all go toward the goal on the other axis
// (any other step would cost more than the distance allows). So the cells
// such paths reach form one set of positions per line across the longer
// axis, and the next line's set comes from this one by a few word
// operations: stay (a straight step) or shift one toward the goal (a
// diagonal step the rule allows), kept to free cells.
// The goal in the last set means a path that long exists; as the octile
// distance is a lower bound under both rules, it is a shortest path. It is
// read back from the sets, goal to start.
//
// Each set is kept to its band: the positions the start reaches in that
// many steps from which the goal can still be reached in the steps left.
//
// Cost: a few word operations per 64 cells of band and per line along
// (3 to 9 ns a word), stopping at the first line no path reaches; on open
// ground, where most pairs have such a path, a few microseconds for a box
// of a few hundred cells a side instead of a search. Memory: the sets of
// every line, from the library's list pool and kept for the next query;
// boxes that would need more than 2^17 words (1 MiB) are left to the
// search.
#pragma once

#include <cstdint>

#include "pathfinding/engine/grid/pool_array.h"
#include "pathfinding/engine/shortest/shortest_path.h"
#include "pathfinding/engine/grid/wall_view.h"

// Areas of more cells than this keep their walls in memory rather than in
// the caches: there the probe and the search's walks ask for the lines
// they read next early (on smaller areas that costs more than it saves).
inline constexpr uint64_t kCachedAreaCells = uint64_t{1} << 22;

// True when a path of the octile length joins the two free inner cells,
// which must differ; its waypoints (start, turns, goal) then replace
// `waypoints`. False when none does, or without memory for the probe (the
// search then answers); `waypoints` is left alone.
bool octile_probe(const WallView& w, MoveRule rule, ShortestCell start, ShortestCell goal,
                  PoolArray<uint64_t>& sets, PoolArray<ShortestCell>& waypoints);

// The words of sets the probe of this pair would take, which its cost
// follows; 0 for a pair it leaves to the search (the same cell, or too
// large a box).
uint64_t octile_probe_words(ShortestCell start, ShortestCell goal);
