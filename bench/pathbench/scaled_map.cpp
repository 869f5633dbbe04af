/*
 * Turns a map into an enlarged copy and makes the start/goal pairs to run on it. scale_problem has
 * to pass first, because scale_grid and draw_pairs multiply by k in 32 bits without testing it.
 * draw_pairs works on the unscaled map: it labels the connected regions, picks map cells, then
 * picks an offset inside each cell's block. The pairs it returns are incomplete until
 * measure_pairs fills in length and bucket.
 */
#include "bench/pathbench/scaled_map.h"

#include <cmath>
#include <random>
#include <stdexcept>

#include "bench/pathbench/reference_search.h"

namespace pathbench {
namespace {

// 4-connected region of every cell (-1 for walls), and each region's free
// cells in row order.
struct Regions {
  std::vector<int32_t> id;
  std::vector<std::vector<int32_t>> cells;
};

// Flood fill with an explicit stack, so a large open region cannot exhaust the call stack. Regions
// are numbered in the order a row scan first meets them, and cells join a region's list as they
// are popped. draw_pairs indexes these lists with random numbers, so another neighbour or visiting
// order would give different pairs for the same seed.
Regions regions_of(const Grid& g) {
  Regions r;
  r.id.assign(g.walls.size(), -1);
  std::vector<int32_t> stack;
  for (int32_t first = 0; first < static_cast<int32_t>(g.walls.size()); ++first) {
    if (g.walls[static_cast<size_t>(first)] || r.id[static_cast<size_t>(first)] >= 0) continue;
    const int32_t label = static_cast<int32_t>(r.cells.size());
    r.cells.emplace_back();
    r.id[static_cast<size_t>(first)] = label;
    stack.push_back(first);
    while (!stack.empty()) {
      const int32_t c = stack.back();
      stack.pop_back();
      r.cells.back().push_back(c);
      const int32_t x = c % g.width;
      const int32_t y = c / g.width;
      const int32_t around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : around) {
        // Neighbours may lie off the grid, so this test has to come before the index is formed: x
        // = -1 would otherwise land on the last cell of the row above.
        if (grid_is_wall(g, n[0], n[1])) continue;
        const int32_t next = n[1] * g.width + n[0];
        if (r.id[static_cast<size_t>(next)] >= 0) continue;
        // Labelled when pushed rather than when popped, so a cell reachable from several
        // neighbours enters the stack and the list once.
        r.id[static_cast<size_t>(next)] = label;
        stack.push_back(next);
      }
    }
  }
  return r;
}

// A number in [0, n) from the generator's raw output (n < 2^32; the bias
// of the remainder is below n / 2^32).
uint32_t below(std::mt19937& rng, uint32_t n) { return static_cast<uint32_t>(rng()) % n; }

}  // namespace

std::string scale_problem(const Grid& map, int32_t k) {
  if (k < kMinScale || k > kMaxScale)
    return "the scale " + std::to_string(k) + " is not between " + std::to_string(kMinScale) + " and " +
           std::to_string(kMaxScale);
  // Widened to 64 bits before multiplying, so an oversized side is reported instead of
  // overflowing. A side of 1024 with k = 20 gives 20480, above 16384, and the message suggests at
  // most 16384 / 1024 = 16.
  const int64_t width = int64_t{map.width} * k;
  const int64_t height = int64_t{map.height} * k;
  if (width > kMaxScaledSide || height > kMaxScaledSide)
    return "scaled by " + std::to_string(k) + " the " + std::to_string(map.width) + "x" +
           std::to_string(map.height) + " map would be " + std::to_string(width) + "x" +
           std::to_string(height) + ", above the side limit " + std::to_string(kMaxScaledSide) +
           "; scale by at most " + std::to_string(kMaxScaledSide / std::max(map.width, map.height));
  return "";
}

Grid scale_grid(const Grid& map, int32_t k) {
  Grid out;
  out.width = map.width * k;
  out.height = map.height * k;
  out.walls.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.walls.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width);
    const uint8_t* source = map.walls.data() + static_cast<size_t>(y / k) * static_cast<size_t>(map.width);
    // With k = 4, output columns 0 to 3 read source column 0 and columns 4 to 7 read column 1.
    for (int32_t x = 0; x < out.width; ++x) row[x] = source[x / k];
  }
  return out;
}

std::string scaled_name(const std::string& name, int32_t k) { return name + "@" + std::to_string(k); }

std::vector<Scenario> draw_pairs(const Grid& map, int32_t k, int32_t count, uint32_t seed) {
  // A block is joined to its neighbours' blocks along whole sides, so the
  // scaled map's regions are the map's, each cell grown to k x k: drawing a
  // map cell and then a cell of its block is uniform over the scaled cells.
  const Regions r = regions_of(map);
  std::vector<int32_t> free_cells;
  for (const std::vector<int32_t>& cells : r.cells)
    free_cells.insert(free_cells.end(), cells.begin(), cells.end());
  // Also keeps below() from taking a remainder by zero.
  if (free_cells.empty()) throw std::runtime_error("the map has no free cell to draw pairs from");
  std::mt19937 rng(seed);
  const uint32_t block = static_cast<uint32_t>(k) * static_cast<uint32_t>(k);
  // Uses one random number for both coordinates. With map width 10, k = 4, cell 23 and offset 6, x
  // = 3 * 4 + 2 = 14 and y = 2 * 4 + 1 = 9.
  auto scaled_cell = [&](int32_t cell, int32_t& x, int32_t& y) {
    const uint32_t offset = below(rng, block);
    x = cell % map.width * k + static_cast<int32_t>(offset % static_cast<uint32_t>(k));
    y = cell / map.width * k + static_cast<int32_t>(offset / static_cast<uint32_t>(k));
  };
  std::vector<Scenario> pairs;
  pairs.reserve(static_cast<size_t>(count));
  while (static_cast<int32_t>(pairs.size()) < count) {
    Scenario s;
    const int32_t start = free_cells[below(rng, static_cast<uint32_t>(free_cells.size()))];
    scaled_cell(start, s.start_x, s.start_y);
    const std::vector<int32_t>& region = r.cells[static_cast<size_t>(r.id[static_cast<size_t>(start)])];
    // The goal may fall in the start's own block; a draw is repeated just when both scaled cells
    // coincide. Each retry consumes generator output and so shifts the later pairs.
    do {
      scaled_cell(region[below(rng, static_cast<uint32_t>(region.size()))], s.goal_x, s.goal_y);
    } while (s.goal_x == s.start_x && s.goal_y == s.start_y);  // k >= 2: every region has 4 cells or more
    s.line = static_cast<int32_t>(pairs.size()) + 1;
    pairs.push_back(s);
  }
  return pairs;
}

void measure_pairs(const Grid& area, std::vector<Scenario>& pairs,
                   const std::function<void(size_t done)>& progress) {
  ReferenceSearch search;
  // Set up once for the whole area and reused by every pair.
  reference_init(search, area, StepRule::NoCornerCut);
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (progress) progress(i);
    Scenario& s = pairs[i];
    const double length =
        reference_distance(search, s.start_x + 1, s.start_y + 1, s.goal_x + 1, s.goal_y + 1);
    // A negative distance means no path was found.
    if (length < 0)
      throw std::runtime_error("pair " + std::to_string(s.line) + " (" + std::to_string(s.start_x) + ", " +
                               std::to_string(s.start_y) + ") -> (" + std::to_string(s.goal_x) + ", " +
                               std::to_string(s.goal_y) + ") has no path without corner cutting");
    s.optimal_length = length;
    // A length of 10.5 gives 2.625 and so bucket 2.
    s.bucket = static_cast<int32_t>(std::floor(length / 4));
  }
  if (progress) progress(pairs.size());
}

}  // namespace pathbench
