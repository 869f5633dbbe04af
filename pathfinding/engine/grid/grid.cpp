#include "pathfinding/engine/grid/grid.h"

namespace {

MemoryPool g_bitmap_pool;
MemoryPool g_list_pool;

__attribute__((destructor)) void release_pools_at_unload() {
  pool_release_all(g_bitmap_pool);
  pool_release_all(g_list_pool);
}

int64_t guard_bytes(int32_t row_stride) { return static_cast<int64_t>(row_stride) + kGuardExtra; }

uint8_t* allocate_map(int32_t size, int32_t row_stride) {
  const int64_t guard = guard_bytes(row_stride);
  const int64_t bytes = static_cast<int64_t>(size) * row_stride + 2 * guard;
  auto* block = static_cast<uint8_t*>(pool_alloc(g_bitmap_pool, static_cast<size_t>(bytes)));
  return block ? block + guard : nullptr;
}

void free_map(uint8_t* map, int32_t row_stride) {
  if (map) pool_free(g_bitmap_pool, map - guard_bytes(row_stride));
}

void set_bit(const Grid& grid, uint8_t* map, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * grid.row_stride + (pos >> 3)] |= static_cast<uint8_t>(0x80u >> (pos & 7));
}

void clear_bit(const Grid& grid, uint8_t* map, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * grid.row_stride + (pos >> 3)] &=
      static_cast<uint8_t>(~(0x80u >> (pos & 7)));
}

void put_both(Grid& grid, int32_t x, int32_t y, bool wall) {
  if (wall) {
    set_bit(grid, grid.wall_rows, y, x);
    set_bit(grid, grid.wall_columns, x, y);
  } else {
    clear_bit(grid, grid.wall_rows, y, x);
    clear_bit(grid, grid.wall_columns, x, y);
  }
}

bool on_border(const Grid& grid, int32_t x, int32_t y) {
  return x == 0 || y == 0 || x == grid.area_size - 1 || y == grid.area_size - 1;
}

}  // namespace

MemoryPool& bitmap_pool() { return g_bitmap_pool; }
MemoryPool& list_pool() { return g_list_pool; }

void grid_release(Grid& grid, PathContext** dropped, size_t* dropped_count) {
  PathContext* context = grid.contexts_head;
  while (context) {
    PathContext* next = context->next;
    Hash_Free(context->NodeTable);
    Heap_Free(context->NodeHeap);
    context->NodeTable = nullptr;
    context->NodeHeap = nullptr;
    context->dropped = true;
    context->next = *dropped;
    *dropped = context;
    ++*dropped_count;
    context = next;
  }
  grid.contexts_head = nullptr;
  grid.contexts_tail = nullptr;
  derived_maps_release(grid.derived);
  free_map(grid.wall_rows, grid.row_stride);
  free_map(grid.wall_columns, grid.row_stride);
  grid.area_size = 0;
  grid.row_stride = 0;
  grid.wall_rows = nullptr;
  grid.wall_columns = nullptr;
  note_new_area(grid.changes);
}

void grid_destroy(Grid& grid, PathContext** dropped, size_t* dropped_count) {
  grid_release(grid, dropped, dropped_count);
  derived_maps_destroy(grid.derived);
}

bool grid_build(Grid& grid, int32_t size) {
  if (size <= 0 || size % 8 != 0 || size > kMaxPaddedAreaSize) return false;
  const int32_t row_stride = size >> 3;
  uint8_t* rows = allocate_map(size, row_stride);
  uint8_t* columns = allocate_map(size, row_stride);
  if (!rows || !columns) {
    free_map(rows, row_stride);
    free_map(columns, row_stride);
    return false;
  }
  grid.area_size = size;
  grid.row_stride = row_stride;
  grid.wall_rows = rows;
  grid.wall_columns = columns;
  for (int32_t i = 0; i < size; ++i) {
    put_both(grid, i, 0, true);
    put_both(grid, 0, i, true);
    put_both(grid, size - 1, i, true);
    put_both(grid, i, size - 1, true);
  }
  note_new_area(grid.changes);
  return true;
}

void grid_add_wall(Grid& grid, int32_t x, int32_t y) {
  if (!inside_area(grid, x, y)) return;
  const bool changed = !wall_bit(grid, grid.wall_rows, x, y);
  put_both(grid, x, y, true);
  if (changed) note_wall_change(grid.changes, x, y, true);
}

void grid_delete_wall(Grid& grid, int32_t x, int32_t y) {
  // The border stays walled: every scan and fill stops on it, and an opened
  // border would let a row scan run on into the next row and past the maps.
  if (!inside_area(grid, x, y) || on_border(grid, x, y)) return;
  const bool changed = wall_bit(grid, grid.wall_rows, x, y);
  put_both(grid, x, y, false);
  if (changed) note_wall_change(grid.changes, x, y, false);
}

void grid_put_cell(Grid& grid, int32_t x, int32_t y, bool wall) {
  if (!inside_area(grid, x, y) || on_border(grid, x, y)) return;
  put_both(grid, x, y, wall);
}

void grid_note_bulk_edit(Grid& grid) { note_new_area(grid.changes); }

void grid_copy_walls(const Grid& from, Grid& to) {
  const size_t bytes = static_cast<size_t>(from.area_size) * static_cast<size_t>(from.row_stride);
  __builtin_memcpy(to.wall_rows, from.wall_rows, bytes);
  __builtin_memcpy(to.wall_columns, from.wall_columns, bytes);
  note_new_area(to.changes);
}
