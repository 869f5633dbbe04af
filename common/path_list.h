/* PathList: the caller's ordered list of path points, filled by the
 * searches (start first, goal last).
 *
 * A plain C struct with functions defined here, so that C and C++ callers
 * use it alike and no library has to export it. The list keeps a current
 * position; "no current point" means the position before the first point.
 *
 *   PathList list;
 *   PathList_Init(&list);
 *   if (JPS_Fast(1, 1, 30, 20, &list)) {
 *     PathPoint p;
 *     PathList_Reset(&list);
 *     while (PathList_Next(&list, &p)) printf("%d %d\n", p.X, p.Y);
 *   }
 *   PathList_Free(&list);
 *
 * Storage is one array with a gap just before the current point, so
 * inserting before the current point (and so at the front, which is where a
 * search inserts) is amortised O(1). 8 bytes per point plus the gap. The
 * memory comes from malloc and belongs to the list's owner. */
#ifndef CORVATH_COMMON_PATH_LIST_H
#define CORVATH_COMMON_PATH_LIST_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PathPoint {
  int32_t X;
  int32_t Y;
} PathPoint;

typedef struct PathList {
  PathPoint* points; /* `capacity` slots: [0, before) then [after, capacity) */
  int32_t capacity;
  int32_t before; /* points ahead of the gap, i.e. before the current one */
  int32_t after;  /* first slot after the gap; the current point if any */
  int32_t has_current;
} PathList;

/* Sets up an empty list; no memory is taken until the first insertion. */
static inline void PathList_Init(PathList* list) {
  list->points = NULL;
  list->capacity = 0;
  list->before = 0;
  list->after = 0;
  list->has_current = 0;
}

/* Releases the list's memory and leaves it empty and usable. */
static inline void PathList_Free(PathList* list) {
  free(list->points);
  PathList_Init(list);
}

/* Empties the list (keeping its memory); no current point. */
static inline void PathList_Clear(PathList* list) {
  list->before = 0;
  list->after = list->capacity;
  list->has_current = 0;
}

/* Number of points in the list. */
static inline int32_t PathList_Size(const PathList* list) {
  return list->before + (list->capacity - list->after);
}

/* No current point: the next PathList_Next gives the first point. */
static inline void PathList_Reset(PathList* list) {
  if (list->before > 0) {
    memmove(list->points + (list->after - list->before), list->points,
            (size_t)list->before * sizeof(PathPoint));
    list->after -= list->before;
    list->before = 0;
  }
  list->has_current = 0;
}

/* Grows the gap; 0 when no memory can be had (the list is unchanged). */
static inline int PathList_Grow_(PathList* list) {
  int32_t tail = list->capacity - list->after;
  int32_t capacity = list->capacity < 16 ? 32 : list->capacity;
  PathPoint* points;
  if (capacity > INT32_MAX / 2) return 0;
  capacity *= 2;
  points = (PathPoint*)malloc((size_t)capacity * sizeof(PathPoint));
  if (!points) return 0;
  if (list->before > 0) memcpy(points, list->points, (size_t)list->before * sizeof(PathPoint));
  if (tail > 0)
    memcpy(points + (capacity - tail), list->points + list->after, (size_t)tail * sizeof(PathPoint));
  free(list->points);
  list->points = points;
  list->after = capacity - tail;
  list->capacity = capacity;
  return 1;
}

/* Inserts (x, y) before the current point, or at the front when there is
 * none; the new point becomes the current one. 1 on success, 0 when no
 * memory can be had (the list is then unchanged but for its position). */
static inline int PathList_Insert(PathList* list, int32_t x, int32_t y) {
  if (!list->has_current) PathList_Reset(list);
  if (list->before == list->after && !PathList_Grow_(list)) return 0;
  list->after -= 1;
  list->points[list->after].X = x;
  list->points[list->after].Y = y;
  list->has_current = 1;
  return 1;
}

/* Steps to the next point (the first one when there is no current point)
 * and copies it to *out. Returns 0 when there is none; there is then no
 * current point. */
static inline int PathList_Next(PathList* list, PathPoint* out) {
  if (!list->has_current) {
    PathList_Reset(list);
  } else {
    list->points[list->before] = list->points[list->after];
    list->before += 1;
    list->after += 1;
  }
  if (list->after >= list->capacity) {
    list->has_current = 0;
    return 0;
  }
  list->has_current = 1;
  if (out) *out = list->points[list->after];
  return 1;
}

/* Copies point `index` (0 = first) to *out without moving the current
 * position; 0 when the index is out of range. */
static inline int PathList_Get(const PathList* list, int32_t index, PathPoint* out) {
  if (index < 0 || index >= PathList_Size(list)) return 0;
  *out = index < list->before ? list->points[index] : list->points[list->after + (index - list->before)];
  return 1;
}

#ifdef __cplusplus
}
#endif

#endif
