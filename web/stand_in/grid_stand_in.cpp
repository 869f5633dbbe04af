// A temporary stand-in for the grid library, over the one process-wide area
// of libcorvath: one grid alive at a time, no trace, no expansion count and
// no shortest-path search. It lets the playground build before the grid
// library exists; it is dropped once that library lands.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/path_list.h"
#include "grid/corvath_grid.h"
#include "pathfinding/pathfinding_exports.h"

// Holds no cells: the walls are in the process-wide area, which belongs to the grid made last. The
// context is what the A* search is given, and it is set to null when another grid takes over the
// area.
struct corvath_grid {
  int32_t width = 0, height = 0;
  uint64_t edits = 0;
  PathContext* context = nullptr;
};

// The result of the latest search, kept here so that the path and length can be asked for
// afterwards. corvath_find_path empties and refills it, so one object serves many queries.
struct corvath_search {
  std::vector<corvath_point> points;
  double length = 0;
};

namespace {

// The grid that owns the area, or null. Calls that edit or search compare their grid with it and
// answer CORVATH_BAD_ARGUMENT for an older one, whose walls have been replaced.
corvath_grid* live_grid = nullptr;

bool Inside(const corvath_grid* g, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < g->width && y < g->height;
}

// The area has a border one cell wide, so grid cell (0, 0) is area cell (1, 1). Each call into the
// area adds this 1, and path points have it taken off again.
void SetCell(corvath_grid*, int32_t x, int32_t y, bool wall) {
  if (wall)
    AddWall(x + 1, y + 1);
  else
    DeleteWall(x + 1, y + 1);
}

corvath_status MakeGrid(int32_t w, int32_t h, corvath_grid** out) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = nullptr;
  if (w < 1 || h < 1 || w > CORVATH_GRID_MAX_SIDE || h > CORVATH_GRID_MAX_SIDE) return CORVATH_OUT_OF_RANGE;
  // The longer side plus two border cells, rounded up to a multiple of 8: a 100 x 60 grid gives
  // (102 + 7) / 8 * 8 = 104.
  int32_t side = ((w > h ? w : h) + 2 + 7) / 8 * 8;
  // Border and rounding can push a side that passed the first check over the area's limit: 16382
  // still gives 16384, but 16383 gives 16392.
  if (side > 16384) return CORVATH_OUT_OF_RANGE;
  if (live_grid) live_grid->context = nullptr;
  CreateArea(side);
  // Opens only area cells 1 to w by 1 to h, so the border and the remainder from squaring and
  // rounding stay as CreateArea left them. A new grid therefore starts with no walls of its own.
  for (int32_t y = 1; y < side - 1; ++y)
    for (int32_t x = 1; x < side - 1; ++x)
      if (x <= w && y <= h) DeleteWall(x, y);
  auto* g = new (std::nothrow) corvath_grid;
  if (!g) return CORVATH_NO_MEMORY;
  g->width = w;
  g->height = h;
  g->context = A_NewPath();
  live_grid = g;
  *out = g;
  return CORVATH_OK;
}

// Parses the four header lines and the rows; nullptr on a bad map.
bool ParseMap(const char* text, size_t length, int32_t* w, int32_t* h, std::vector<uint8_t>* cells) {
  size_t pos = 0;
  // Header and rows share pos, so each call carries on where the last one stopped. The result
  // points into the caller's text and is not null-terminated.
  auto line = [&](const char** start, size_t* len) {
    if (pos >= length) return false;
    *start = text + pos;
    size_t end = pos;
    while (end < length && text[end] != '\n') ++end;
    *len = end - pos;
    if (*len > 0 && (*start)[*len - 1] == '\r') --*len;
    pos = end + 1;
    return true;
  };
  const char* s;
  size_t n;
  long width = -1, height = -1;
  // The first three lines may come in any order and unknown ones are passed over, but the fourth
  // must be "map". A missing size stays at -1 and fails the range check below.
  for (int i = 0; i < 4; ++i) {
    if (!line(&s, &n)) return false;
    // strtol needs a terminated string, hence the copy. The offsets 7 and 6 skip "height " and
    // "width ".
    std::string l(s, n);
    if (l.rfind("height ", 0) == 0) height = std::strtol(l.c_str() + 7, nullptr, 10);
    if (l.rfind("width ", 0) == 0) width = std::strtol(l.c_str() + 6, nullptr, 10);
    if (i == 3 && l != "map") return false;
  }
  if (width < 1 || height < 1 || width > CORVATH_GRID_MAX_SIDE || height > CORVATH_GRID_MAX_SIDE) return false;
  cells->assign(static_cast<size_t>(width) * static_cast<size_t>(height), 1);
  for (long y = 0; y < height; ++y) {
    // A short or missing row fails the whole map; characters beyond the width are ignored.
    if (!line(&s, &n) || static_cast<long>(n) < width) return false;
    for (long x = 0; x < width; ++x) {
      char c = s[x];
      (*cells)[static_cast<size_t>(y * width + x)] = (c == '.' || c == 'G' || c == 'S') ? 0 : 1;
    }
  }
  *w = static_cast<int32_t>(width);
  *h = static_cast<int32_t>(height);
  return true;
}

// Points may lie several cells apart, so each leg is split into d diagonal and s straight steps:
// from (0, 0) to (5, 2), d = 2 and s = 3, which adds 3 + 2 * 1.414 = 5.83. Fewer than two points
// give 0.
double OctileLength(const std::vector<corvath_point>& p) {
  double total = 0;
  for (size_t i = 1; i < p.size(); ++i) {
    int32_t dx = std::abs(p[i].x - p[i - 1].x), dy = std::abs(p[i].y - p[i - 1].y);
    int32_t d = dx < dy ? dx : dy, s = (dx > dy ? dx : dy) - d;
    total += s + d * std::sqrt(2.0);
  }
  return total;
}

}  // namespace

extern "C" {

int32_t corvath_version_number(void) { return CORVATH_GRID_VERSION_NUMBER; }
const char* corvath_version_string(void) { return CORVATH_GRID_VERSION_STRING; }

const char* corvath_status_name(corvath_status status) {
  switch (status) {
    case CORVATH_OK: return "ok";
    case CORVATH_NO_PATH: return "no path";
    case CORVATH_BAD_ARGUMENT: return "bad argument";
    case CORVATH_OUT_OF_RANGE: return "out of range";
    case CORVATH_NO_MEMORY: return "no memory";
    case CORVATH_BUFFER_TOO_SMALL: return "buffer too small";
    case CORVATH_BAD_MAP: return "bad map";
  }
  // Reached by a number outside the enum, which a caller that casts plain integers can pass.
  return "unknown status";
}

corvath_status corvath_grid_create(int32_t width, int32_t height, corvath_grid** out) {
  return MakeGrid(width, height, out);
}

void corvath_grid_free(corvath_grid* grid) {
  // Without this, live_grid would go on pointing at freed memory, and the next MakeGrid writes
  // through it.
  if (grid == live_grid) live_grid = nullptr;
  delete grid;
}

corvath_status corvath_grid_load_map_text(const char* text, size_t length, corvath_grid** out) {
  if (!text || !out) return CORVATH_BAD_ARGUMENT;
  int32_t w, h;
  std::vector<uint8_t> cells;
  // The text is parsed in full before MakeGrid runs, so a bad map leaves the current grid and its
  // area as they were.
  if (!ParseMap(text, length, &w, &h, &cells)) return CORVATH_BAD_MAP;
  corvath_status s = MakeGrid(w, h, out);
  if (s != CORVATH_OK) return s;
  // MakeGrid has opened all the grid's cells, so only walls need setting. SetCell bypasses the
  // edit counter, which stays at 0 for a loaded map.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (cells[static_cast<size_t>(y) * w + x]) SetCell(*out, x, y, true);
  return CORVATH_OK;
}

corvath_status corvath_grid_size(const corvath_grid* grid, int32_t* width, int32_t* height) {
  if (!grid || !width || !height) return CORVATH_BAD_ARGUMENT;
  *width = grid->width;
  *height = grid->height;
  return CORVATH_OK;
}

corvath_status corvath_grid_edit_count(const corvath_grid* grid, uint64_t* count) {
  if (!grid || !count) return CORVATH_BAD_ARGUMENT;
  *count = grid->edits;
  return CORVATH_OK;
}

corvath_status corvath_grid_set_wall(corvath_grid* grid, int32_t x, int32_t y, int32_t wall) {
  // The null test is needed beside the comparison: with no live grid, live_grid is null and a null
  // argument would match it.
  if (!grid || grid != live_grid) return CORVATH_BAD_ARGUMENT;
  if (!Inside(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  SetCell(grid, x, y, wall != 0);
  ++grid->edits;
  return CORVATH_OK;
}

corvath_status corvath_grid_fill_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t wall) {
  if (!grid || grid != live_grid) return CORVATH_BAD_ARGUMENT;
  if (w < 0 || h < 0 || !Inside(grid, x, y) || x + w > grid->width || y + h > grid->height)
    return CORVATH_OUT_OF_RANGE;
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) SetCell(grid, i, j, wall != 0);
  // Counts calls, not cells: a fill is one edit however many cells it covers, even with a width or
  // height of 0.
  ++grid->edits;
  return CORVATH_OK;
}

corvath_status corvath_grid_set_cells(corvath_grid* grid, const uint8_t* cells, size_t stride) {
  // stride is the distance in bytes between row starts; it may exceed the width, and the bytes
  // between rows are then skipped.
  if (!grid || grid != live_grid || !cells || stride < static_cast<size_t>(grid->width)) return CORVATH_BAD_ARGUMENT;
  for (int32_t y = 0; y < grid->height; ++y)
    for (int32_t x = 0; x < grid->width; ++x) SetCell(grid, x, y, cells[y * stride + x] != 0);
  ++grid->edits;
  return CORVATH_OK;
}

corvath_status corvath_grid_is_wall(const corvath_grid* grid, int32_t x, int32_t y, int32_t* wall) {
  if (!grid || !wall) return CORVATH_BAD_ARGUMENT;
  if (!Inside(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  *wall = IsWall(x + 1, y + 1);
  return CORVATH_OK;
}

corvath_status corvath_grid_get_cells(const corvath_grid* grid, uint8_t* cells, size_t stride) {
  if (!grid || !cells || stride < static_cast<size_t>(grid->width)) return CORVATH_BAD_ARGUMENT;
  for (int32_t y = 0; y < grid->height; ++y)
    for (int32_t x = 0; x < grid->width; ++x) cells[y * stride + x] = static_cast<uint8_t>(IsWall(x + 1, y + 1));
  return CORVATH_OK;
}

corvath_status corvath_search_create(corvath_search** out) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = new (std::nothrow) corvath_search;
  return *out ? CORVATH_OK : CORVATH_NO_MEMORY;
}

void corvath_search_free(corvath_search* search) { delete search; }

corvath_query corvath_query_init(void) {
  // The braces zero the fields, so those a caller leaves alone have the value 0 and not garbage.
  corvath_query q{};
  q.struct_size = sizeof q;
  return q;
}

corvath_status corvath_find_path(corvath_search* search, const corvath_grid* grid, const corvath_query* q) {
  if (!search || !grid || !q || grid != live_grid) return CORVATH_BAD_ARGUMENT;
  // The old result is dropped before the query itself is checked, so a refused or failed search
  // leaves an empty path and length 0, not the previous answer.
  search->points.clear();
  search->length = 0;
  // Only two methods and one movement rule are served; other values are refused, not replaced by a
  // similar search.
  if (q->method != CORVATH_METHOD_JUMP_POINT && q->method != CORVATH_METHOD_ASTAR) return CORVATH_BAD_ARGUMENT;
  if (q->rule != CORVATH_RULE_PASS_CORNER) return CORVATH_BAD_ARGUMENT;
  if (!Inside(grid, q->start_x, q->start_y) || !Inside(grid, q->goal_x, q->goal_y)) return CORVATH_OUT_OF_RANGE;
  // A wall at either end is answered as no path without starting a search.
  if (IsWall(q->start_x + 1, q->start_y + 1) || IsWall(q->goal_x + 1, q->goal_y + 1)) return CORVATH_NO_PATH;
  PathList list;
  PathList_Init(&list);
  // A* is given the grid's context, while JPS_Fast gets only coordinates and the list. Both take
  // area coordinates, hence the + 1.
  int32_t found = q->method == CORVATH_METHOD_ASTAR
                      ? A_pathfind(grid->context, q->start_x + 1, q->start_y + 1, q->goal_x + 1, q->goal_y + 1, &list)
                      : JPS_Fast(q->start_x + 1, q->start_y + 1, q->goal_x + 1, q->goal_y + 1, &list);
  PathPoint p;
  PathList_Reset(&list);
  while (found && PathList_Next(&list, &p)) search->points.push_back({p.X - 1, p.Y - 1});
  // Freed before found is tested, so the list is released on both outcomes; the points have been
  // copied by now.
  PathList_Free(&list);
  if (!found) return CORVATH_NO_PATH;
  search->length = OctileLength(search->points);
  return CORVATH_OK;
}

// The caller borrows the search's own storage: the pointer holds until the next corvath_find_path
// on this search or until it is freed. An empty path gives null and a count of 0.
corvath_status corvath_path_points(const corvath_search* search, const corvath_point** points, size_t* count) {
  if (!search || !points || !count) return CORVATH_BAD_ARGUMENT;
  *count = search->points.size();
  *points = search->points.empty() ? nullptr : search->points.data();
  return CORVATH_OK;
}

// The length is 0 before the first search and after one that found no path, so the status of
// corvath_find_path is what tells success.
corvath_status corvath_path_length(const corvath_search* search, double* length) {
  if (!search || !length) return CORVATH_BAD_ARGUMENT;
  *length = search->length;
  return CORVATH_OK;
}

// Answers 0 with CORVATH_OK, so the status does not show that nothing was counted.
corvath_status corvath_search_expanded(const corvath_search* search, uint64_t* expanded) {
  if (!search || !expanded) return CORVATH_BAD_ARGUMENT;
  *expanded = 0;
  return CORVATH_OK;
}

// Gives null and 0 for valid arguments, the same form as an empty path, so a caller that loops
// over the count does nothing.
corvath_status corvath_trace(const corvath_search* search, const corvath_trace_event** events, size_t* count) {
  if (!search || !events || !count) return CORVATH_BAD_ARGUMENT;
  *events = nullptr;
  *count = 0;
  return CORVATH_OK;
}
}
