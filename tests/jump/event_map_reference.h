// The diagonal walks' event maps against their definition, for the map
// tests: every bit of every built tile of a grid's maps, read at the line
// and word the layout puts it (diagonal_events.h), against cell-by-cell
// scans of a copy of the walls and against diagonal_events_of_cell().
#pragma once

#include <cstdint>
#include <string>

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/diagonal_event_tiles.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "test_support/grid_reference.h"
#include "test_support/scan_reference.h"
#include "tests/jump/jps_test_support.h"

namespace eventref {

using testsupport::GridView;

inline constexpr int kDirections[4][2] = {{+1, +1}, {-1, -1}, {+1, -1}, {-1, +1}};

// The bit of cell (x, y) in the walk (sx, sy)'s map, written out from the
// layout: line (x - y) or (x + y) mod height, bit x.
inline bool map_bit(const DiagonalEvents& e, int sx, int sy, int32_t x, int32_t y) {
  const int m = event_map_index(sx, sy);
  const int64_t h = e.height;
  const int64_t line = m < 2 ? ((x - y) % h + h) % h : (x + y) % h;
  const uint64_t word = e.maps[(m * h + line) * e.words + (x >> 6)];
  return (word >> (x & 63)) & 1;
}

// A jump point from a free cell, with no goal anywhere.
inline bool reference_jump(const GridView& g, scanref::Frame frame, scanref::Way way, int32_t pos,
                           int32_t line) {
  const int32_t r = scanref::scan(g, frame, scanref::Query{way, pos, line, -1, -1});
  return r != 0 && r != (frame == scanref::Frame::Rows ? g.width : g.height);
}

// Written from the definition: a wall or a border cell, a jump point of
// either scan in the walk's directions, or a corner that ends the walk.
inline bool reference_event(const GridView& g, int sx, int sy, int32_t x, int32_t y) {
  if (x == 0 || y == 0 || x == g.width - 1 || y == g.height - 1 || g.wall(x, y)) return true;
  using scanref::Frame;
  using scanref::Way;
  const Way along_x = sx > 0 ? Way::Higher : Way::Lower, along_y = sy > 0 ? Way::Higher : Way::Lower;
  return reference_jump(g, Frame::Rows, along_x, x, y) || reference_jump(g, Frame::Columns, along_y, y, x) ||
         (g.wall(x + sx, y) && g.wall(x, y + sy));
}

struct Check {
  std::string fault;  // "" when every bit of every built tile is as defined
  int32_t built = 0;
  int32_t tiles = 0;
};

// The maps `e` of `grid` cell by cell wherever their tile is built (every
// tile when e.tiles is null): against the definition and, when
// `with_of_cell`, against diagonal_events_of_cell() too.
inline Check check_maps(const Grid& grid, const DiagonalEvents& e, bool with_of_cell = true) {
  Check check;
  if (e.width != grid.width || e.height != grid.height) {
    check.fault = "maps of " + std::to_string(e.width) + " x " + std::to_string(e.height) +
                  " for a grid of " + std::to_string(grid.width) + " x " + std::to_string(grid.height);
    return check;
  }
  const GridView g = jpstest::view_of(grid);
  const int32_t per_row = (g.width + kEventTileSide - 1) / kEventTileSide;
  const int32_t rows = (g.height + kEventTileSide - 1) / kEventTileSide;
  check.tiles = per_row * rows;
  if (e.tiles_per_row != per_row) {
    check.fault = "tiles_per_row " + std::to_string(e.tiles_per_row);
    return check;
  }
  for (int32_t ty = 0; ty < rows; ++ty)
    for (int32_t tx = 0; tx < per_row; ++tx) {
      if (e.tiles && e.tiles[ty * per_row + tx] != e.epoch) continue;
      ++check.built;
      for (int32_t y = ty * kEventTileSide; y < std::min(g.height, (ty + 1) * kEventTileSide); ++y)
        for (int32_t x = tx * kEventTileSide; x < std::min(g.width, (tx + 1) * kEventTileSide); ++x) {
          const uint32_t of_cell = with_of_cell ? diagonal_events_of_cell(grid, x, y) : 0;
          for (const auto& d : kDirections) {
            const bool bit = map_bit(e, d[0], d[1], x, y);
            const bool want = reference_event(g, d[0], d[1], x, y);
            const bool computed = (of_cell >> event_map_index(d[0], d[1])) & 1;
            if (bit != want || (with_of_cell && computed != want)) {
              check.fault = "cell (" + std::to_string(x) + ", " + std::to_string(y) + ") walk (" +
                            std::to_string(d[0]) + ", " + std::to_string(d[1]) + "): map " +
                            std::to_string(bit) + ", of_cell " + std::to_string(computed) + ", definition " +
                            std::to_string(want);
              return check;
            }
          }
        }
    }
  return check;
}

// "" when the grid's complete maps are as defined.
inline std::string complete_maps_against_definition(const Grid& grid) {
  DiagonalEvents e;
  if (!diagonal_events_current(grid, &e)) return "the maps cannot be had";
  if (e.tiles) return "diagonal_events_current left tiles unbuilt";
  return check_maps(grid, e).fault;
}

// The maps as a search finds them, wherever their tile is built.
inline Check built_tiles_against_definition(const Grid& grid) {
  DiagonalEvents e;
  if (!diagonal_events_for_search(grid, &e)) {
    Check check;
    check.fault = "the maps cannot be had";
    return check;
  }
  return check_maps(grid, e);
}

}  // namespace eventref
