// The functions the playground page calls in the WebAssembly module: the
// grid C API with plain numbers for arguments and results, so that the
// page's JavaScript needs no struct layouts but the two the C API fixes
// (corvath_point, corvath_trace_event) and the doubles of
// corvath_real_point. Each call that makes or changes
// something leaves its status for pg_last_status().
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "web/engine/builtin_maps.h"

namespace {

int32_t last_status = CORVATH_OK;

int32_t Keep(corvath_status status) {
  last_status = status;
  return status;
}

corvath_query MakeQuery(int32_t method, int32_t rule, int32_t cost_rule, int32_t sx, int32_t sy, int32_t gx,
                        int32_t gy, uint32_t flags) {
  corvath_query query = corvath_query_init();
  query.method = static_cast<corvath_method>(method);
  query.rule = static_cast<corvath_move_rule>(rule);
  query.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
  query.start_x = sx;
  query.start_y = sy;
  query.goal_x = gx;
  query.goal_y = gy;
  query.flags = flags;
  return query;
}

}  // namespace

extern "C" {

// For the calls in the playground's other files.
int32_t pg_keep_status(corvath_status status) { return Keep(status); }

EMSCRIPTEN_KEEPALIVE int32_t pg_last_status(void) { return last_status; }

EMSCRIPTEN_KEEPALIVE const char* pg_status_name(int32_t status) {
  return corvath_status_name(static_cast<corvath_status>(status));
}

EMSCRIPTEN_KEEPALIVE corvath_grid* pg_grid_create(int32_t width, int32_t height) {
  corvath_grid* grid = nullptr;
  Keep(corvath_grid_create(width, height, &grid));
  return grid;
}

// What was wrong with the latest map text that failed ("line N: ...").
char map_error[256];

EMSCRIPTEN_KEEPALIVE corvath_grid* pg_grid_load_map(const char* text, int32_t length) {
  corvath_grid* grid = nullptr;
  map_error[0] = '\0';
  if (length < 0) {
    Keep(CORVATH_BAD_ARGUMENT);
    return nullptr;
  }
  Keep(corvath_grid_load_map_text(text, static_cast<size_t>(length), &grid, map_error, sizeof map_error));
  return grid;
}

EMSCRIPTEN_KEEPALIVE const char* pg_map_error(void) { return map_error; }

// A built-in map by name; null with CORVATH_BAD_ARGUMENT for an unknown name.
EMSCRIPTEN_KEEPALIVE corvath_grid* pg_grid_builtin(const char* name) {
  BuiltinMap map;
  if (!name || !ParseBuiltinName(name, &map)) {
    Keep(CORVATH_BAD_ARGUMENT);
    return nullptr;
  }
  std::vector<uint8_t> cells = MakeBuiltinCells(map);
  corvath_grid* grid = nullptr;
  if (Keep(corvath_grid_create(map.side, map.side, &grid)) != CORVATH_OK) return nullptr;
  if (Keep(corvath_grid_set_cells(grid, cells.data(), static_cast<size_t>(map.side))) != CORVATH_OK) {
    corvath_grid_free(grid);
    return nullptr;
  }
  return grid;
}

EMSCRIPTEN_KEEPALIVE void pg_grid_free(corvath_grid* grid) { corvath_grid_free(grid); }

EMSCRIPTEN_KEEPALIVE int32_t pg_grid_width(const corvath_grid* grid) {
  int32_t w = 0, h = 0;
  Keep(corvath_grid_size(grid, &w, &h));
  return w;
}

EMSCRIPTEN_KEEPALIVE int32_t pg_grid_height(const corvath_grid* grid) {
  int32_t w = 0, h = 0;
  Keep(corvath_grid_size(grid, &w, &h));
  return h;
}

EMSCRIPTEN_KEEPALIVE int32_t pg_set_wall(corvath_grid* grid, int32_t x, int32_t y, int32_t wall) {
  return Keep(corvath_grid_set_wall(grid, x, y, wall));
}

EMSCRIPTEN_KEEPALIVE int32_t pg_fill_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w, int32_t h,
                                          int32_t wall) {
  return Keep(corvath_grid_fill_rect(grid, x, y, w, h, wall));
}

// Every cell as a byte (1 wall) into `cells`, width bytes a row.
EMSCRIPTEN_KEEPALIVE int32_t pg_get_cells(const corvath_grid* grid, uint8_t* cells) {
  return Keep(corvath_grid_get_cells(grid, cells, static_cast<size_t>(pg_grid_width(grid))));
}

EMSCRIPTEN_KEEPALIVE corvath_search* pg_search_create(void) {
  corvath_search* search = nullptr;
  Keep(corvath_search_create(&search));
  return search;
}

EMSCRIPTEN_KEEPALIVE void pg_search_free(corvath_search* search) { corvath_search_free(search); }

// Builds the grid's derived maps for one search now (corvath_grid_prepare).
EMSCRIPTEN_KEEPALIVE int32_t pg_grid_prepare(const corvath_grid* grid, int32_t method, int32_t rule) {
  return Keep(
      corvath_grid_prepare(grid, static_cast<corvath_method>(method), static_cast<corvath_move_rule>(rule)));
}

EMSCRIPTEN_KEEPALIVE int32_t pg_find(corvath_search* search, const corvath_grid* grid, int32_t method,
                                     int32_t rule, int32_t cost_rule, int32_t sx, int32_t sy, int32_t gx,
                                     int32_t gy, uint32_t flags) {
  corvath_query query = MakeQuery(method, rule, cost_rule, sx, sy, gx, gy, flags);
  return Keep(corvath_find_path(search, grid, &query));
}

// Runs the same query `repeats` times and answers the milliseconds they
// took in all (negative: the status of a failed call).
EMSCRIPTEN_KEEPALIVE double pg_time_find(corvath_search* search, const corvath_grid* grid, int32_t method,
                                         int32_t rule, int32_t cost_rule, int32_t sx, int32_t sy, int32_t gx,
                                         int32_t gy, int32_t repeats, uint32_t flags) {
  corvath_query query = MakeQuery(method, rule, cost_rule, sx, sy, gx, gy, flags);
  double begin = emscripten_get_now();
  for (int32_t i = 0; i < repeats; ++i) {
    corvath_status status = corvath_find_path(search, grid, &query);
    if (status != CORVATH_OK && status != CORVATH_NO_PATH) {
      Keep(status);
      return -1.0;
    }
  }
  return emscripten_get_now() - begin;
}

EMSCRIPTEN_KEEPALIVE const corvath_point* pg_path_points(const corvath_search* search) {
  const corvath_point* points = nullptr;
  size_t count = 0;
  Keep(corvath_path_points(search, &points, &count));
  return points;
}

EMSCRIPTEN_KEEPALIVE int32_t pg_path_count(const corvath_search* search) {
  const corvath_point* points = nullptr;
  size_t count = 0;
  Keep(corvath_path_points(search, &points, &count));
  return static_cast<int32_t>(count);
}

// The latest path's waypoints as points of the plane (x, y doubles), as
// many as pg_path_count gives.
EMSCRIPTEN_KEEPALIVE const corvath_real_point* pg_path_real_points(const corvath_search* search) {
  const corvath_real_point* points = nullptr;
  size_t count = 0;
  Keep(corvath_path_real_points(search, &points, &count));
  return points;
}

EMSCRIPTEN_KEEPALIVE double pg_path_length(const corvath_search* search) {
  double length = 0;
  Keep(corvath_path_length(search, &length));
  return length;
}

EMSCRIPTEN_KEEPALIVE double pg_expanded(const corvath_search* search) {
  uint64_t expanded = 0;
  Keep(corvath_search_expanded(search, &expanded));
  return static_cast<double>(expanded);
}

EMSCRIPTEN_KEEPALIVE const corvath_trace_event* pg_trace_events(const corvath_search* search) {
  const corvath_trace_event* events = nullptr;
  size_t count = 0;
  Keep(corvath_trace(search, &events, &count));
  return events;
}

EMSCRIPTEN_KEEPALIVE int32_t pg_trace_count(const corvath_search* search) {
  const corvath_trace_event* events = nullptr;
  size_t count = 0;
  Keep(corvath_trace(search, &events, &count));
  return static_cast<int32_t>(count);
}

// Bytes for the page to write into (map text) and read from (cells).
EMSCRIPTEN_KEEPALIVE void* pg_alloc(int32_t bytes) {
  return bytes > 0 ? malloc(static_cast<size_t>(bytes)) : nullptr;
}
EMSCRIPTEN_KEEPALIVE void pg_free(void* p) { free(p); }
}
