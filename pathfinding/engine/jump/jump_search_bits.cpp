// The search built with the bit instructions. The build compiles this file
// alone with them (and leaves it out where the processor family lacks
// them); the library calls it only on a processor that has them.
#include "pathfinding/engine/jump/jump_search_body.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"

int32_t jump_search_bits(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                         PathList* pathList, const DiagonalEvents* events, const JumpSearchOptions& options) {
  return jump_search(grid, startX, startY, goalX, goalY, pathList, events, options);
}
