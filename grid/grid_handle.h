// What the grid API's handles hold.
//
// A corvath_grid is the engine's Grid with a walled ring around the
// caller's cells: caller cell (x, y) is engine cell (x + 1, y + 1), and the
// engine's square area is the smallest multiple of 8 that holds both sides
// plus the ring. Engine cells beyond the caller's width or height are walls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/path_list.h"
#include "grid/corvath_grid.h"
#include "pathfinding/engine/grid.h"

struct corvath_grid {
  Grid grid;
  int32_t width = 0;
  int32_t height = 0;
};

// A growable array of T from the library's list pool.
template <class T>
struct PoolArray {
  T* items = nullptr;
  size_t count = 0;
  size_t capacity = 0;
};

struct corvath_search {
  PathList list;  // the engine's output, reused from query to query
  PathContext astar{};
  int32_t astar_area_size = 0;  // the area the A* context's table was made for
  PoolArray<corvath_point> points;
  PoolArray<corvath_point> cells;
  PoolArray<corvath_trace_event> trace;
  PoolArray<uint64_t> visited;  // the fill's work memory: one bit per engine cell
  PoolArray<corvath_point> seeds;
  double length = 0;
  uint64_t expanded = 0;
};

inline int32_t padded_side(int32_t width, int32_t height) {
  const int32_t side = (width > height ? width : height) + 2;
  return (side + 7) & ~7;
}

inline bool inside_user(const corvath_grid* g, int32_t x, int32_t y) {
  return static_cast<uint32_t>(x) < static_cast<uint32_t>(g->width) &&
         static_cast<uint32_t>(y) < static_cast<uint32_t>(g->height);
}

// Makes room for `count` items; false (the array unchanged) without memory.
template <class T>
bool pool_array_reserve(PoolArray<T>& a, size_t count) {
  if (count <= a.capacity) return true;
  size_t capacity = a.capacity ? a.capacity : 16;
  while (capacity < count) capacity *= 2;
  void* grown = pool_resize(list_pool(), a.items, capacity * sizeof(T));
  if (!grown) return false;
  a.items = static_cast<T*>(grown);
  a.capacity = capacity;
  return true;
}

template <class T>
bool pool_array_push(PoolArray<T>& a, const T& item) {
  if (a.count == a.capacity && !pool_array_reserve(a, a.count + 1)) return false;
  a.items[a.count++] = item;
  return true;
}

template <class T>
void pool_array_free(PoolArray<T>& a) {
  pool_free(list_pool(), a.items);
  a = PoolArray<T>{};
}
