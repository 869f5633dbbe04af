// Grids: making, copying, editing and reading them.
#include <cstring>
#include <new>
#include <string_view>

#include "grid/grid_handle.h"
#include "grid/map_text.h"
#include "pathfinding/engine/grid/cell_costs.h"

namespace {

// Edits of at most this many cells go through the edit ring, so that the
// derived maps patch the lines around them; more take one rebuild.
constexpr int64_t kMostSingleEdits = 64;

// Sets the bits [from, to) of one line and clears none; a line's first cell is the high bit of its
// first byte. Single bits run up to a byte boundary, whole bytes are filled at once, and single
// bits finish. From 3 to 21: bits 3 to 7, then byte 1 whole, then bits 16 to 20.
void set_line_range(uint8_t* map, int32_t stride, int32_t line, int32_t from, int32_t to) {
  uint8_t* row = map + static_cast<int64_t>(line) * stride;
  for (int32_t x = from; x < to && (x & 7); ++x) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
  int32_t x = (from + 7) & ~7;
  // A range that ends in its first byte or at that byte's end is done by now: from 3 to 6, x is 8.
  if (x >= to) return;
  const int32_t whole_end = to & ~7;
  if (whole_end > x) std::memset(row + (x >> 3), 0xff, static_cast<size_t>((whole_end - x) >> 3));
  for (x = whole_end > x ? whole_end : x; x < to; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
}

// Walls on the engine cells beyond the caller's width and height.
void wall_outside(corvath_grid* h) {
  Grid& g = h->grid;
  // The ranges stop short of the engine's last column and row, which are not written here. A
  // caller's width of 10 gives an engine width of 16, so rows with caller cells get walls at 11 to
  // 14 and rows below them at 1 to 14. A width of 6 gives 8 and an empty range.
  const int32_t right = g.width - 1;
  const int32_t bottom = g.height - 1;
  for (int32_t y = 1; y < bottom; ++y) {
    const int32_t from = y <= h->height ? h->width + 1 : 1;
    set_line_range(g.wall_rows, g.row_stride, y, from, right);
  }
  // The same cells again in the column map, where a line is an x and its bits run over y. Both
  // maps must describe the same walls.
  for (int32_t x = 1; x < right; ++x) {
    const int32_t from = x <= h->width ? h->height + 1 : 1;
    set_line_range(g.wall_columns, g.column_stride, x, from, bottom);
  }
}

void destroy(corvath_grid* h) {
  PathContext* dropped = nullptr;
  size_t dropped_count = 0;
  grid_destroy(h->grid, &dropped, &dropped_count);  // API grids hold no contexts
  // The handle was built by placement new in pool memory, so its destructor is called by hand
  // before the block goes back.
  h->~corvath_grid();
  pool_free(list_pool(), h);
}

corvath_status make(int32_t width, int32_t height, corvath_grid** out) {
  void* memory = pool_alloc(list_pool(), sizeof(corvath_grid));
  if (!memory) return CORVATH_NO_MEMORY;
  auto* h = new (memory) corvath_grid;
  h->width = width;
  h->height = height;
  // A failed build still goes through destroy(), which frees the handle too; `out` is written only
  // on success.
  if (!grid_build(h->grid, padded_side(width), padded_side(height))) {
    destroy(h);
    return CORVATH_NO_MEMORY;
  }
  wall_outside(h);
  // wall_outside() writes the bits directly, past grid_put_cell(), so the edit is noted here,
  // after the last of them.
  grid_note_bulk_edit(h->grid);
  *out = h;
  return CORVATH_OK;
}

// Takes caller coordinates and checks no range: callers keep x and y inside the grid.
bool is_wall(const corvath_grid* h, int32_t x, int32_t y) { return wall_bit(h->grid, x + 1, y + 1) != 0; }

// Writes cells through `wall_of(x, y)`, all of them: one rebuild of the
// derived maps if any cell changed.
template <class WallOf>
void put_all(corvath_grid* h, WallOf&& wall_of) {
  bool changed = false;
  for (int32_t y = 0; y < h->height; ++y)
    for (int32_t x = 0; x < h->width; ++x) {
      const bool wall = wall_of(x, y);
      // Cells that already hold their value are skipped, so writing the same content again notes
      // no edit and costs no rebuild.
      if (wall == is_wall(h, x, y)) continue;
      grid_put_cell(h->grid, x + 1, y + 1, wall);
      changed = true;
    }
  if (changed) grid_note_bulk_edit(h->grid);
}

// Needs a text that passed map_text_check() and a layout with the grid's own sides, since neither
// the row pointers nor the cell coordinates are checked here.
corvath_status put_map_text(corvath_grid* h, std::string_view text, const MapLayout& layout) {
  bool changed = false;
  map_text_rows(text, layout, [&](int32_t y, const char* cells) {
    for (int32_t x = 0; x < layout.width; ++x) {
      const bool wall = !map_cell_is_free(cells[x]);
      if (wall == is_wall(h, x, y)) continue;
      grid_put_cell(h->grid, x + 1, y + 1, wall);
      changed = true;
    }
  });
  if (changed) grid_note_bulk_edit(h->grid);
  return CORVATH_OK;
}

bool sides_ok(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= CORVATH_GRID_MAX_SIDE && height <= CORVATH_GRID_MAX_SIDE;
}

}  // namespace

extern "C" {

corvath_status corvath_grid_create(int32_t width, int32_t height, corvath_grid** out) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = nullptr;
  if (!sides_ok(width, height)) return CORVATH_OUT_OF_RANGE;
  return make(width, height, out);
}

void corvath_grid_free(corvath_grid* grid) {
  if (grid) destroy(grid);
}

corvath_status corvath_grid_copy(const corvath_grid* grid, corvath_grid** out) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = nullptr;
  if (!grid) return CORVATH_BAD_ARGUMENT;
  corvath_grid* copy = nullptr;
  // Equal caller sides give equal engine sides, so the walls can be copied from one grid to the
  // other as they are.
  const corvath_status made = make(grid->width, grid->height, &copy);
  if (made != CORVATH_OK) return made;
  grid_copy_walls(grid->grid, copy->grid);
  // Costs are part of the copy: without memory for them the half-made copy is destroyed and `*out`
  // stays null.
  if (!cell_costs_copy(grid->grid, copy->grid)) {
    destroy(copy);
    return CORVATH_NO_MEMORY;
  }
  *out = copy;
  return CORVATH_OK;
}

corvath_status corvath_grid_load_map_text(const char* text, size_t length, corvath_grid** out, char* error,
                                          size_t error_size) {
  if (!out) return CORVATH_BAD_ARGUMENT;
  *out = nullptr;
  // A null text is accepted only with length 0; it is then checked as an empty text.
  if (!text && length > 0) return CORVATH_BAD_ARGUMENT;
  const std::string_view view(text ? text : "", length);
  MapLayout layout;
  if (!map_text_check(view, CORVATH_GRID_MAX_SIDE, &layout, error, error_size)) return CORVATH_BAD_MAP;
  corvath_grid* h = nullptr;
  const corvath_status made = make(layout.width, layout.height, &h);
  if (made != CORVATH_OK) return made;
  put_map_text(h, view, layout);
  *out = h;
  return CORVATH_OK;
}

corvath_status corvath_grid_size(const corvath_grid* grid, int32_t* width, int32_t* height) {
  if (!grid || !width || !height) return CORVATH_BAD_ARGUMENT;
  *width = grid->width;
  *height = grid->height;
  return CORVATH_OK;
}

// The sum of two counters, so that a caller watching one number sees wall edits and cost edits
// alike.
corvath_status corvath_grid_edit_count(const corvath_grid* grid, uint64_t* count) {
  if (!grid || !count) return CORVATH_BAD_ARGUMENT;
  // Cost edits leave the wall version alone: the maps derived from the
  // walls stay current through them.
  *count = wall_version(grid->grid.changes) + grid->grid.costs.edits;
  return CORVATH_OK;
}

corvath_status corvath_grid_set_wall(corvath_grid* grid, int32_t x, int32_t y, int32_t wall) {
  if (!grid) return CORVATH_BAD_ARGUMENT;
  // inside_user() compares as unsigned, so a negative coordinate becomes a huge one and fails the
  // same test.
  if (!inside_user(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  if (wall)
    grid_add_wall(grid->grid, x + 1, y + 1);
  else
    grid_delete_wall(grid->grid, x + 1, y + 1);
  return CORVATH_OK;
}

corvath_status corvath_grid_fill_rect(corvath_grid* grid, int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t wall) {
  if (!grid) return CORVATH_BAD_ARGUMENT;
  // The sums are taken in 64 bits, since x + w could overflow 32. Once they pass, the int32_t
  // loops below cannot overflow. An empty rectangle is fine, even at x equal to the width.
  if (w < 0 || h < 0 || x < 0 || y < 0 || int64_t{x} + w > grid->width || int64_t{y} + h > grid->height)
    return CORVATH_OUT_OF_RANGE;
  // An 8 x 8 rectangle (64 cells) still goes cell by cell; 5 x 13 (65) takes the single rebuild.
  if (int64_t{w} * h <= kMostSingleEdits) {
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) corvath_grid_set_wall(grid, i, j, wall);
    return CORVATH_OK;
  }
  bool changed = false;
  for (int32_t j = y; j < y + h; ++j)
    for (int32_t i = x; i < x + w; ++i) {
      // Any nonzero `wall` means a wall, so it is reduced to a bool before the comparison.
      if ((wall != 0) == is_wall(grid, i, j)) continue;
      grid_put_cell(grid->grid, i + 1, j + 1, wall != 0);
      changed = true;
    }
  if (changed) grid_note_bulk_edit(grid->grid);
  return CORVATH_OK;
}

corvath_status corvath_grid_set_cells(corvath_grid* grid, const uint8_t* cells, size_t stride) {
  if (!grid || !cells) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  // The stride is in bytes and the index is computed in size_t; bytes between the width and the
  // stride are never read.
  put_all(grid, [&](int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * stride + x] != 0; });
  return CORVATH_OK;
}

corvath_status corvath_grid_set_map_text(corvath_grid* grid, const char* text, size_t length, char* error,
                                         size_t error_size) {
  if (!grid || (!text && length > 0)) return CORVATH_BAD_ARGUMENT;
  const std::string_view view(text ? text : "", length);
  MapLayout layout;
  if (!map_text_check(view, CORVATH_GRID_MAX_SIDE, &layout, error, error_size)) return CORVATH_BAD_MAP;
  // A well-formed map of other sides is refused before any cell is written, and without a message
  // in `error`.
  if (layout.width != grid->width || layout.height != grid->height) return CORVATH_OUT_OF_RANGE;
  return put_map_text(grid, view, layout);
}

corvath_status corvath_grid_is_wall(const corvath_grid* grid, int32_t x, int32_t y, int32_t* wall) {
  if (!grid || !wall) return CORVATH_BAD_ARGUMENT;
  if (!inside_user(grid, x, y)) return CORVATH_OUT_OF_RANGE;
  *wall = is_wall(grid, x, y) ? 1 : 0;
  return CORVATH_OK;
}

// Writes 0 or 1 per cell, a form corvath_grid_set_cells() reads back; bytes between the width and
// the stride keep their content.
corvath_status corvath_grid_get_cells(const corvath_grid* grid, uint8_t* cells, size_t stride) {
  if (!grid || !cells) return CORVATH_BAD_ARGUMENT;
  if (stride < static_cast<size_t>(grid->width)) return CORVATH_OUT_OF_RANGE;
  for (int32_t y = 0; y < grid->height; ++y)
    for (int32_t x = 0; x < grid->width; ++x)
      cells[static_cast<size_t>(y) * stride + x] = is_wall(grid, x, y) ? 1 : 0;
  return CORVATH_OK;
}

}  // extern "C"
