// What the region tests share for records of the engine of their own: the
// record, freed with the object, and a copy of its walls for the
// references of test_support/grid_reference.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "pathfinding/engine/grid/grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace regionstest {

// A record of any sides grid_build takes; `built` false when it refused.
struct OwnGrid {
  Grid grid;
  bool built;
  OwnGrid(int32_t width, int32_t height) : built(grid_build(grid, width, height)) {}
  ~OwnGrid() {
    PathContext* dropped = nullptr;
    size_t count = 0;
    grid_destroy(grid, &dropped, &count);
  }
  OwnGrid(const OwnGrid&) = delete;
  OwnGrid& operator=(const OwnGrid&) = delete;
};

// The walls of a record, cell by cell.
inline testsupport::GridView view_of(const Grid& grid) {
  testsupport::GridView v = testsupport::empty_view(grid.width, grid.height);
  for (int32_t y = 0; y < grid.height; ++y)
    for (int32_t x = 0; x < grid.width; ++x)
      v.walls[v.index(x, y)] = static_cast<uint8_t>(wall_bit(grid, x, y));
  return v;
}

// Walls of `density` on the interior, as one bulk edit.
inline void scatter_walls(Grid& grid, double density, std::mt19937& rng) {
  for (int32_t y = 1; y + 1 < grid.height; ++y)
    for (int32_t x = 1; x + 1 < grid.width; ++x) grid_put_cell(grid, x, y, testsupport::chance(rng, density));
  grid_note_bulk_edit(grid);
}

struct Shape {
  int32_t width, height;
};

}  // namespace regionstest
