// The A* exports on the process-wide grid.
#include <atomic>

#include "pathfinding/astar_stats.h"
#include "pathfinding/engine/astar/astar_search.h"
#include "pathfinding/engine/astar/search_records.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"

namespace {

struct AstarState {
  // Starts at -1 and 0, the same pair A_pathfind stores before a search, so a reader sees "no
  // path" until one has been found.
  std::atomic<int32_t> last_goal_g{-1};
  std::atomic<int32_t> last_expanded{0};
};

AstarState g_astar;

void record_stats(const AstarSearchStats& stats) {
  g_astar.last_goal_g.store(stats.goal_g, std::memory_order_relaxed);
  g_astar.last_expanded.store(stats.expanded, std::memory_order_relaxed);
}

}  // namespace

AstarSearchStats astar_last_search_stats() {
  return AstarSearchStats{g_astar.last_goal_g.load(std::memory_order_relaxed),
                          g_astar.last_expanded.load(std::memory_order_relaxed)};
}

// Returns null when there is no area or an allocation fails. The append to the grid's list takes
// no lock, so calls must not overlap.
extern "C" PathContext* A_NewPath(void) {
  Grid& grid = g_grid;
  if (grid.width <= 0) return nullptr;
  NodeTable table = new_context_table(grid_longer_side(grid));
  NodeHeap heap = Heap_New();
  auto* context = static_cast<PathContext*>(pool_alloc(list_pool(), sizeof(PathContext)));
  // All three allocations are tried before this one test, so a failure of any of them takes the
  // same way out, before the grid's list is touched.
  if (!table || !heap || !context) {
    Hash_Free(table);
    Heap_Free(heap);
    pool_free(list_pool(), context);
    return nullptr;
  }
  context->NodeTable = table;
  context->NodeHeap = heap;
  context->next = nullptr;
  context->dropped = false;
  // A null tail means an empty list, so the first context becomes both head and tail.
  if (grid.contexts_tail)
    grid.contexts_tail->next = context;
  else
    grid.contexts_head = context;
  grid.contexts_tail = context;
  return context;
}

extern "C" int32_t A_pathfind(PathContext* context, int32_t startX, int32_t startY, int32_t goalX,
                              int32_t goalY, PathList* pathList) {
  if (!pathList) return 0;
  PathList_Clear(pathList);
  // Reset before the checks below, so a refused call leaves an empty list and -1 and 0, not an
  // earlier search's result. A null pathList returns sooner and leaves the figures alone.
  record_stats(AstarSearchStats{-1, 0});
  const Grid& grid = g_grid;
  // Only the start is bounds-tested here; the goal goes to astar_search as given.
  if (!context || context->dropped || grid.width <= 0 || !inside_area(grid, startX, startY)) return 0;
  AstarSearchStats stats;
  const int32_t found = astar_search(grid, context, startX, startY, goalX, goalY, pathList, &stats);
  record_stats(stats);
  return found == 1 ? 1 : 0;
}
