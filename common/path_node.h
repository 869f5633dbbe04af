/* Search record shared by the pathfinding library, its node table and its
 * heap. The heap orders records by their first field (F), so F must stay
 * first. One record per cell a search has reached; records never move while
 * their table lives. 40 bytes on a 64-bit platform. */
#ifndef CORVATH_COMMON_PATH_NODE_H
#define CORVATH_COMMON_PATH_NODE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PathNode {
  int32_t F;               /* G + estimate of the rest; the heap's key */
  int32_t G;               /* cost from the start along Parent */
  int32_t X;               /* column of the cell */
  int32_t Y;               /* row of the cell */
  int32_t State;           /* 1 open, 2 closed (A*'s start: 0 until expanded) */
  int32_t Direction;       /* jump point search: branch that created it, 0..8 */
  struct PathNode* Parent; /* predecessor; null for the start */
  int32_t Reserved;        /* always 0 */
} PathNode;

#ifdef __cplusplus
}
#endif

#endif
