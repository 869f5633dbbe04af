// A maze for the demo: corridors a few pixels wide on a coarse grid, carved
// as a perfect maze (every corridor cell reachable) with a few extra
// openings so that there is more than one way round.
#ifndef TOOLS_MAZE_GENERATE_H
#define TOOLS_MAZE_GENERATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct MazeParams {
  int32_t side = 1024;   // image side in pixels
  int32_t corridor = 7;  // corridor width in pixels
  int32_t wall = 3;      // wall thickness in pixels
  int32_t loops = 60;    // walls knocked out after the perfect maze
  uint64_t seed = 1;
};

// side * side cells, top row first: 1 free, 0 wall. The outer frame is wall.
// The same params always gives the same maze. Empty when the params leaves no
// room for a single corridor cell.
std::vector<uint8_t> GenerateMaze(const MazeParams& params);

// Black walls, white corridors, 3 bytes per pixel.
std::vector<uint8_t> MazeToRgb(const std::vector<uint8_t>& cells);

#endif
