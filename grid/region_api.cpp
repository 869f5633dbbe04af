// Region queries: the labels' O(1) answer and the scan-line fill.
#include "grid/grid_handle.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace {

// The upper bits of the cell number pick the word and the low six pick the bit: cell 130 is bit 2
// of word 2.
bool visited(const corvath_search* s, int64_t cell) {
  return (s->visited.items[cell >> 6] >> (cell & 63)) & 1;
}

void visit(corvath_search* s, int64_t cell) { s->visited.items[cell >> 6] |= uint64_t{1} << (cell & 63); }

// Scan-line fill of the engine grid from a free cell: every run of the
// region is marked in the visited bits, one per engine cell, row by row
// (width x height / 8 bytes). Seeds are pushed one per stretch of free,
// unvisited cells above and below each run; the engine's walled ring stops
// every run and scan inside the area. False without memory.
bool fill_region(corvath_search* s, const Grid& g, int32_t x, int32_t y, uint64_t* cells) {
  const int64_t n = g.width;
  const size_t words = static_cast<size_t>((grid_cells(g) + 63) / 64);
  if (!pool_array_reserve(s->visited, words)) return false;
  for (size_t i = 0; i < words; ++i) s->visited.items[i] = 0;
  s->seeds.count = 0;
  if (!pool_array_push(s->seeds, corvath_point{x, y})) return false;
  uint64_t count = 0;
  while (s->seeds.count > 0) {
    const corvath_point seed = s->seeds.items[--s->seeds.count];
    if (visited(s, seed.y * n + seed.x)) continue;
    int32_t left = seed.x, right = seed.x;
    while (!wall_bit(g, left - 1, seed.y)) --left;
    while (!wall_bit(g, right + 1, seed.y)) ++right;
    for (int32_t i = left; i <= right; ++i) visit(s, seed.y * n + i);
    count += static_cast<uint64_t>(right - left + 1);
    for (const int32_t row : {seed.y - 1, seed.y + 1}) {
      bool in_stretch = false;
      for (int32_t i = left; i <= right; ++i) {
        const bool open = !wall_bit(g, i, row) && !visited(s, row * n + i);
        if (open && !in_stretch && !pool_array_push(s->seeds, corvath_point{i, row})) return false;
        in_stretch = open;
      }
    }
  }
  *cells = count;
  return true;
}

}  // namespace

extern "C" {

corvath_status corvath_same_region(const corvath_grid* grid, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                                   int32_t* same) {
  if (!grid || !same) return CORVATH_BAD_ARGUMENT;
  *same = 0;
  if (!inside_user(grid, ax, ay) || !inside_user(grid, bx, by)) return CORVATH_OUT_OF_RANGE;
  const Grid& g = grid->grid;
  if (wall_bit(g, ax + 1, ay + 1) || wall_bit(g, bx + 1, by + 1)) return CORVATH_OK;
  if (!region_labels_current_retrying(g, RegionQuery::Fill)) return CORVATH_NO_MEMORY;
  *same = region_labels_same(g, ax + 1, ay + 1, bx + 1, by + 1) ? 1 : 0;
  return CORVATH_OK;
}

corvath_status corvath_region_fill(corvath_search* search, const corvath_grid* grid, int32_t x, int32_t y,
                                   uint8_t* mask, size_t stride, uint64_t* cells) {
  if (!search || !grid || !cells) return CORVATH_BAD_ARGUMENT;
  *cells = 0;
  if (!inside_user(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  if (mask && stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  const Grid& g = grid->grid;
  const bool wall = wall_bit(g, x + 1, y + 1) != 0;
  if (!wall && !fill_region(search, g, x + 1, y + 1, cells)) return CORVATH_NO_MEMORY;
  if (mask) {
    const int64_t n = g.width;
    for (int32_t j = 0; j < grid->height; ++j)
      for (int32_t i = 0; i < grid->width; ++i)
        mask[static_cast<size_t>(j) * stride + i] = !wall && visited(search, (j + 1) * n + (i + 1)) ? 1 : 0;
  }
  return CORVATH_OK;
}

}  // extern "C"
