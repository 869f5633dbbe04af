// The record of a grid's cost layer, kept inside the grid record; the
// calls that read and edit it are in cell_costs.h.
#pragma once

#include <cstdint>

struct CellCosts {
  // One float per cell of the area, row-major (y * width + x), each finite
  // and at least 1; null: no layer, every cell costs 1.
  float* values = nullptr;
  // The cells whose costs may be set and that the counts below cover:
  // x in 1 .. counted_width, y in 1 .. counted_height (the grid API's
  // caller cells); the others stay 1 and are walls for good.
  int32_t counted_width = 0;
  int32_t counted_height = 0;
  // At most every counted cell's cost: exact after a bulk edit, lowered at once by
  // a single edit and raised again only by the next bulk edit, so that an
  // estimate built on it stays admissible without a rescan per edit.
  float least = 1;
  // Counted cells whose cost is not 1 (walls included): 0 means the grid answers
  // exactly as one without a layer.
  int64_t not_one = 0;
  // Calls that changed at least one cell's cost; the grid's edit counter
  // adds them to its wall version.
  uint64_t edits = 0;
  // Every decrease of a cell's cost ever made (a dropped layer's included),
  // summed: a path visits a cell once, and the cell's share of a step's
  // cost is at most sqrt 2 times its cost, so least costs known before a
  // run of edits are still lower bounds once sqrt 2 times what this grew
  // by meanwhile is taken off them (raised costs only lengthen paths).
  double lowered_total = 0;
};
