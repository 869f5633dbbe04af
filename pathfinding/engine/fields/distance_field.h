// Distance fields: the least cost from every cell of an area to the
// nearest of a set of source cells, under a move rule, optionally only up
// to a cost budget; with it, for each cell reached, the direction of its
// next step toward that source (the flow field). Internal to the library;
// the grid API wraps it.
//
// Without costs the search is Dijkstra's with no heap and no buckets: a
// step costs 1 or sqrt 2, so two first-in first-out queues, one per kind
// of step, each stay in order of cost, and the next cell is the cheaper of
// their heads (distance_field.cpp says why). On a grid with costs it is
// Dijkstra's on a binary heap. A cell is settled when it is taken; on the
// heap its cost's sign bit marks it settled while the field grows (a
// settled cost then compares below every new one, so a relaxation needs no
// other test), which the queues need not: no step undercuts a settled cost.
//
// Memory, from the library's list pool, per cell of the width x height
// area: 8 bytes of cost and 1 byte of direction, laid out once for the area
// (the first field on an area of a new size fills it, O(cells)); then
// 4 bytes per cell settled (the list that the caller reads and that resets
// them at the next field) and 4 per pending entry (a cell is pending at
// most once on each queue).
// After that, a field costs time in proportion to the cells it reaches:
// with a budget, the cells within it and their neighbours. One memory per
// thread; many memories may read one area at once while its walls do not
// change. A request the pool refuses ends the field with false and leaves
// the memory empty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pathfinding/engine/costs/cost_search.h"
#include "pathfinding/engine/fields/field_moves.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/grid/pool_array.h"

struct FieldCell {
  int32_t x;
  int32_t y;
};

struct FieldEntry {
  double cost;
  uint32_t cell;
};

struct FieldMemory {
  PoolArray<double> cost;        // per cell of the area: +infinity where no field reached
  PoolArray<uint8_t> toward;     // per cell reached: the next step's direction, kNoDirection at a source
  PoolArray<uint32_t> touched;   // cells the nearest-goal search gave a cost
  PoolArray<uint32_t> reached;   // settled cells, in order of cost
  PoolArray<uint32_t> straight;  // without costs: cells pushed by a straight step (and the sources)
  PoolArray<uint32_t> diagonal;  // and by a diagonal one
  PoolArray<FieldEntry> heap;    // the open list on a grid with costs
  int64_t cells = 0;             // the area the per-cell arrays are laid out for, 0 none
  int32_t width = 0;
  bool ready = false;  // holds a finished field
};

// Lays the per-cell arrays out for the grid's area and resets what the
// previous search touched: every cost +infinity, no list. False without
// memory (the memory is left empty).
bool field_memory_reset(FieldMemory& memory, const Grid& grid);

// Grows the field from the free cells among `sources` (engine cells inside
// the area; walls are skipped) under `rule`, settling every cell whose cost
// is at most `budget` (+infinity: the whole region of each source). On a
// grid with costs each step is priced by `cost_rule` as it is walked,
// toward the source, and the open list is a binary heap (Dijkstra's, 16
// bytes an entry) instead of the two queues. False without memory.
bool field_grow(const Grid& grid, FieldMemory& memory, const FieldCell* sources, size_t count, MoveRule rule,
                CostRule cost_rule, double budget);

// The settled cost of a cell (+infinity beyond the field), once grown.
inline double field_cost(const FieldMemory& memory, int64_t cell) { return memory.cost.items[cell]; }

// The cell's next step toward its source, kNoDirection at a source and
// beyond the field.
inline uint8_t field_toward(const FieldMemory& memory, int64_t cell) {
  return memory.cost.items[cell] == __builtin_inf() ? kNoDirection : memory.toward.items[cell];
}

void field_memory_free(FieldMemory& memory);

// The 3 x 3 walls around an engine cell off the border (field_moves.h's
// layout). A grid's rows are width / 8 bytes, so the row map's bits run on
// from row to row and cell y * width + x is bit y * width + x.
inline uint32_t field_walls_around(const Grid& grid, int64_t cell) {
  const uint8_t* rows = grid.wall_rows;
  const int64_t width = grid.width;
  const auto three = [rows](int64_t first) {
    const int64_t byte = first >> 3;
    const uint32_t word = (uint32_t{rows[byte]} << 8) | rows[byte + 1];
    return (word >> (13 - (first & 7))) & 7;
  };
  return three(cell - width - 1) | (three(cell - 1) << 3) | (three(cell + width - 1) << 6);
}
