/* Every public header compiles as C (both APIs in one file, so their names
 * cannot clash), and a C program can run both searches through the shared
 * libraries and read the points in order. */
#include <stdio.h>
#include <string.h>

#include "common/node_table_imports.h"
#include "common/path_list.h"
#include "common/path_node.h"
#include "grid/corvath_grid.h"
#include "heap/heap_exports.h"
#include "pathfinding/pathfinding_exports.h"

/* Runs two independent sets of checks and adds their failures into one exit status. The helper
   here prints a failed check and returns 1, otherwise 0, so callers sum the results and carry on
   after a failure. main first builds the walled area, then runs both searches over it into one
   shared path list, then calls the grid checks, which work on their own handles. Within each set
   the order matters, since later checks reuse the walls, list or search left by earlier ones. */
static int check(int ok, const char* what) {
  if (!ok) fprintf(stderr, "FAIL: %s\n", what);
  return ok ? 0 : 1;
}

/* A 5 x 3 grid with a wall across the middle column but its last cell:
 * the jump point search goes round it through (2, 2). */
static int grid_api_checks(void) {
  corvath_grid* grid = NULL;
  corvath_search* search = NULL;
  corvath_query query = corvath_query_init();
  const corvath_point* points = NULL;
  corvath_point copied[8];
  size_t count = 0, needed = 0;
  int32_t wall = 0;
  int failures = 0;

  failures +=
      check(corvath_version_number() == CORVATH_GRID_VERSION_NUMBER, "library version is the header's");
  failures += check(strcmp(corvath_version_string(), CORVATH_GRID_VERSION_STRING) == 0, "version string");
  failures += check(strcmp(corvath_status_name(CORVATH_NO_PATH), "no path") == 0, "status names");
  /* The refused call must leave the handle null, as the next line passes the same variable again. */
  failures +=
      check(corvath_grid_create(0, 3, &grid) == CORVATH_OUT_OF_RANGE && grid == NULL, "zero width refused");
  failures += check(corvath_grid_create(5, 3, &grid) == CORVATH_OK && grid != NULL, "grid created");
  failures += check(corvath_search_create(&search) == CORVATH_OK && search != NULL, "search memory created");
  /* Everything below needs both handles, so this is the one failure that ends the grid checks
     early. */
  if (!grid || !search) return failures + 1;
  failures += check(corvath_grid_fill_rect(grid, 2, 0, 1, 2, 1) == CORVATH_OK, "wall rectangle");
  failures += check(corvath_grid_is_wall(grid, 2, 1, &wall) == CORVATH_OK && wall == 1, "wall read back");

  query.start_x = 0;
  query.start_y = 0;
  query.goal_x = 4;
  query.goal_y = 0;
  failures += check(corvath_find_path(search, grid, &query) == CORVATH_OK, "grid query finds a path");
  failures += check(corvath_path_points(search, &points, &count) == CORVATH_OK && count >= 2, "path points");
  if (count >= 2) {
    failures += check(points[0].x == 0 && points[0].y == 0, "grid path starts at the start");
    failures += check(points[count - 1].x == 4 && points[count - 1].y == 0, "grid path ends at the goal");
  }
  /* The path has at least two points, so room for one is too little. */
  failures +=
      check(corvath_path_copy(search, copied, 1, &needed) == CORVATH_BUFFER_TOO_SMALL && needed == count,
            "short array refused with the needed size");
  failures += check(corvath_path_copy(search, copied, 8, &needed) == CORVATH_OK && copied[1].x == points[1].x,
                    "path copied");

  /* Rows 0 and 1 of column 2 are already wall; closing row 2 cuts the grid in two. */
  corvath_grid_set_wall(grid, 2, 2, 1);
  failures += check(corvath_find_path(search, grid, &query) == CORVATH_NO_PATH, "walled off: no path");
  /* The search still held the earlier path, so this shows that a failed query clears it. */
  failures +=
      check(corvath_path_points(search, &points, &count) == CORVATH_OK && count == 0 && points == NULL,
            "no path leaves no points");
  failures += check(corvath_find_path(NULL, grid, &query) == CORVATH_BAD_ARGUMENT, "null search is a code");

  corvath_search_free(search);
  corvath_grid_free(grid);
  return failures;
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

  /* The list still holds the 7 A* cells; a size of 2 shows they are replaced, not appended to. */
  failures += check(JPS_Fast(1, 1, 14, 1, &path) == 1, "JPS_Fast finds a straight path");
  failures += check(PathList_Size(&path) == 2, "straight JPS path is start and goal");
  /* No AddWall call covers (0, 0): the area's own border makes it a wall. */
  failures += check(JPS_Fast(1, 1, 0, 0, &path) == 0 && PathList_Size(&path) == 0, "walled goal: no path");

  PathList_Free(&path);
  failures += grid_api_checks();
  if (failures == 0) printf("c client ok\n");
  /* The count is reduced to 0 or 1 because an exit status may keep only its low 8 bits, turning
     256 into success. */
  return failures ? 1 : 0;
}
