// What a grid keeps of the shortest-path walks' event maps (see
// shortest_events.h): one set of maps per move rule, each with its own lock,
// so that queries under one rule never build the other's.
#pragma once

#include <cstdint>

#include "pathfinding/engine/grid/derived_sync.h"

struct ShortestRuleEventsState {
  uint64_t* block = nullptr;  // the four maps, from the bitmap pool
  int32_t width = 0;          // sides of the area the block was made for; 0 = none
  int32_t height = 0;         // lines per map
  int32_t words = 0;          // per line: (width + 63) / 64
  bool worth_leaping = false;
  DerivedSync sync;
};

struct ShortestEventsState {
  ShortestRuleEventsState rules[2];  // by MoveRule
};
