// What a grid keeps of its walks' event maps (see diagonal_events.h).
#pragma once

#include <cstdint>

#include "pathfinding/engine/derived_sync.h"

struct DiagonalEventsState {
  uint64_t* block = nullptr;  // the four maps, from the bitmap pool
  int32_t size = 0;           // AreaSize the block was made for; 0 = none
  int32_t words = 0;
  bool worth_leaping = false;
  DerivedSync sync;
};
