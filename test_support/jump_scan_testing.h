// The library's straight scans over the current area, called as the search
// calls them but with a line index instead of the line's address, for the
// scan tests, the scan fuzzer and the micro-benchmark. `bitmap` is
// wall_rows (lines are rows: width cells of row_stride bytes) or
// wall_columns (lines are columns: height cells of column_stride bytes);
// `pos` and `line` must lie in the area; goal coordinates are in the
// line's frame.
#pragma once

#include <cstdint>

#include "pathfinding/process_grid.h"
#include "pathfinding/engine/jump/jump_scan.h"

namespace {

template <int kStep>
int32_t scan_grid_line(const Grid& grid, int32_t pos, int32_t line, const uint8_t* bitmap, int32_t goal_pos,
                       int32_t goal_line) {
  const bool columns = bitmap == grid.wall_columns;
  const int32_t stride = columns ? grid.column_stride : grid.row_stride;
  const int32_t length = columns ? grid.height : grid.width;
  return jump_scan::scan<kStep>(bitmap + static_cast<int64_t>(line) * stride, static_cast<uint32_t>(pos),
                                line, stride, length, goal_pos, goal_line);
}

inline int32_t JPS_ScanLower(int32_t pos, int32_t line, const uint8_t* bitmap, int32_t goalPos,
                             int32_t goalLine) {
  return scan_grid_line<-1>(g_grid, pos, line, bitmap, goalPos, goalLine);
}

inline int32_t JPS_ScanHigher(int32_t pos, int32_t line, const uint8_t* bitmap, int32_t goalPos,
                              int32_t goalLine) {
  return scan_grid_line<+1>(g_grid, pos, line, bitmap, goalPos, goalLine);
}

}  // namespace
