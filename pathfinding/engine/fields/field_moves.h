// The moves of the field searches (distance fields, flow fields, the
// nearest of many goals): the eight directions, which of them a move rule
// allows from a cell given its 3 x 3 neighbourhood of walls, and the cost
// of a step.
//
// Directions, clockwise from east with y growing downwards: 0 east,
// 1 south-east, 2 south, 3 south-west, 4 west, 5 north-west, 6 north,
// 7 north-east; kNoDirection for none. The grid API's flow bytes use the
// same numbers.
//
// Every rule here is symmetric (a step from a to b is legal exactly when
// the step back is), so a field grown from the sources finds the paths
// that walk to them; a step is priced in the direction it is walked.
#pragma once

#include <array>
#include <cstdint>

#include "pathfinding/engine/shortest/shortest_path.h"

inline constexpr uint8_t kNoDirection = 8;
inline constexpr int32_t kDirectionDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
inline constexpr int32_t kDirectionDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

inline constexpr bool is_diagonal(uint32_t direction) { return (direction & 1) != 0; }
inline constexpr uint8_t opposite(uint32_t direction) { return static_cast<uint8_t>((direction + 4) & 7); }

inline constexpr double kFieldSqrt2 = 1.41421356237309504880;

// The cost of one step on a grid without costs: 1 straight, sqrt 2
// diagonal. On a grid with a cost layer the searches of this folder price
// steps with cost_of_step (costs/cost_search.h) instead, every step then
// costing at least the grid's least cell cost times its length.
inline double field_step_cost(bool diagonal) { return diagonal ? kFieldSqrt2 : 1.0; }

// The 3 x 3 walls around a cell as 9 bits, three per row from the row
// above down, each row as the wall map holds it (its west cell highest):
// bit 3 * (dy + 1) + (1 - dx) is the wall at (x + dx, y + dy).
inline constexpr uint32_t neighbour_bit(int32_t dx, int32_t dy) {
  return uint32_t{1} << (3 * (dy + 1) + (1 - dx));
}

// The directions a rule allows from a cell with these walls around it, as
// 8 bits (bit d for direction d).
inline constexpr uint8_t legal_directions(MoveRule rule, uint32_t walls) {
  uint8_t legal = 0;
  for (uint32_t d = 0; d < 8; ++d) {
    const int32_t dx = kDirectionDx[d], dy = kDirectionDy[d];
    if (walls & neighbour_bit(dx, dy)) continue;
    if (is_diagonal(d)) {
      if (rule == MoveRule::kFourWay) continue;
      const bool side_x = (walls & neighbour_bit(dx, 0)) != 0;
      const bool side_y = (walls & neighbour_bit(0, dy)) != 0;
      if (rule == MoveRule::kToolkit && side_x && side_y) continue;
      if (rule == MoveRule::kNoCornerCut && (side_x || side_y)) continue;
    }
    legal = static_cast<uint8_t>(legal | (1u << d));
  }
  return legal;
}

using LegalTable = std::array<uint8_t, 512>;

inline constexpr LegalTable make_legal_table(MoveRule rule) {
  LegalTable t{};
  for (uint32_t walls = 0; walls < 512; ++walls) t[walls] = legal_directions(rule, walls);
  return t;
}

// Indexed by the MoveRule's value.
inline constexpr LegalTable kLegalTables[4] = {
    make_legal_table(MoveRule::kToolkit), make_legal_table(MoveRule::kNoCornerCut),
    make_legal_table(MoveRule::kFourWay), make_legal_table(MoveRule::kFreeDiagonal)};

// The admissible estimate of the cost between two cells that lie dx and dy
// apart at unit costs (times the least cell cost on a grid with costs).
inline double field_estimate(MoveRule rule, int32_t dx, int32_t dy) {
  dx = dx < 0 ? -dx : dx;
  dy = dy < 0 ? -dy : dy;
  if (rule == MoveRule::kFourWay) return dx + dy;
  const int32_t diagonal = dx < dy ? dx : dy;
  return (dx + dy - 2 * diagonal) + diagonal * kFieldSqrt2;
}
