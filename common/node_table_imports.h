/* The node table (library dostrel): a map from a cell (x, y) to its
 * PathNode, used by both searches of the pathfinding library.
 *
 *  - One record per cell; Hash_Add is only called for a cell without one.
 *  - A record keeps its address until Hash_Free: callers read and write its
 *    fields in place and link records through Parent.
 *  - A table takes a record for every cell of an area of the side given to
 *    Hash_New (up to side * side records).
 *  - Lookups are O(1); creating and freeing a table costs nothing in
 *    proportion to the area.
 *  - Tables are independent: different threads may use different tables at
 *    the same time. */
#ifndef CORVATH_COMMON_NODE_TABLE_IMPORTS_H
#define CORVATH_COMMON_NODE_TABLE_IMPORTS_H

#include <stdint.h>

#include "common/path_node.h"

#if defined(dostrel_EXPORTS)
#define DOSTREL_API __attribute__((visibility("default")))
#else
#define DOSTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NodeTableData* NodeTable;

/* A new, empty table for an area of side `area_size` (1 to 65536). The first
 * two arguments are the callers' sizing hints; they may be anything and are
 * not used. Returns 0 when `area_size` is out of range or no memory can be
 * had. Free it with Hash_Free. */
DOSTREL_API NodeTable Hash_New(int32_t hint, int32_t hint2, int32_t area_size);

/* Stores a new record holding the eight values under (x, y) and returns its
 * address, owned by the table. Returns 0 when the table is 0, the cell lies
 * outside the table's area, the cell already has a record, or no memory can
 * be had. */
DOSTREL_API PathNode* Hash_Add(NodeTable table, int32_t x, int32_t y, int32_t F, int32_t G, int32_t X,
                               int32_t Y, int32_t State, int32_t Direction, PathNode* Parent,
                               int32_t Reserved);

/* The record stored under (x, y), or 0 when there is none (or the table is 0). */
DOSTREL_API PathNode* Hash_Search(NodeTable table, int32_t x, int32_t y);

/* Releases the table and every record in it; every record address from it
 * is dead afterwards. The memory is kept by dostrel for the next Hash_New of
 * the same area size. 0 is ignored. Always 0. */
DOSTREL_API int32_t Hash_Free(NodeTable table);

#ifdef __cplusplus
}
#endif

#endif
