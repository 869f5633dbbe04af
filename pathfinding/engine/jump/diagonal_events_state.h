// What a grid keeps of its walks' event maps (see diagonal_events.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "pathfinding/engine/grid/derived_sync.h"

struct DiagonalEventsState {
  uint64_t* block = nullptr;   // the four maps, then the tiles' stamps, from the bitmap pool
  uint32_t* stamps = nullptr;  // per tile of 64 x 64 cells, row by row: the epoch it was built in
  int32_t width = 0;           // the sides the block was made for; 0 = none
  int32_t height = 0;          // lines per map
  int32_t words = 0;           // per line: ceil(width / 64)
  int32_t tiles_per_row = 0;   // ceil(width / 64)
  int32_t tile_rows = 0;       // ceil(height / 64)
  // Tiles whose stamp is this are built; a new epoch voids them all at once.
  uint32_t epoch = 0;
  std::atomic<uint32_t> tiles_built{0};  // in this epoch
  // Of the tiles built in this epoch, for judging whether leaps pay.
  std::atomic<uint64_t> cells_seen{0};
  std::atomic<uint64_t> walls_seen{0};
  std::atomic<uint64_t> events_seen{0};
  uint32_t next_tile = 0;  // where the tiles built between searches go on; under the lock
  std::mutex tile_lock;    // held while a tile is built
  DerivedSync sync;
};
