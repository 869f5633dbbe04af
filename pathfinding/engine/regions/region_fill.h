// Scan-line flood fill of a grid's 4-connected free region around a cell.
#pragma once

#include <cstdint>

struct Grid;

// 1 when the fill from (x, y) scans (tx, ty) from the row below it, i.e.
// when ty >= 1 and (tx, ty + 1) lies in the region; 0 otherwise, for a
// start outside the area, and when memory ran out. Answered from the
// region labels when they are current.
int32_t scan_line_fill(const Grid& grid, int32_t x, int32_t y, int32_t tx, int32_t ty);
