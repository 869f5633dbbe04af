// The jump point search itself: best-first search over jump points.
// Straight moves are single word-wise scans of the wall maps; diagonal walks
// launch a row and a column scan from every diagonal cell they stop at:
// every cell they pass without the event maps, only the events with them.
// While some tiles of the maps are not built, the walks build those they
// reach and leap one tile at a time. Each
// search owns a fresh node table and heap and frees both before it returns.
//
// Included by one translation unit per instruction set (see
// jump_search_dispatch.h), so everything here has internal linkage.
#pragma once

#include <cstdlib>

#include "common/node_table_imports.h"
#include "heap/heap_exports.h"
#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/jump/event_line.h"
#include "pathfinding/engine/jump/jump_branch.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "pathfinding/engine/jump/jump_scan.h"
#include "common/path_list.h"
#include "pathfinding/engine/astar/search_records.h"
#include "pathfinding/engine/grid/search_trace.h"

namespace {

// The tiles of event maps still being built (see DiagonalEvents), and the
// grid the walks build them for.
struct EventTiles {
  const uint32_t* stamps;
  uint32_t epoch;
  int32_t per_row;  // tiles in a row of tiles
  const Grid* grid;
};

// What one search works on. The area's fields are copied in so that the
// compiler keeps them in registers across the calls into the other
// libraries. A square (kSquare) reads the column map's stride and length
// from the row map's (column_stride_of, height_of): its walks' loops then
// keep one stride and one length in registers, as they did when every
// area was square, instead of two of each.
template <bool kSquare>
struct Search {
  NodeTable table;
  NodeHeap heap;
  const uint8_t* rows;
  const uint8_t* columns;
  int32_t row_stride;     // bytes per line of `rows`
  int32_t column_stride;  // bytes per line of `columns`
  int32_t width;          // cells per row: the row scans' length
  int32_t height;         // cells per column, and lines per event map
  int32_t goal_x;
  int32_t goal_y;
  const uint64_t* events;  // the walks' event maps; null: walk cell by cell
  int32_t event_words;     // words per line of an event map
  NodeHeap* heap_home;     // where the open list goes back, emptied; null: freed
  // While not every tile of the maps is built; null once they all are. One
  // pointer, so that the record stays small enough for the compiler to
  // keep its fields in registers in the cell-by-cell loop.
  const EventTiles* tiles;
};

// Bytes per line of `columns`, and cells per column.
template <bool kSquare>
inline int32_t column_stride_of(const Search<kSquare>& s) {
  return kSquare ? s.row_stride : s.column_stride;
}
template <bool kSquare>
inline int32_t height_of(const Search<kSquare>& s) {
  return kSquare ? s.width : s.height;
}

// The open list is done with: back to its owner, emptied, or freed.
template <bool kSquare>
inline void release_heap(Search<kSquare>& s) {
  if (!s.heap) return;
  if (s.heap_home) {
    NodeHeap cleared = Heap_Clear(s.heap);
    if (!cleared) Heap_Free(s.heap);  // no memory for the emptied block: the old one is still ours
    *s.heap_home = cleared;
  } else {
    Heap_Free(s.heap);
  }
  s.heap = nullptr;
}

// How the diagonal walks go: every cell, leaping over the event maps, or
// leaping tile by tile over maps that are still being built.
enum class Walk { CellByCell, Leaping, LeapingByTiles };

// The untraced search's tracer: nothing, and no code.
struct NoTrace {
  void expanded(int32_t, int32_t) const {}
  template <class S>
  void scanned(const S&, int32_t, int32_t, int32_t, int32_t, int32_t) const {}
  void walked(int32_t, int32_t, int32_t, int32_t) const {}
};

inline bool bit(const uint8_t* line_start, int32_t pos);

// The traced search's: every event to the sink.
struct TraceTo {
  const SearchTrace* sink;
  void expanded(int32_t x, int32_t y) const { sink->record(sink->context, TraceKind::Expand, x, y, x, y); }
  // A straight scan from (x, y) along (dx, dy) that answered `r`: it ran to
  // the cell it found, or up to the wall that blocked it.
  template <bool kSquare>
  void scanned(const Search<kSquare>& s, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t r) const {
    const int32_t length = dx != 0 ? s.width : height_of(s);
    if (jump_scan::start_is_wall(r, length)) return;
    int32_t ex = x, ey = y;
    if (jump_scan::found_cell(r, length)) {
      (dx != 0 ? ex : ey) = r;
    } else {
      while (!bit(s.rows + static_cast<int64_t>(ey + dy) * s.row_stride, ex + dx)) {
        ex += dx;
        ey += dy;
      }
    }
    sink->record(sink->context, TraceKind::Scan, x, y, ex, ey);
  }
  void walked(int32_t ax, int32_t ay, int32_t bx, int32_t by) const {
    if (ax != bx || ay != by) sink->record(sink->context, TraceKind::Scan, ax, ay, bx, by);
  }
};

template <bool kSquare>
inline int32_t estimate(const Search<kSquare>& s, int32_t x, int32_t y) {
  return estimate(x, y, s.goal_x, s.goal_y);
}

// A successor (x, y) of `from`, found by `branch`. The branch is kept only
// by the record this creates; a cheaper way found later changes the cost and
// the parent but never the branch. False when memory ran out.
template <bool kSquare>
[[gnu::always_inline]] inline bool relax(Search<kSquare>& s, PathNode* from, int32_t x, int32_t y,
                                         Branch branch) {
  const int32_t g = from->G + kStraightCost * (std::abs(x - from->X) + std::abs(y - from->Y));
  PathNode* node = Hash_Search(s.table, x, y);
  if (node) {
    if (node->G <= g) return true;
    node->G = g;
    node->F = g + estimate(s, x, y);
    node->Parent = from;
    if (node->State == kOpen) {
      Heap_Heapify(s.heap, node);
      return true;
    }
    node->State = kOpen;
  } else {
    node =
        Hash_Add(s.table, x, y, g + estimate(s, x, y), g, x, y, kOpen, static_cast<int32_t>(branch), from, 0);
    if (!node) return false;
  }
  NodeHeap grown = Heap_AddElement(s.heap, node);
  if (!grown) return false;
  s.heap = grown;
  return true;
}

inline bool bit(const uint8_t* line_start, int32_t pos) {
  return (line_start[pos >> 3] >> (7 - (pos & 7))) & 1;
}

// Scans from a cell, given the start of its row in wall_rows and of its
// column in wall_columns. A row scan answers s.width for a start on a
// wall, a column scan s.height.
template <int kStep, bool kSquare>
[[gnu::always_inline]] inline int32_t scan_row_at(const Search<kSquare>& s, const uint8_t* row, int32_t x,
                                                  int32_t y) {
  return jump_scan::scan<kStep>(row, x, y, s.row_stride, s.width, s.goal_x, s.goal_y);
}

template <int kStep, bool kSquare>
[[gnu::always_inline]] inline int32_t scan_column_at(const Search<kSquare>& s, const uint8_t* column,
                                                     int32_t x, int32_t y) {
  return jump_scan::scan<kStep>(column, y, x, column_stride_of(s), height_of(s), s.goal_y, s.goal_x);
}

// The words of the event map line that the walk (kSx, kSy) from (x, y)
// stays on; worked out once per walk.
template <int kSx, int kSy, bool kSquare>
inline const uint64_t* event_line(const Search<kSquare>& s, int32_t x, int32_t y) {
  constexpr int map = event_map_index(kSx, kSy);
  const int32_t lines = height_of(s);
  const int32_t line =
      kSquare ? event_line_narrow(kSx == kSy, x, y, lines) : event_line_any(kSx == kSy, x, y, lines);
  return s.events + (static_cast<int64_t>(map) * lines + line) * s.event_words;
}

// One diagonal walk from `from`: it goes on past its jump points until two
// walls touching at a corner, or a wall, end it. The corner test reads the
// cell beside the walk in the row from wall_rows and the one in the column
// from wall_columns (the maps hold the same walls), the lines the scans read
// next anyway. With kLeap the walk skips the quiet cells, where both scans
// would find nothing and the corner test would let it go on.
template <Walk kWalk, int kSx, int kSy, class Tracer, bool kSquare>
bool walk(Search<kSquare>& s, PathNode* from, Tracer tracer) {
  constexpr bool kLeap = kWalk == Walk::Leaping;
  constexpr Branch branch = diagonal(kSx, kSy);
  int32_t x = from->X, y = from->Y;
  const int64_t row_stride = s.row_stride, column_stride = column_stride_of(s);
  const uint8_t* row = s.rows + y * row_stride;
  const uint8_t* column = s.columns + x * column_stride;
  // With kLeap: the walk's line of the event map, and the goal's column
  // and row, events too, as the x at which the walk crosses them.
  const uint64_t* events = kLeap ? event_line<kSx, kSy>(s, x, y) : nullptr;
  const int32_t goal_column = s.goal_x, goal_row = x + (s.goal_y - y) * kSx * kSy;
  // The nearest of them after `at`, or one past the border.
  auto goal_stop_after = [&](int32_t at) {
    int32_t stop = kSx > 0 ? s.width : -1;
    if ((goal_column - at) * kSx > 0) stop = goal_column;
    if ((goal_row - at) * kSx > 0 && (goal_row - stop) * kSx < 0) stop = goal_row;
    return stop;
  };
  int32_t goal_stop = kLeap ? goal_stop_after(x) : 0;
  for (;;) {
    if (bit(row, x + kSx) && bit(column, y + kSy)) {
      tracer.walked(from->X, from->Y, x, y);
      return true;
    }
    int32_t steps = 1;
    if (kLeap) {
      int32_t next = next_event<kSx>(events, x);
      if ((next - goal_stop) * kSx >= 0) {
        next = goal_stop;
        goal_stop = goal_stop_after(next);
      }
      steps = (next - x) * kSx;
    }
    x += steps * kSx;
    y += steps * kSy;
    row += steps * kSy * row_stride;
    column += steps * kSx * column_stride;
    int32_t r = scan_row_at<kSx>(s, row, x, y);
    if (jump_scan::start_is_wall(r, s.width)) {
      tracer.walked(from->X, from->Y, x - kSx, y - kSy);
      return true;
    }
    tracer.scanned(s, x, y, kSx, 0, r);
    if (r != jump_scan::kBlocked && !relax(s, from, r, y, branch)) return false;
    // The cell is free, so this scan never finds its start a wall.
    r = scan_column_at<kSy>(s, column, x, y);
    tracer.scanned(s, x, y, 0, kSy, r);
    if (r != jump_scan::kBlocked && !relax(s, from, x, r, branch)) return false;
  }
}

// The last cell, as its x, that a walk (kSx, kSy) passing (x, y) crosses
// in the tile of (x, y), which it builds first if need be.
template <int kSx, int kSy, bool kSquare>
inline int32_t tile_reach(const Search<kSquare>& s, int32_t x, int32_t y) {
  const int32_t tx = x >> 6, ty = y >> 6;
  const EventTiles& t = *s.tiles;
  if (__atomic_load_n(t.stamps + static_cast<int64_t>(ty) * t.per_row + tx, __ATOMIC_ACQUIRE) != t.epoch)
    diagonal_events_build_tile(*t.grid, tx, ty);
  const int32_t to_x = kSx > 0 ? 63 - (x & 63) : x & 63;
  const int32_t to_y = kSy > 0 ? 63 - (y & 63) : y & 63;
  return x + (to_x < to_y ? to_x : to_y) * kSx;
}

// The x of the next event after x toward kSx up to `reach`, in the same
// tile and so in the same word; reach + kSx when there is none.
template <int kSx>
inline int32_t next_event_in_tile(const uint64_t* words, int32_t x, int32_t reach) {
  const int32_t p = x + kSx;
  const uint64_t word = __atomic_load_n(words + (p >> 6), __ATOMIC_RELAXED);
  if (kSx > 0) {
    const uint64_t bits = word & (~uint64_t{0} << (p & 63)) & (~uint64_t{0} >> (63 - (reach & 63)));
    return bits ? (p & ~63) + __builtin_ctzll(bits) : reach + 1;
  }
  const uint64_t bits = word & (~uint64_t{0} >> (63 - (p & 63))) & (~uint64_t{0} << (reach & 63));
  return bits ? (p & ~63) + 63 - __builtin_clzll(bits) : reach - 1;
}

// The leaping walk over maps still being built: it leaps within one tile
// at a time, building each tile it enters, and stops exactly where the
// walk over complete maps does.
template <int kSx, int kSy, class Tracer, bool kSquare>
bool walk_by_tiles(Search<kSquare>& s, PathNode* from, Tracer tracer) {
  constexpr Branch branch = diagonal(kSx, kSy);
  int32_t x = from->X, y = from->Y;
  const int64_t row_stride = s.row_stride, column_stride = column_stride_of(s);
  const uint8_t* row = s.rows + y * row_stride;
  const uint8_t* column = s.columns + x * column_stride;
  const uint64_t* events = event_line<kSx, kSy>(s, x, y);
  const int32_t goal_column = s.goal_x, goal_row = x + (s.goal_y - y) * kSx * kSy;
  auto goal_stop_after = [&](int32_t at) {
    int32_t stop = kSx > 0 ? s.width : -1;
    if ((goal_column - at) * kSx > 0) stop = goal_column;
    if ((goal_row - at) * kSx > 0 && (goal_row - stop) * kSx < 0) stop = goal_row;
    return stop;
  };
  int32_t goal_stop = goal_stop_after(x);
  int32_t reach = x;  // the cells after x up to here lie in built tiles
  for (;;) {
    if (bit(row, x + kSx) && bit(column, y + kSy)) {
      tracer.walked(from->X, from->Y, x, y);
      return true;
    }
    int32_t next;
    for (;;) {
      if (x == reach) reach = tile_reach<kSx, kSy>(s, x + kSx, y + kSy);
      next = next_event_in_tile<kSx>(events, x, reach);
      if (next != reach + kSx || (goal_stop - reach) * kSx <= 0) break;
      // Quiet up to the tile's edge: on into the next tile.
      const int32_t steps = (reach - x) * kSx;
      x = reach;
      y += steps * kSy;
      row += steps * kSy * row_stride;
      column += steps * kSx * column_stride;
    }
    if ((next - goal_stop) * kSx >= 0) {
      next = goal_stop;
      goal_stop = goal_stop_after(next);
    }
    const int32_t steps = (next - x) * kSx;
    x = next;
    y += steps * kSy;
    row += steps * kSy * row_stride;
    column += steps * kSx * column_stride;
    int32_t r = scan_row_at<kSx>(s, row, x, y);
    if (jump_scan::start_is_wall(r, s.width)) {
      tracer.walked(from->X, from->Y, x - kSx, y - kSy);
      return true;
    }
    tracer.scanned(s, x, y, kSx, 0, r);
    if (r != jump_scan::kBlocked && !relax(s, from, r, y, branch)) return false;
    r = scan_column_at<kSy>(s, column, x, y);
    tracer.scanned(s, x, y, 0, kSy, r);
    if (r != jump_scan::kBlocked && !relax(s, from, x, r, branch)) return false;
  }
}

template <Walk kWalk, int kSx, int kSy, class Tracer, bool kSquare>
inline bool walk_as(Search<kSquare>& s, PathNode* from, Tracer tracer) {
  if constexpr (kWalk == Walk::LeapingByTiles)
    return walk_by_tiles<kSx, kSy>(s, from, tracer);
  else
    return walk<kWalk, kSx, kSy>(s, from, tracer);
}

// The eight branches of one expansion; the one going straight back the way
// the record was first reached is skipped: branch b is skipped when the
// record came by opposite(b).
template <Walk kWalk, class Tracer, bool kSquare>
bool expand(Search<kSquare>& s, PathNode* n, Tracer tracer) {
  const int32_t x = n->X, y = n->Y;
  const Branch came_by = static_cast<Branch>(n->Direction);
  const uint8_t* row = s.rows + static_cast<int64_t>(y) * s.row_stride;
  const uint8_t* column = s.columns + static_cast<int64_t>(x) * column_stride_of(s);
  int32_t r;
  if (came_by != opposite(Branch::East)) {
    r = scan_row_at<+1>(s, row, x + 1, y);
    tracer.scanned(s, x + 1, y, +1, 0, r);
    if (jump_scan::found_cell(r, s.width) && !relax(s, n, r, y, Branch::East)) return false;
  }
  if (came_by != opposite(Branch::West)) {
    r = scan_row_at<-1>(s, row, x - 1, y);
    tracer.scanned(s, x - 1, y, -1, 0, r);
    if (jump_scan::found_cell(r, s.width) && !relax(s, n, r, y, Branch::West)) return false;
  }
  if (came_by != opposite(Branch::South)) {
    r = scan_column_at<+1>(s, column, x, y + 1);
    tracer.scanned(s, x, y + 1, 0, +1, r);
    if (jump_scan::found_cell(r, height_of(s)) && !relax(s, n, x, r, Branch::South)) return false;
  }
  if (came_by != opposite(Branch::North)) {
    r = scan_column_at<-1>(s, column, x, y - 1);
    tracer.scanned(s, x, y - 1, 0, -1, r);
    if (jump_scan::found_cell(r, height_of(s)) && !relax(s, n, x, r, Branch::North)) return false;
  }
  if (came_by != opposite(Branch::SouthEast) && !walk_as<kWalk, +1, +1>(s, n, tracer)) return false;
  if (came_by != opposite(Branch::NorthEast) && !walk_as<kWalk, +1, -1>(s, n, tracer)) return false;
  if (came_by != opposite(Branch::SouthWest) && !walk_as<kWalk, -1, +1>(s, n, tracer)) return false;
  if (came_by != opposite(Branch::NorthWest) && !walk_as<kWalk, -1, -1>(s, n, tracer)) return false;
  return true;
}

// The list from the Parent chain (start first), then a turn point before
// every waypoint that is neither straight nor diagonal from the one before:
// the end of the diagonal leg, from which a straight leg reaches it.
bool write_path(const PathNode* goal, int32_t start_x, int32_t start_y, PathList* list) {
  for (const PathNode* p = goal; p; p = p->Parent)
    if (!PathList_Insert(list, p->X, p->Y)) return false;
  int32_t px = start_x, py = start_y;
  PathList_Reset(list);
  PathPoint point;
  while (PathList_Next(list, &point)) {
    const int32_t dx = point.X - px, dy = point.Y - py;
    const int32_t adx = std::abs(dx), ady = std::abs(dy);
    if (dx != 0 && dy != 0 && adx != ady) {
      const int32_t b = (dx > 0) == (dy > 0) ? 1 : -1;
      const bool vertical_leg = adx < ady;
      const int32_t tx = vertical_leg ? px + dx : px + dy * b;
      const int32_t ty = vertical_leg ? py + dx * b : py + dy;
      if (!PathList_Insert(list, tx, ty)) return false;
      PathList_Next(list, &point);  // back onto the waypoint itself
    }
    px = point.X;
    py = point.Y;
  }
  return true;
}

template <bool kSquare>
int32_t give_up(Search<kSquare>& s, PathList* list) {
  release_heap(s);
  Hash_Free(s.table);
  PathList_Clear(list);
  return 0;
}

// The main loop, from the start record in the heap. Each way of walking
// gets a loop of its own, so that the cell-by-cell one stays as tight as
// it was before the event maps.
template <Walk kWalk, class Tracer, bool kSquare>
int32_t best_first(Search<kSquare>& s, int32_t start_x, int32_t start_y, PathList* path_list,
                   uint64_t* expanded, Tracer tracer) {
  uint64_t taken = 0;
  int32_t result = 0;
  // Heap_GetMin answers 0 exactly when the heap is empty.
  while (PathNode* n = static_cast<PathNode*>(Heap_GetMin(s.heap))) {
    ++taken;
    tracer.expanded(n->X, n->Y);
    if (n->X == s.goal_x && n->Y == s.goal_y) {
      release_heap(s);
      if (write_path(n, start_x, start_y, path_list)) {
        Hash_Free(s.table);
        result = 1;
      } else {
        result = give_up(s, path_list) + kSearchOutOfMemory;
      }
      break;
    }
    if (!expand<kWalk>(s, n, tracer)) {
      result = give_up(s, path_list) + kSearchOutOfMemory;
      break;
    }
    n->State = kClosed;
  }
  if (result == 0 && s.heap) give_up(s, path_list);
  if (expanded) *expanded = taken;
  return result;
}

// The leaping loop, on a copy of the search: its expansion is not inlined
// into jump_search, and a reference to the caller's record would make the
// compiler keep that record in memory in the cell-by-cell loop too,
// reloading its fields after every call into the other libraries. What it
// calls in this file is inlined into it (flatten), as the cell-by-cell
// loop's calls are into jump_search.
template <bool kSquare>
[[gnu::noinline, gnu::flatten]] int32_t best_first_leaping(Search<kSquare> s, int32_t start_x,
                                                           int32_t start_y, PathList* path_list,
                                                           uint64_t* expanded) {
  return best_first<Walk::Leaping>(s, start_x, start_y, path_list, expanded, NoTrace{});
}

template <bool kSquare>
[[gnu::noinline, gnu::flatten]] int32_t best_first_leaping_by_tiles(Search<kSquare> s, int32_t start_x,
                                                                    int32_t start_y, PathList* path_list,
                                                                    uint64_t* expanded) {
  return best_first<Walk::LeapingByTiles>(s, start_x, start_y, path_list, expanded, NoTrace{});
}

// The traced search, either way of walking, on any area: kept apart so
// that the untraced loops stay as they are.
[[gnu::noinline]] int32_t best_first_traced(Search<false> s, int32_t start_x, int32_t start_y,
                                            PathList* path_list, uint64_t* expanded,
                                            const SearchTrace* trace) {
  if (!s.events)
    return best_first<Walk::CellByCell>(s, start_x, start_y, path_list, expanded, TraceTo{trace});
  return s.tiles ? best_first<Walk::LeapingByTiles>(s, start_x, start_y, path_list, expanded, TraceTo{trace})
                 : best_first<Walk::Leaping>(s, start_x, start_y, path_list, expanded, TraceTo{trace});
}

// The same search as a record of the other shape.
template <bool kTo, bool kFrom>
Search<kTo> as_shape(const Search<kFrom>& s) {
  return Search<kTo>{s.table,  s.heap,   s.rows,   s.columns, s.row_stride,  s.column_stride, s.width,
                     s.height, s.goal_x, s.goal_y, s.events,  s.event_words, s.heap_home,     s.tiles};
}

// The search on an area of either shape (see jump_search below).
template <bool kSquare>
[[gnu::always_inline]] inline int32_t jump_search_as(const Grid& grid, int32_t startX, int32_t startY,
                                                     int32_t goalX, int32_t goalY, PathList* pathList,
                                                     const DiagonalEvents* events,
                                                     const JumpSearchOptions& options) {
  uint64_t* expanded = options.expanded;
  const SearchTrace* trace = options.trace;
  if (expanded) *expanded = 0;
  Search<kSquare> s{new_search_table(grid_longer_side(grid)),
                    nullptr,
                    grid.wall_rows,
                    grid.wall_columns,
                    grid.row_stride,
                    grid.column_stride,
                    grid.width,
                    grid.height,
                    goalX,
                    goalY,
                    events ? events->maps : nullptr,
                    events ? events->words : 0,
                    options.heap,
                    nullptr};
  EventTiles tiles{nullptr, 0, 0, &grid};
  if (events && events->tiles) {
    tiles = EventTiles{events->tiles, events->epoch, events->tiles_per_row, &grid};
    s.tiles = &tiles;
  }
  PathList_Clear(pathList);
  if (options.heap) {
    s.heap = *options.heap ? *options.heap : Heap_New();
    *options.heap = nullptr;  // ours until release_heap gives it back
  } else {
    s.heap = Heap_New();
  }

  PathNode* start = Hash_Add(s.table, startX, startY, estimate(s, startX, startY), 0, startX, startY, kOpen,
                             static_cast<int32_t>(Branch::Start), nullptr, 0);
  if (!start) {
    give_up(s, pathList);
    return kStartNotStored;
  }
  NodeHeap grown = s.heap ? Heap_AddElement(s.heap, start) : nullptr;
  if (!grown) {
    give_up(s, pathList);
    return kStartNotQueued;
  }
  s.heap = grown;

  if (trace) return best_first_traced(as_shape<false>(s), startX, startY, pathList, expanded, trace);
  if (!s.events) return best_first<Walk::CellByCell>(s, startX, startY, pathList, expanded, NoTrace{});
  return s.tiles ? best_first_leaping_by_tiles(s, startX, startY, pathList, expanded)
                 : best_first_leaping(s, startX, startY, pathList, expanded);
}

[[gnu::noinline]] int32_t jump_search_rectangle(const Grid& grid, int32_t startX, int32_t startY,
                                                int32_t goalX, int32_t goalY, PathList* pathList,
                                                const DiagonalEvents* events,
                                                const JumpSearchOptions& options) {
  return jump_search_as<false>(grid, startX, startY, goalX, goalY, pathList, events, options);
}

// A search between cells already checked by the caller: the start lies
// inside the border, the goal inside the area, and the grid has an area.
// Returns 1 for a path, 0 for none, kSearchOutOfMemory when memory ran out
// on the way, and kStartNotStored or kStartNotQueued when the start record
// could not be made or queued (the path is emptied in every case but 1).
// See JumpSearchOptions for what a caller may add. Squares take a copy of
// the search of their own (see Search), the other shapes another.
inline int32_t jump_search(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                           PathList* pathList, const DiagonalEvents* events,
                           const JumpSearchOptions& options) {
  if (grid.width != grid.height)
    return jump_search_rectangle(grid, startX, startY, goalX, goalY, pathList, events, options);
  return jump_search_as<true>(grid, startX, startY, goalX, goalY, pathList, events, options);
}

}  // namespace
