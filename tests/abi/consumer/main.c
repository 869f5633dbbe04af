/* A user's program against an installed toolkit. */
#include <stdio.h>

#include <pathfinding/pathfinding_exports.h>

/* Searches along row 2 past a three-cell wall in column 5, and exits with 0 only when a path is
   found. */
int main(void) {
  PathList path;
  int found;
  CreateArea(16);
  AddWall(5, 1);
  AddWall(5, 2);
  AddWall(5, 3);
  PathList_Init(&path);
  found = JPS_Fast(2, 2, 9, 2, &path);
  printf("consumer: path %s with %d waypoints\n", found ? "found" : "not found", (int)PathList_Size(&path));
  PathList_Free(&path);
  return found ? 0 : 1;
}
