// JPS_Fast: the checks of its arguments on the process-wide grid, then the
// engine's jump point search.
#include "message_box/message_box.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"

extern "C" int32_t JPS_Fast(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                            PathList* pathList) {
  if (!pathList) return 0;
  const Grid& grid = g_grid;
  // The first scans start next to the start cell, and read the lines on
  // either side of it: only an interior start keeps them inside the maps.
  // A goal off the map is never reached, and its estimate would overflow.
  if (grid.width == 0 || !grid.wall_rows || startX < 1 || startY < 1 || startX > grid.width - 2 ||
      startY > grid.height - 2 || !inside_area(grid, goalX, goalY)) {
    PathList_Clear(pathList);
    return 0;
  }
  const int32_t found = jump_search_run(grid, startX, startY, goalX, goalY, pathList);
  if (found == kStartNotStored)
    message_box_show("debug", "l'élement n'a pas pu être ajouté à la Hash_table ");
  if (found == kStartNotQueued) message_box_show("debug", "Un element n'a pas pu etre ajouté au tas");
  return found > 0 ? 1 : 0;
}
