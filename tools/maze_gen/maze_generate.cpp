/*
 * Carves a maze in two stages: a random depth-first walk over a coarse n x n grid records which
 * neighbouring cells are joined, then corridor squares and the gaps between joined ones are
 * painted into pixels. The random choices come from one SplitMix64 stream, so the order and number
 * of draws are part of the result, and adding or moving a draw changes the maze a seed names.
 * MazeToRgb turns the finished pixels into white and black.
 */
#include "tools/maze_gen/maze_generate.h"

#include <cstddef>

#include "tools/maze_gen/split_mix.h"

namespace {

void FillBox(std::vector<uint8_t>& cells, int32_t side, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  for (int32_t y = y0; y < y0 + h; ++y) {
    for (int32_t x = x0; x < x0 + w; ++x) cells[static_cast<size_t>(y) * side + x] = 1;
  }
}

}  // namespace

std::vector<uint8_t> GenerateMaze(const MazeParams& params) {
  const int32_t side = params.side;
  const int32_t pitch = params.corridor + params.wall;
  if (side <= 0 || params.corridor <= 0 || params.wall <= 0 || side > 16384) return {};
  // One wall is taken off first, as each cell brings only the wall before or after it: 1024 with
  // corridor 7 and wall 3 gives 1021 / 10 = 102 cells. The last one covers pixels 1013 to 1019,
  // leaving 1020 to 1023 as the closing frame.
  const int32_t n = (side - params.wall) / pitch;  // cells per axis
  if (n <= 0) return {};
  std::vector<uint8_t> cells(static_cast<size_t>(side) * side, 0);
  auto origin = [&](int32_t i) { return params.wall + i * pitch; };

  SplitMix64 random{params.seed};
  std::vector<uint8_t> visited(static_cast<size_t>(n) * n, 0);
  // open[c] bit 0: passage to the right neighbour, bit 1: to the one below.
  std::vector<uint8_t> open(static_cast<size_t>(n) * n, 0);
  std::vector<int32_t> stack;
  int32_t first = static_cast<int32_t>(random.Below(static_cast<uint32_t>(n * n)));
  stack.push_back(first);
  visited[static_cast<size_t>(first)] = 1;
  const int32_t dx[4] = {1, -1, 0, 0};
  const int32_t dy[4] = {0, 0, 1, -1};
  while (!stack.empty()) {
    int32_t c = stack.back();
    int32_t cx = c % n;
    int32_t cy = c / n;
    int32_t choices[4];
    int32_t count = 0;
    for (int32_t d = 0; d < 4; ++d) {
      int32_t nx = cx + dx[d];
      int32_t ny = cy + dy[d];
      if (nx >= 0 && ny >= 0 && nx < n && ny < n && !visited[static_cast<size_t>(ny) * n + nx])
        choices[count++] = d;
    }
    // A dead end: step back to the cell before. The walk is over once the first cell is popped
    // too, and by then every cell has been visited.
    if (count == 0) {
      stack.pop_back();
      continue;
    }
    int32_t d = choices[random.Below(static_cast<uint32_t>(count))];
    int32_t nx = cx + dx[d];
    int32_t ny = cy + dy[d];
    int32_t next = ny * n + nx;
    // A passage is stored once, in its left or upper cell, so a move left or up marks the cell
    // being entered.
    switch (d) {
      case 0: open[static_cast<size_t>(c)] |= 1; break;
      case 1: open[static_cast<size_t>(next)] |= 1; break;
      case 2: open[static_cast<size_t>(c)] |= 2; break;
      default: open[static_cast<size_t>(next)] |= 2; break;
    }
    visited[static_cast<size_t>(next)] = 1;
    stack.push_back(next);
  }
  // Loops: open some walls that the perfect maze kept closed.
  for (int32_t k = 0, tries = 0; k < params.loops && tries < params.loops * 50 && n > 1; ++tries) {
    int32_t c = static_cast<int32_t>(random.Below(static_cast<uint32_t>(n * n)));
    int32_t bit = random.Below(2) == 0 ? 1 : 2;
    bool inside = bit == 1 ? (c % n) + 1 < n : (c / n) + 1 < n;
    // A draw that points out of the grid or at an open passage uses up a try but not a loop, and
    // the cap of 50 tries per loop ends the search when few closed walls remain.
    if (!inside || (open[static_cast<size_t>(c)] & bit)) continue;
    open[static_cast<size_t>(c)] |= static_cast<uint8_t>(bit);
    ++k;
  }
  for (int32_t cy = 0; cy < n; ++cy) {
    for (int32_t cx = 0; cx < n; ++cx) {
      uint8_t o = open[static_cast<size_t>(cy) * n + cx];
      FillBox(cells, side, origin(cx), origin(cy), params.corridor, params.corridor);
      if (o & 1) FillBox(cells, side, origin(cx) + params.corridor, origin(cy), params.wall, params.corridor);
      if (o & 2) FillBox(cells, side, origin(cx), origin(cy) + params.corridor, params.corridor, params.wall);
    }
  }
  return cells;
}

std::vector<uint8_t> MazeToRgb(const std::vector<uint8_t>& cells) {
  std::vector<uint8_t> rgb(cells.size() * 3, 0);
  for (size_t i = 0; i < cells.size(); ++i) {
    uint8_t v = cells[i] ? 255 : 0;
    rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
  }
  return rgb;
}
