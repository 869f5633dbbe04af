// What the region tests share beyond test_support/own_grid.h: walls
// scattered over a record in one bulk edit, and the shapes they try.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "pathfinding/engine/grid/grid.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/own_grid.h"

namespace regionstest {

using testsupport::OwnGrid;
using testsupport::view_of;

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
