// Structured test areas next to the random ones of grid_reference.h:
// rooms with doors, mazes with corridors of a given width, scattered blocks
// and random walls. Each builds a fresh area of side `size` from `rng`.
// Only the raw output of std::mt19937 is used (no std distributions, whose
// results differ between standard libraries), so that a seed gives the
// same area everywhere and recorded results stay valid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "pathfinding/pathfinding_exports.h"

namespace testsupport {

// lo to hi, both included.
inline int32_t pick(std::mt19937& rng, int32_t lo, int32_t hi) {
  return lo + static_cast<int32_t>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

inline bool chance(std::mt19937& rng, double p) { return static_cast<double>(rng()) < p * 4294967296.0; }

// Walls of the given density on the interior cells.
inline void build_scatter(int32_t size, double density, std::mt19937& rng) {
  CreateArea(size);
  for (int32_t y = 1; y < size - 1; ++y)
    for (int32_t x = 1; x < size - 1; ++x)
      if (chance(rng, density)) AddWall(x, y);
}

// Square rooms of side `room` - 1 separated by one-cell walls, each wall
// segment between two corners having a door of 1 to 3 cells with
// probability `door_share`; `clutter` of the free cells are walled too.
inline void build_rooms(int32_t size, int32_t room, double door_share, double clutter, std::mt19937& rng) {
  CreateArea(size);
  for (int32_t y = 1; y < size - 1; ++y)
    for (int32_t x = 1; x < size - 1; ++x)
      if (x % room == 0 || y % room == 0 || chance(rng, clutter)) AddWall(x, y);
  for (int32_t a = room; a < size - 1; a += room)
    for (int32_t b = 0; b + 1 < size - 1; b += room) {
      const int32_t span = std::min(room - 1, size - 2 - b);
      if (span < 1) continue;
      for (int32_t wall_line = 0; wall_line < 2; ++wall_line) {
        if (!chance(rng, door_share)) continue;
        const int32_t w = std::min(pick(rng, 1, 3), span);
        const int32_t at = b + 1 + pick(rng, 0, span - w);
        for (int32_t i = at; i < at + w; ++i) {
          if (wall_line == 0)
            DeleteWall(a, i);
          else
            DeleteWall(i, a);
        }
      }
    }
}

// A perfect maze carved by a depth-first walk over cells of `corridor`
// free cells square, with one-cell walls between them; `loops` of the
// remaining inner walls are opened as well.
inline void build_maze(int32_t size, int32_t corridor, double loops, std::mt19937& rng) {
  CreateArea(size);
  const int32_t pitch = corridor + 1;
  const int32_t cells = (size - 2) / pitch;
  for (int32_t y = 1; y < size - 1; ++y)
    for (int32_t x = 1; x < size - 1; ++x) AddWall(x, y);
  if (cells < 1) return;
  auto open_block = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) DeleteWall(x, y);
  };
  std::vector<uint8_t> seen(static_cast<size_t>(cells) * cells, 0);
  std::vector<std::pair<int32_t, int32_t>> stack{{0, 0}};
  seen[0] = 1;
  open_block(1, 1, corridor, corridor);
  const int32_t dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  while (!stack.empty()) {
    auto [cx, cy] = stack.back();
    int32_t options[4], n = 0;
    for (int32_t d = 0; d < 4; ++d) {
      int32_t nx = cx + dirs[d][0], ny = cy + dirs[d][1];
      if (nx >= 0 && ny >= 0 && nx < cells && ny < cells && !seen[static_cast<size_t>(ny) * cells + nx])
        options[n++] = d;
    }
    if (n == 0) {
      stack.pop_back();
      continue;
    }
    const int32_t d = options[pick(rng, 0, n - 1)];
    const int32_t nx = cx + dirs[d][0], ny = cy + dirs[d][1];
    seen[static_cast<size_t>(ny) * cells + nx] = 1;
    const int32_t x0 = 1 + std::min(cx, nx) * pitch, y0 = 1 + std::min(cy, ny) * pitch;
    if (dirs[d][0] != 0)
      open_block(x0, y0, 2 * corridor + 1, corridor);
    else
      open_block(x0, y0, corridor, 2 * corridor + 1);
    stack.push_back({nx, ny});
  }
  for (int32_t cy = 0; cy < cells; ++cy)
    for (int32_t cx = 0; cx + 1 < cells; ++cx) {
      if (chance(rng, loops)) open_block(1 + cx * pitch, 1 + cy * pitch, 2 * corridor + 1, corridor);
      if (chance(rng, loops)) open_block(1 + cy * pitch, 1 + cx * pitch, corridor, 2 * corridor + 1);
    }
}

// `count` wall rectangles of sides 1 to `max_side` at random places.
inline void build_blocks(int32_t size, int32_t count, int32_t max_side, std::mt19937& rng) {
  CreateArea(size);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x0 = pick(rng, 1, size - 2), y0 = pick(rng, 1, size - 2);
    const int32_t w = pick(rng, 1, max_side), h = pick(rng, 1, max_side);
    for (int32_t y = y0; y < std::min(size - 1, y0 + h); ++y)
      for (int32_t x = x0; x < std::min(size - 1, x0 + w); ++x) AddWall(x, y);
  }
}

// A free cell chosen at random (the area must have one).
template <typename View>
std::pair<int32_t, int32_t> random_free_cell(const View& g, std::mt19937& rng) {
  for (;;) {
    const int32_t x = pick(rng, 1, g.width - 2), y = pick(rng, 1, g.height - 2);
    if (!g.wall(x, y)) return {x, y};
  }
}

}  // namespace testsupport
