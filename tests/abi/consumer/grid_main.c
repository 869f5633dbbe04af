/* A user's C program against the installed grid API: a grid from .map
 * text, a search memory, a query, the path copied out, then a wall that
 * cuts the way. */
#include <stdio.h>

#include <grid/corvath_grid.h>

static const char kMap[] = "type octile\nheight 3\nwidth 5\nmap\n..@..\n..@..\n.....\n";

int main(void) {
  corvath_grid* grid = NULL;
  corvath_search* search = NULL;
  corvath_query query = corvath_query_init();
  corvath_point path[16];
  size_t count = 0;
  corvath_status found, cut;
  int32_t same = 1;
  int ok;

  if (corvath_version_number() / 10000 != CORVATH_GRID_VERSION_MAJOR) return 1;
  if (corvath_grid_load_map_text(kMap, sizeof kMap - 1, &grid, NULL, 0) != CORVATH_OK) return 1;
  if (corvath_search_create(&search) != CORVATH_OK) return 1;
  query.goal_x = 4; /* from (0, 0) to (4, 0), round the wall */
  found = corvath_find_path(search, grid, &query);
  ok = found == CORVATH_OK && corvath_path_copy(search, path, 16, &count) == CORVATH_OK && count >= 2 &&
       path[0].x == 0 && path[0].y == 0 && path[count - 1].x == 4 && path[count - 1].y == 0;
  corvath_grid_set_wall(grid, 2, 2, 1);
  cut = corvath_find_path(search, grid, &query);
  ok = ok && cut == CORVATH_NO_PATH && corvath_same_region(grid, 0, 0, 4, 0, &same) == CORVATH_OK && !same;
  printf("grid consumer (c %s): %s with %d points, then %s\n", corvath_version_string(),
         corvath_status_name(found), (int)count, corvath_status_name(cut));
  corvath_search_free(search);
  corvath_grid_free(grid);
  return ok ? 0 : 1;
}
