#include "pathfinding/engine/grid/grid.h"

#include <cstring>

#include "pathfinding/engine/grid/cell_costs.h"
#include "pathfinding/engine/grid/huge_pages.h"

namespace {

MemoryPool g_bitmap_pool;
MemoryPool g_list_pool;

__attribute__((destructor)) void release_pools_at_unload() {
  pool_release_all(g_bitmap_pool);
  pool_release_all(g_list_pool);
}

int64_t guard_bytes(int32_t row_stride) { return static_cast<int64_t>(row_stride) + kGuardExtra; }

// A map of at least a huge page starts on one, with room for it in its
// block: a search reads its words a few at a time from all over it (a
// column scan or the octile probe a line of its own per cell along), and
// on 4 KiB pages each of those reads was a TLB miss too (searches on a
// 4096 x 4096 map about 9 % slower). The block's address is kept in front
// of the leading guard; the rest of the room is left unused.
constexpr int64_t kHugePage = int64_t{2} << 20;

bool on_huge_pages(int32_t lines, int32_t stride) {
  return static_cast<int64_t>(lines) * stride >= kHugePage;
}

uint8_t* allocate_map(int32_t lines, int32_t stride) {
  const int64_t guard = guard_bytes(stride);
  const int64_t map_bytes = static_cast<int64_t>(lines) * stride;
  const bool huge = on_huge_pages(lines, stride);
  const int64_t room = huge ? kHugePage + static_cast<int64_t>(sizeof(uintptr_t)) : 0;
  const int64_t bytes = map_bytes + 2 * guard + room;
  auto* block = static_cast<uint8_t*>(pool_alloc(g_bitmap_pool, static_cast<size_t>(bytes)));
  if (!block || !huge) return block ? block + guard : nullptr;
  const uintptr_t first =
      reinterpret_cast<uintptr_t>(block) + sizeof(uintptr_t) + static_cast<uintptr_t>(guard);
  uint8_t* map = block + ((first + kHugePage - 1) & ~static_cast<uintptr_t>(kHugePage - 1)) -
                 reinterpret_cast<uintptr_t>(block);
  const uintptr_t block_address = reinterpret_cast<uintptr_t>(block);
  std::memcpy(map - guard - sizeof block_address, &block_address, sizeof block_address);
  advise_huge_pages(map, static_cast<size_t>(map_bytes));
  return map;
}

void free_map(uint8_t* map, int32_t lines, int32_t stride) {
  if (!map) return;
  uint8_t* block = map - guard_bytes(stride);
  if (on_huge_pages(lines, stride)) {
    uintptr_t block_address = 0;
    std::memcpy(&block_address, block - sizeof block_address, sizeof block_address);
    block = reinterpret_cast<uint8_t*>(block_address);
  }
  pool_free(g_bitmap_pool, block);
}

void set_bit(uint8_t* map, int32_t stride, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * stride + (pos >> 3)] |= static_cast<uint8_t>(0x80u >> (pos & 7));
}

void clear_bit(uint8_t* map, int32_t stride, int32_t line, int32_t pos) {
  map[static_cast<int64_t>(line) * stride + (pos >> 3)] &= static_cast<uint8_t>(~(0x80u >> (pos & 7)));
}

void put_both(Grid& grid, int32_t x, int32_t y, bool wall) {
  if (wall) {
    set_bit(grid.wall_rows, grid.row_stride, y, x);
    set_bit(grid.wall_columns, grid.column_stride, x, y);
  } else {
    clear_bit(grid.wall_rows, grid.row_stride, y, x);
    clear_bit(grid.wall_columns, grid.column_stride, x, y);
  }
}

bool on_border(const Grid& grid, int32_t x, int32_t y) {
  return x == 0 || y == 0 || x == grid.width - 1 || y == grid.height - 1;
}

bool valid_side(int32_t side) { return side > 0 && side % 8 == 0 && side <= kMaxPaddedAreaSize; }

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
  cell_costs_release(grid);
  free_map(grid.wall_rows, grid.height, grid.row_stride);
  free_map(grid.wall_columns, grid.width, grid.column_stride);
  grid.width = 0;
  grid.height = 0;
  grid.row_stride = 0;
  grid.column_stride = 0;
  grid.wall_rows = nullptr;
  grid.wall_columns = nullptr;
  note_new_area(grid.changes);
}

void grid_destroy(Grid& grid, PathContext** dropped, size_t* dropped_count) {
  grid_release(grid, dropped, dropped_count);
  derived_maps_destroy(grid.derived);
}

bool grid_build(Grid& grid, int32_t width, int32_t height) {
  if (!valid_side(width) || !valid_side(height)) return false;
  const int32_t row_stride = width >> 3;
  const int32_t column_stride = height >> 3;
  uint8_t* rows = allocate_map(height, row_stride);
  uint8_t* columns = allocate_map(width, column_stride);
  if (!rows || !columns) {
    free_map(rows, height, row_stride);
    free_map(columns, width, column_stride);
    return false;
  }
  grid.width = width;
  grid.height = height;
  grid.row_stride = row_stride;
  grid.column_stride = column_stride;
  grid.wall_rows = rows;
  grid.wall_columns = columns;
  for (int32_t x = 0; x < width; ++x) {
    put_both(grid, x, 0, true);
    put_both(grid, x, height - 1, true);
  }
  for (int32_t y = 0; y < height; ++y) {
    put_both(grid, 0, y, true);
    put_both(grid, width - 1, y, true);
  }
  note_new_area(grid.changes);
  return true;
}

void grid_add_wall(Grid& grid, int32_t x, int32_t y) {
  if (!inside_area(grid, x, y)) return;
  const bool changed = !wall_bit(grid, x, y);
  put_both(grid, x, y, true);
  if (changed) note_wall_change(grid.changes, x, y, true);
}

void grid_delete_wall(Grid& grid, int32_t x, int32_t y) {
  // The border stays walled: every scan and fill stops on it, and an opened
  // border would let a row scan run on into the next row and past the maps.
  if (!inside_area(grid, x, y) || on_border(grid, x, y)) return;
  const bool changed = wall_bit(grid, x, y);
  put_both(grid, x, y, false);
  if (changed) note_wall_change(grid.changes, x, y, false);
}

void grid_put_cell(Grid& grid, int32_t x, int32_t y, bool wall) {
  if (!inside_area(grid, x, y) || on_border(grid, x, y)) return;
  put_both(grid, x, y, wall);
}

void grid_note_bulk_edit(Grid& grid) { note_new_area(grid.changes); }

void grid_copy_walls(const Grid& from, Grid& to) {
  // Both maps hold width x height bits.
  const size_t bytes = static_cast<size_t>(from.height) * static_cast<size_t>(from.row_stride);
  __builtin_memcpy(to.wall_rows, from.wall_rows, bytes);
  __builtin_memcpy(to.wall_columns, from.wall_columns, bytes);
  note_new_area(to.changes);
}
