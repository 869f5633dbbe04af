// Scan-line flood fill of the 4-connected free region around a cell, one
// row run at a time, stopping when the scan above a run reaches the target.
//
// The visited grid is (width + 1) x (height + 1) int32, 4 bytes a cell, in
// column-major order (a column of height + 1), zeroed on every call; the
// work stack holds run seeds, pushed unmarked. Both come from the library's
// work-memory pool and go back before the call returns.
#include "pathfinding/engine/regions/region_fill.h"

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace {

struct Seed {
  int32_t x;
  int32_t y;
};

struct Fill {
  const Grid& grid;
  int32_t* visited = nullptr;
  int64_t column = 0;  // height + 1, the column length
  Seed* stack = nullptr;
  int64_t count = 0;
  int64_t capacity = 0;
};

constexpr int64_t kFirstStackCells = 256;

int32_t& visited_at(Fill& f, int32_t x, int32_t y) { return f.visited[x * f.column + y]; }

bool push(Fill& f, int32_t x, int32_t y) {
  if (f.count == f.capacity) {
    const int64_t capacity = f.capacity ? f.capacity * 2 : kFirstStackCells;
    void* grown = pool_resize(list_pool(), f.stack, static_cast<size_t>(capacity) * sizeof(Seed));
    if (!grown) return false;
    f.stack = static_cast<Seed*>(grown);
    f.capacity = capacity;
  }
  f.stack[f.count++] = Seed{x, y};
  return true;
}

void release(Fill& f) {
  pool_free(list_pool(), f.stack);
  pool_free(list_pool(), f.visited);
}

// Pushes one seed per stretch of free, unvisited cells of row r under the
// run x1..x2, at the stretch's leftmost cell; only a wall ends a stretch.
// Above the run the target is tested first, for every column. Returns 1
// when the target was met, 0 when done, -1 when memory ran out.
int32_t scan_row(Fill& f, int32_t x1, int32_t x2, int32_t r, bool test_target, int32_t tx, int32_t ty) {
  bool seeded = false;
  for (int32_t i = x1; i <= x2; ++i) {
    if (test_target && i == tx && r == ty) return 1;
    if (visited_at(f, i, r)) continue;
    if (wall_at(f.grid, i, r)) {
      seeded = false;
      continue;
    }
    if (!seeded) {
      if (!push(f, i, r)) return -1;
      seeded = true;
    }
  }
  return 0;
}

int32_t fill(Fill& f, int32_t x, int32_t y, int32_t tx, int32_t ty) {
  const int32_t height = f.grid.height;
  visited_at(f, x, y) = 1;
  if (!push(f, x, y)) return 0;
  while (f.count > 0) {
    const Seed seed = f.stack[--f.count];
    // wall_at is bounds-checked: a deleted border wall cannot let a run
    // leave its row.
    int32_t x1 = seed.x;
    while (!wall_at(f.grid, x1, seed.y)) visited_at(f, x1--, seed.y) = 1;
    ++x1;
    int32_t x2 = seed.x;
    while (!wall_at(f.grid, x2, seed.y)) visited_at(f, x2++, seed.y) = 1;
    --x2;
    if (seed.y - 1 > 0) {
      const int32_t met = scan_row(f, x1, x2, seed.y - 1, true, tx, ty);
      if (met != 0) return met > 0 ? 1 : 0;
    }
    if (seed.y + 1 < height) {
      if (scan_row(f, x1, x2, seed.y + 1, false, tx, ty) < 0) return 0;
    }
  }
  return 0;
}

}  // namespace

int32_t scan_line_fill(const Grid& grid, int32_t x, int32_t y, int32_t tx, int32_t ty) {
  if (grid.width <= 0 || !inside_area(grid, x, y)) return 0;
  if (region_labels_current(grid, RegionQuery::Fill)) {
    // The literal fill meets the target exactly when the cell below it is
    // in the start's region and the target's row is scanned (row 1 or
    // lower). A wall start has an empty region.
    const int64_t below = static_cast<int64_t>(ty) + 1;
    if (wall_bit(grid, x, y) || ty < 1 || below >= grid.height || !inside_area(grid, tx, 0)) return 0;
    const int32_t by = static_cast<int32_t>(below);
    return !wall_bit(grid, tx, by) && region_labels_same(grid, x, y, tx, by) ? 1 : 0;
  }
  Fill f{grid};
  f.column = static_cast<int64_t>(grid.height) + 1;
  const int64_t cells = (static_cast<int64_t>(grid.width) + 1) * f.column;
  f.visited = static_cast<int32_t*>(pool_alloc(list_pool(), static_cast<size_t>(cells) * sizeof(int32_t)));
  if (!f.visited) return 0;
  const int32_t result = fill(f, x, y, tx, ty);
  release(f);
  return result;
}
