// The eight branches of a jump point expansion. A record keeps the code of
// the branch that created it (its Direction) and skips the branch going
// straight back when it is expanded. X grows to the east, Y to the south.
#pragma once

#include <cstdint>

enum class Branch : int32_t {
  Start = 0,  // the start record: nothing is skipped
  East = 1,   // row scan toward higher x
  West = 2,
  South = 3,  // column scan toward higher y
  North = 4,
  SouthEast = 5,  // diagonal walk (+1, +1)
  NorthEast = 6,  // (+1, -1)
  SouthWest = 7,  // (-1, +1)
  NorthWest = 8,  // (-1, -1)
};

constexpr Branch opposite(Branch b) {
  switch (b) {
    case Branch::East: return Branch::West;
    case Branch::West: return Branch::East;
    case Branch::South: return Branch::North;
    case Branch::North: return Branch::South;
    case Branch::SouthEast: return Branch::NorthWest;
    case Branch::NorthWest: return Branch::SouthEast;
    case Branch::NorthEast: return Branch::SouthWest;
    case Branch::SouthWest: return Branch::NorthEast;
    case Branch::Start: break;
  }
  return Branch::Start;
}

// The diagonal walk going (sx, sy).
constexpr Branch diagonal(int sx, int sy) {
  return sx > 0 ? (sy > 0 ? Branch::SouthEast : Branch::NorthEast)
                : (sy > 0 ? Branch::SouthWest : Branch::NorthWest);
}
