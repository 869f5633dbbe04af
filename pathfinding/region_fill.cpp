// The fill export on the process-wide grid.
#include "pathfinding/engine/regions/region_fill.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/process_grid.h"

extern "C" int32_t HPA_ScanLineFill(int32_t x, int32_t y, int32_t tx, int32_t ty) {
  return scan_line_fill(g_grid, x, y, tx, ty);
}
