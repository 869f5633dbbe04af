// The shortest-path search on a grid record: the region labels answer "no
// path" at once for cells in different regions (a diagonal step joins no
// two regions under either move rule), the search reads the grid's walls.
// The walks' event maps (shortest_events.h) follow the walls' edits.
#pragma once

#include "pathfinding/engine/shortest/shortest_path.h"

struct Grid;

// As shortest_path(), on the grid's area cells. Many threads may query one
// grid at once, each with its own memory, while no edit runs.
ShortestStatus shortest_path_on_grid(const Grid& grid, ShortestMemory& memory, const ShortestQuery& query,
                                     const SearchTrace* trace = nullptr);

// As shortest_path_to_nearest(), on the grid's area cells, with its event
// maps and landmark distances as shortest_path_on_grid() takes them; the
// caller drops goals in other regions.
ShortestStatus shortest_nearest_on_grid(const Grid& grid, ShortestMemory& memory,
                                        const ShortestGoalsQuery& query,
                                        ShortestReachedGoal (&reached)[kMostShortestGoals],
                                        int* reached_count);
