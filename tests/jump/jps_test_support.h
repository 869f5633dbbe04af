// Helpers shared by the jump point search tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/path_list.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "pathfinding/pathfinding_exports.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"
#include "test_support/own_grid.h"

namespace jpstest {

struct Outcome {
  int32_t result = 0;
  std::vector<PathPoint> path;
};

// One JPS_Fast call on a list that already holds stale points, so that a
// search which forgets to clear it shows.
inline Outcome run_jps(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, -7, -7);
  PathList_Insert(&list, -8, -8);
  Outcome out;
  out.result = JPS_Fast(sx, sy, gx, gy, &list);
  out.path = testsupport::points_of(&list);
  PathList_Free(&list);
  return out;
}

using testsupport::OwnGrid;
using testsupport::view_of;

// The engine's search on `grid` with the given copy and walks, on a list
// that holds stale points; the choices go back to Automatic afterwards.
inline Outcome run_on(const Grid& grid, JumpSearchIsa isa, JumpSearchWalk walk, int32_t sx, int32_t sy,
                      int32_t gx, int32_t gy) {
  jump_search_choose(isa);
  jump_search_choose_walk(walk);
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, -7, -7);
  Outcome out;
  out.result = jump_search_run(grid, sx, sy, gx, gy, &list);
  out.path = testsupport::points_of(&list);
  PathList_Free(&list);
  jump_search_choose(JumpSearchIsa::Automatic);
  jump_search_choose_walk(JumpSearchWalk::Automatic);
  return out;
}

// Walls on the interior of an engine record, by `kind` % 3: random walls
// of density 0.1 or 0.35, rooms of 4 to 12 cells with gaps in their walls,
// or runs of up to 150 walls along rows and columns with gaps, which put
// events and walls a word or more apart. Returns what it made.
inline std::string fill_walls(Grid& grid, int kind, std::mt19937& rng) {
  using testsupport::chance;
  using testsupport::pick;
  const int32_t w = grid.width, h = grid.height;
  switch (kind % 3) {
    case 0: {
      const double density = rng() % 2 ? 0.1 : 0.35;
      for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x)
          if (chance(rng, density)) grid_put_cell(grid, x, y, true);
      grid_note_bulk_edit(grid);
      return "random " + std::to_string(density);
    }
    case 1: {
      const int32_t room = pick(rng, 4, 12);
      for (int32_t y = 1; y < h - 1; ++y)
        for (int32_t x = 1; x < w - 1; ++x)
          if ((x % room == 0 || y % room == 0) && !chance(rng, 0.15)) grid_put_cell(grid, x, y, true);
      grid_note_bulk_edit(grid);
      return "rooms of " + std::to_string(room);
    }
    default: {
      for (int32_t i = 0; i < (w + h) / 6; ++i) {
        const bool along_row = rng() % 2;
        const int32_t line = along_row ? pick(rng, 1, h - 2) : pick(rng, 1, w - 2);
        const int32_t end = along_row ? w - 1 : h - 1;
        const int32_t from = pick(rng, 1, end - 1), to = std::min(end, from + pick(rng, 1, 150));
        for (int32_t p = from; p < to; ++p)
          if (!chance(rng, 0.03)) grid_put_cell(grid, along_row ? p : line, along_row ? line : p, true);
      }
      grid_note_bulk_edit(grid);
      return "runs";
    }
  }
}

// A few walls added or deleted near each other (patched into the maps), or
// now and then a hundred all over the record (a rebuild).
inline void edit_walls(Grid& grid, std::mt19937& rng) {
  using testsupport::pick;
  const int32_t w = grid.width, h = grid.height;
  const int32_t edits = rng() % 6 == 0 ? 100 : 1 + static_cast<int32_t>(rng() % 4);
  int32_t x = pick(rng, 1, w - 2), y = pick(rng, 1, h - 2);
  for (int32_t i = 0; i < edits; ++i) {
    if (edits > 4) {
      x = pick(rng, 1, w - 2);
      y = pick(rng, 1, h - 2);
    } else {
      x = std::clamp(x + pick(rng, -1, 1), 1, w - 2);
      y = std::clamp(y + pick(rng, -1, 1), 1, h - 2);
    }
    if (rng() % 2)
      grid_add_wall(grid, x, y);
    else
      grid_delete_wall(grid, x, y);
  }
}

inline std::string path_text(const std::vector<PathPoint>& path) {
  std::string s;
  for (const PathPoint& p : path) s += testsupport::describe(p) + " ";
  return s.empty() ? "(empty)" : s;
}

inline bool same_path(const std::vector<PathPoint>& a, const std::vector<PathPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

}  // namespace jpstest
