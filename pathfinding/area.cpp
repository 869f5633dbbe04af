#include "pathfinding/pathfinding_exports.h"

#include "message_box/message_box.h"
#include "pathfinding/area_state.h"
#include "pathfinding/diagonal_events.h"
#include "pathfinding/region_labels.h"
#include "pathfinding/wall_changes.h"

AreaState g_area;
WallChanges g_wall_changes;

namespace {

MemoryPool g_bitmap_pool;
MemoryPool g_list_pool;
// Contexts of earlier areas, kept only as dropped records (see PathContext).
PathContext* g_dropped_contexts = nullptr;
size_t g_dropped_count = 0;

__attribute__((destructor)) void release_pools_at_unload() {
  pool_release_all(g_bitmap_pool);
  pool_release_all(g_list_pool);
  g_area = AreaState{};
  g_dropped_contexts = nullptr;
  g_dropped_count = 0;
}

int64_t guard_bytes(int32_t row_stride) { return static_cast<int64_t>(row_stride) + kGuardExtra; }

uint8_t* allocate_map(int32_t size, int32_t row_stride) {
  int64_t guard = guard_bytes(row_stride);
  int64_t bytes = static_cast<int64_t>(size) * row_stride + 2 * guard;
  auto* block = static_cast<uint8_t*>(pool_alloc(g_bitmap_pool, static_cast<size_t>(bytes)));
  return block ? block + guard : nullptr;
}

void free_map(uint8_t* map, int32_t row_stride) {
  if (map) pool_free(g_bitmap_pool, map - guard_bytes(row_stride));
}

void drop_contexts() {
  PathContext* context = g_area.contexts_head;
  while (context) {
    PathContext* next = context->next;
    Hash_Free(context->NodeTable);
    Heap_Free(context->NodeHeap);
    context->NodeTable = nullptr;
    context->NodeHeap = nullptr;
    context->dropped = true;
    context->next = g_dropped_contexts;
    g_dropped_contexts = context;
    ++g_dropped_count;
    context = next;
  }
  g_area.contexts_head = nullptr;
  g_area.contexts_tail = nullptr;
}

void set_bit(uint8_t* map, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * g_area.row_stride + (pos >> 3)] |=
      static_cast<uint8_t>(0x80u >> (pos & 7));
}

void clear_bit(uint8_t* map, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * g_area.row_stride + (pos >> 3)] &=
      static_cast<uint8_t>(~(0x80u >> (pos & 7)));
}

}  // namespace

MemoryPool& bitmap_pool() { return g_bitmap_pool; }
MemoryPool& list_pool() { return g_list_pool; }
size_t dropped_context_count() { return g_dropped_count; }

extern "C" int32_t CreateArea(int32_t size) {
  // The old area goes first: its contexts and maps are no use to anyone once
  // a new area is asked for, whether or not the new one can be built.
  drop_contexts();
  diagonal_events_release();
  free_map(g_area.wall_rows, g_area.row_stride);
  free_map(g_area.wall_columns, g_area.row_stride);
  g_area = AreaState{};
  region_labels_release();
  note_new_area();

  if (size <= 0 || size % 8 != 0 || size > kMaxAreaSize) {
    message_box_show("error", "can't allocate memory to CreateArea");
    return 0;
  }
  const int32_t row_stride = size >> 3;
  uint8_t* rows = allocate_map(size, row_stride);
  uint8_t* columns = allocate_map(size, row_stride);
  if (!rows || !columns) {
    free_map(rows, row_stride);
    free_map(columns, row_stride);
    message_box_show("error", "can't allocate memory to CreateArea");
    return 0;
  }
  g_area.area_size = size;
  g_area.row_stride = row_stride;
  g_area.wall_rows = rows;
  g_area.wall_columns = columns;
  for (int32_t i = 0; i < size; ++i) {
    AddWall(i, 0);
    AddWall(0, i);
    AddWall(size - 1, i);
    AddWall(i, size - 1);
  }
  note_new_area();
  return 0;
}

extern "C" void AddWall(int32_t x, int32_t y) {
  if (!inside_area(x, y)) return;
  const bool changed = !wall_bit(g_area.wall_rows, x, y);
  set_bit(g_area.wall_rows, y, x);
  set_bit(g_area.wall_columns, x, y);
  if (changed) note_wall_change(x, y, true);
}

extern "C" void DeleteWall(int32_t x, int32_t y) {
  // The border stays walled: every scan and fill stops on it, and an opened
  // border would let a row scan run on into the next row and past the maps.
  if (!inside_area(x, y) || x == 0 || y == 0 || x == g_area.area_size - 1 || y == g_area.area_size - 1)
    return;
  const bool changed = wall_bit(g_area.wall_rows, x, y);
  clear_bit(g_area.wall_rows, y, x);
  clear_bit(g_area.wall_columns, x, y);
  if (changed) note_wall_change(x, y, false);
}

extern "C" int32_t IsWall(int32_t x, int32_t y) { return wall_at(x, y); }

extern "C" int32_t IsWall_S(int32_t x, int32_t y, const void* bitmap) {
  if (!bitmap || !inside_area(x, y)) return 0;
  return wall_bit(static_cast<const uint8_t*>(bitmap), x, y);
}
