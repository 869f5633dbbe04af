// The search built for any x86-64 (or any other) processor.
#include "pathfinding/engine/jump/jump_search_body.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"

int32_t jump_search_plain(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                          PathList* pathList, const DiagonalEvents* events,
                          const JumpSearchOptions& options) {
  return jump_search(grid, startX, startY, goalX, goalY, pathList, events, options);
}
