// The area exports on the process-wide grid.
#include "message_box/message_box.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"

Grid g_grid;

namespace {

// Contexts of earlier areas, kept only as dropped records (see PathContext).
PathContext* g_dropped_contexts = nullptr;
size_t g_dropped_count = 0;

}  // namespace

size_t dropped_context_count() { return g_dropped_count; }

extern "C" int32_t CreateArea(int32_t size) {
  // The old area goes first: its contexts and maps are no use to anyone once
  // a new area is asked for, whether or not the new one can be built.
  grid_release(g_grid, &g_dropped_contexts, &g_dropped_count);
  if (size <= 0 || size % 8 != 0 || size > kMaxAreaSize || !grid_build(g_grid, size, size))
    message_box_show("error", "can't allocate memory to CreateArea");
  return 0;
}

extern "C" void AddWall(int32_t x, int32_t y) { grid_add_wall(g_grid, x, y); }

extern "C" void DeleteWall(int32_t x, int32_t y) { grid_delete_wall(g_grid, x, y); }

extern "C" int32_t IsWall(int32_t x, int32_t y) { return wall_at(g_grid, x, y); }

extern "C" int32_t IsWall_S(int32_t x, int32_t y, const void* bitmap) {
  if (!bitmap || !inside_area(g_grid, x, y)) return 0;
  return map_bit(static_cast<const uint8_t*>(bitmap), g_grid.row_stride, x, y);
}
