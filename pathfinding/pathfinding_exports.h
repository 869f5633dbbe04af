/* corvath: grid pathfinding over one square area of free and wall cells.
 *
 * The area (side AreaSize, a positive multiple of 8, at most 16384) is kept
 * as two bit-packed wall maps, row by row and column by column: one bit per
 * cell each, 2 * AreaSize^2 / 8 bytes in all. Cells are (X, Y), X the column
 * growing to the right, Y the row growing downwards, (0, 0) top-left. After
 * CreateArea the whole border is wall.
 *
 * Two searches find 8-connected paths; a diagonal step may pass one wall
 * corner but never squeezes between two walls that touch diagonally:
 *  - A_pathfind: A* cell by cell, in a reusable context; the path lists
 *    every cell. Costs 10 straight, 14 diagonal; the estimate is 10 x the
 *    Manhattan distance, so paths are good but not always the cheapest.
 *  - JPS_Fast: jump point search whose straight jumps scan the wall maps a
 *    word at a time; the path lists waypoints joined by straight or
 *    45-degree segments.
 * HPA_ScanLineFill flood-fills a region one row run at a time.
 *
 * Cells outside the area count as walls: edits there do nothing, and before
 * the first successful CreateArea every cell reads as a wall. The library
 * keeps one area per process and is meant for one thread at a time, except
 * that searches (JPS_Fast, and A_pathfind with one context per thread, the
 * contexts made before the threads start) may run on several threads at
 * once while no wall changes. */
#ifndef CORVATH_PATHFINDING_EXPORTS_H
#define CORVATH_PATHFINDING_EXPORTS_H

#include <stdint.h>

#include "common/path_list.h"

#if defined(corvath_EXPORTS)
#define CORVATH_API __attribute__((visibility("default")))
#else
#define CORVATH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A reusable A* search context, owned by the library. */
typedef struct PathContext PathContext;

/* Builds a fresh area of size x size cells with a walled border and drops
 * every PathContext made before. `size` must be a positive multiple of 8 up
 * to 16384; otherwise, or when memory runs out, the message "error: can't
 * allocate memory to CreateArea" is shown and no area is usable until the
 * next successful call. Always 0. */
CORVATH_API int32_t CreateArea(int32_t size);

/* Makes cell (x, y) a wall; a cell outside the area is ignored. */
CORVATH_API void AddWall(int32_t x, int32_t y);

/* Makes cell (x, y) free. A cell outside the area or on its border is
 * ignored: the border stays walled, since the searches rely on it. */
CORVATH_API void DeleteWall(int32_t x, int32_t y);

/* 1 when cell (x, y) is a wall or lies outside the area, else 0. */
CORVATH_API int32_t IsWall(int32_t x, int32_t y);

/* 1 when the bit of cell (x, y) is set in a caller's bitmap laid out like
 * the area's row-major wall map (AreaSize / 8 bytes per row, most
 * significant bit first), else 0; 0 for a null bitmap or a cell outside the
 * area. The bitmap is only read. */
CORVATH_API int32_t IsWall_S(int32_t x, int32_t y, const void* bitmap);

/* Placeholders: ignore their arguments and return 0. */
CORVATH_API int32_t NewAgent(int32_t a, int32_t b, int32_t c, int32_t d);
CORVATH_API int32_t JPS(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);

/* A new A* context, valid until the next CreateArea; 0 when there is no
 * area or no memory. The library owns it; there is nothing to free.
 * CreateArea frees the context's search memory but keeps its small record
 * (a few words) until the library is unloaded, so that a context kept by
 * mistake across CreateArea only finds nothing. */
CORVATH_API PathContext* A_NewPath(void);

/* A* from (startX, startY) to (goalX, goalY) with `context`. Clears `path`
 * and, when a path exists, fills it with every cell from the start to the
 * goal. Returns 1 for a path, 0 for none (or when memory ran out); the
 * context is ready for the next search either way. A null context or list,
 * a context made before the latest CreateArea, no area, or a start outside
 * the area gives 0 (with `path` emptied when given). An address that
 * A_NewPath never returned is the caller's fault, as for any C API: it is
 * not checked. */
CORVATH_API int32_t A_pathfind(PathContext* context, int32_t startX, int32_t startY, int32_t goalX,
                               int32_t goalY, PathList* path);

/* Jump point search from (startX, startY) to (goalX, goalY). Clears `path`
 * and, when a path exists, fills it with waypoints from the start to the
 * goal. The start must be an interior cell (1 to AreaSize - 2 on both axes);
 * any other start, a goal outside the area, a null list or no area gives 0.
 * A goal that is a wall can be reached when a straight jump ends on it.
 * Returns 1 for a path, 0 for none (or when memory ran out). */
CORVATH_API int32_t JPS_Fast(int32_t startX, int32_t startY, int32_t goalX, int32_t goalY, PathList* path);

/* Scan-line flood fill of the 4-connected free region around (x, y).
 * Returns 1 when the fill scans (tx, ty) from the row below it, i.e. when
 * ty >= 1 and (tx, ty + 1) lies in the region; 0 otherwise, and for a start
 * outside the area. */
CORVATH_API int32_t HPA_ScanLineFill(int32_t x, int32_t y, int32_t tx, int32_t ty);

#ifdef __cplusplus
}
#endif

#endif
