// An engine record of the tests' own, of any sides grid_build takes, freed
// with the object, and a copy of a record's walls for the references of
// grid_reference.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pathfinding/engine/grid/grid.h"
#include "test_support/grid_reference.h"

namespace testsupport {

// `built` false when grid_build refused the sides.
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
inline GridView view_of(const Grid& grid) {
  GridView view = empty_view(grid.width, grid.height);
  for (int32_t y = 0; y < grid.height; ++y)
    for (int32_t x = 0; x < grid.width; ++x) view.walls[view.index(x, y)] = wall_bit(grid, x, y) != 0;
  return view;
}

}  // namespace testsupport
