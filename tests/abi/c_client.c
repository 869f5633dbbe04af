/* Every public header compiles as C, and a C program can run both
 * searches through the shared libraries and read the points in order. */
#include <stdio.h>

#include "common/node_table_imports.h"
#include "common/path_list.h"
#include "common/path_node.h"
#include "heap/heap_exports.h"
#include "pathfinding/pathfinding_exports.h"

static int check(int ok, const char* what) {
  if (!ok) fprintf(stderr, "FAIL: %s\n", what);
  return ok ? 0 : 1;
}

int main(void) {
  PathList path;
  PathPoint p, last = {0, 0};
  PathContext* context;
  int failures = 0, count = 0;

  CreateArea(16);
  AddWall(7, 8);
  AddWall(8, 8);
  PathList_Init(&path);

  context = A_NewPath();
  failures += check(context != NULL, "A_NewPath gives a context");
  failures += check(A_pathfind(context, 9, 7, 4, 9, &path) == 1, "A_pathfind finds the path");
  PathList_Reset(&path);
  while (PathList_Next(&path, &p)) {
    if (count == 0) failures += check(p.X == 9 && p.Y == 7, "A* path starts at the start");
    last = p;
    ++count;
  }
  failures += check(count == 7 && last.X == 4 && last.Y == 9, "A* path has 7 cells and ends at the goal");

  failures += check(JPS_Fast(1, 1, 14, 1, &path) == 1, "JPS_Fast finds a straight path");
  failures += check(PathList_Size(&path) == 2, "straight JPS path is start and goal");
  failures += check(JPS_Fast(1, 1, 0, 0, &path) == 0 && PathList_Size(&path) == 0, "walled goal: no path");

  PathList_Free(&path);
  if (failures == 0) printf("c client ok\n");
  return failures ? 1 : 0;
}
