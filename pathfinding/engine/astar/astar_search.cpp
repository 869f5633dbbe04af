// A* over the wall map, one cell per expansion, in reusable contexts.
//
// The estimate (10 x Manhattan) overestimates diagonal moves and the heap's
// Heapify only sifts down, so paths are not always the cheapest; both are
// deliberate and decide which path comes back, so the neighbour order, the
// strict improvement tests and the order of heap calls below must not move.
#include "pathfinding/engine/astar/astar_search.h"

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/astar/search_records.h"

namespace {

constexpr int32_t kDiagonalCost = 14;

// Bit of neighbour (dx, dy) in a neighbourhood mask: rows dy = -1, 0, 1 in
// groups of three, dx = -1 in the high bit of each group.
constexpr uint32_t neighbour_bit(int32_t dx, int32_t dy) { return 1u << ((dy + 1) * 3 + (1 - dx)); }

// Bits of cells x - 1, x, x + 1 of one map row, x - 1 highest. Reads two
// bytes; the second may be the first byte of the next row (or the guard
// after the last one), whose bits are shifted out.
uint32_t three_cells(const uint8_t* row, int32_t x) {
  const int32_t first = x - 1;
  const uint8_t* p = row + (first >> 3);
  const uint32_t word = (static_cast<uint32_t>(p[0]) << 8) | p[1];
  return (word >> (13 - (first & 7))) & 7u;
}

// The walls among the eight neighbours of (x, y). Cells outside the area
// count as walls, so a start on the border, or a border wall the caller has
// deleted, never leads the search off the map.
uint32_t neighbour_walls(const Grid& grid, int32_t x, int32_t y) {
  if (x >= 1 && y >= 1 && x <= grid.width - 2 && y <= grid.height - 2) {
    const uint8_t* row = grid.wall_rows + static_cast<int64_t>(y - 1) * grid.row_stride;
    const uint32_t above = three_cells(row, x);
    const uint32_t same = three_cells(row + grid.row_stride, x);
    const uint32_t below = three_cells(row + 2 * static_cast<int64_t>(grid.row_stride), x);
    return above | (same << 3) | (below << 6);
  }
  uint32_t walls = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (wall_at(grid, x + dx, y + dy)) walls |= neighbour_bit(dx, dy);
  return walls;
}

// A context must hold a table and a heap before a search; either may be
// missing after memory ran out at the end of an earlier search.
}  // namespace

bool context_ready(const Grid& grid, PathContext* context) {
  if (!context->NodeTable) context->NodeTable = new_search_table(grid_longer_side(grid));
  if (!context->NodeHeap) context->NodeHeap = Heap_New();
  return context->NodeTable && context->NodeHeap;
}

// Empties the heap and gives the context a fresh table, in that order.
void reset_context(const Grid& grid, PathContext* context, NodeHeap heap) {
  NodeHeap cleared = Heap_Clear(heap);
  if (cleared) {
    context->NodeHeap = cleared;
  } else {
    // No memory for the emptied block: the old one is still ours.
    Heap_Free(heap);
    context->NodeHeap = nullptr;
  }
  Hash_Free(context->NodeTable);
  context->NodeTable = new_search_table(grid_longer_side(grid));
}

namespace {

struct Search {
  const Grid& grid;
  NodeTable table;
  NodeHeap heap;
  int32_t goal_x;
  int32_t goal_y;
  bool out_of_memory = false;
};

// Relaxes the step from `current` at (cx, cy) to its neighbour (dx, dy).
// False when memory ran out.
template <int32_t dx, int32_t dy>
inline bool relax(Search& s, PathNode* current, int32_t cx, int32_t cy, int32_t g0, uint32_t walls,
                  uint32_t skip) {
  if ((walls | skip) & neighbour_bit(dx, dy)) return true;
  constexpr bool diagonal = dx != 0 && dy != 0;
  if (diagonal && (walls & neighbour_bit(0, dy)) && (walls & neighbour_bit(dx, 0))) return true;
  const int32_t nx = cx + dx;
  const int32_t ny = cy + dy;
  const int32_t g = g0 + (diagonal ? kDiagonalCost : kStraightCost);
  PathNode* n = Hash_Search(s.table, nx, ny);
  if (n) {
    // A start record (State 0) is never met here: it is expanded first.
    if (g >= n->G || (n->State != kOpen && n->State != kClosed)) return true;
    n->G = g;
    n->F = g + estimate(nx, ny, s.goal_x, s.goal_y);
    n->Parent = current;
    if (n->State == kOpen) {
      Heap_Heapify(s.heap, n);
      return true;
    }
    n->State = kOpen;
  } else {
    n = Hash_Add(s.table, nx, ny, g + estimate(nx, ny, s.goal_x, s.goal_y), g, nx, ny, kOpen, 0, current, 0);
    if (!n) return false;
  }
  NodeHeap grown = Heap_AddElement(s.heap, n);
  if (!grown) return false;
  s.heap = grown;
  return true;
}

// Neighbours of the expanded cell c that touch its parent p can never be
// improved from c, so they are left out without a lookup. c's G is p's G
// (as it was when p linked c) plus a step, and that expansion of p already
// brought every free neighbour n of p down to at most p's G plus the step
// p -> n (at most 14; a diagonal from p to a neighbour of c always passes c,
// which is free). Going through c costs at least two steps (20), so the
// relaxation would find no strict improvement: the same records, the same
// heap calls, the same paths. p itself is among them.
constexpr int32_t parent_slot(int32_t dx, int32_t dy) { return (dy + 1) * 3 + (dx + 1); }

constexpr uint32_t shadow_of(int32_t pdx, int32_t pdy) {
  uint32_t mask = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      const bool touches = dx - pdx >= -1 && dx - pdx <= 1 && dy - pdy >= -1 && dy - pdy <= 1;
      if ((dx != 0 || dy != 0) && touches) mask |= neighbour_bit(dx, dy);
    }
  return mask;
}

constexpr uint32_t kShadowOf[9] = {shadow_of(-1, -1), shadow_of(0, -1), shadow_of(1, -1), shadow_of(-1, 0), 0,
                                   shadow_of(1, 0),   shadow_of(-1, 1), shadow_of(0, 1),  shadow_of(1, 1)};

bool expand(Search& s, PathNode* current) {
  const int32_t cx = current->X;
  const int32_t cy = current->Y;
  const int32_t g0 = current->G;
  const uint32_t walls = neighbour_walls(s.grid, cx, cy);
  uint32_t skip = 0;
  if (const PathNode* parent = current->Parent) skip = kShadowOf[parent_slot(parent->X - cx, parent->Y - cy)];
  return relax<-1, -1>(s, current, cx, cy, g0, walls, skip) &&
         relax<0, -1>(s, current, cx, cy, g0, walls, skip) &&
         relax<1, -1>(s, current, cx, cy, g0, walls, skip) &&
         relax<-1, 0>(s, current, cx, cy, g0, walls, skip) &&
         relax<1, 0>(s, current, cx, cy, g0, walls, skip) &&
         relax<-1, 1>(s, current, cx, cy, g0, walls, skip) &&
         relax<0, 1>(s, current, cx, cy, g0, walls, skip) && relax<1, 1>(s, current, cx, cy, g0, walls, skip);
}

// Copies the Parent chain ending at `goal` into `path`, start first.
bool copy_path(const PathNode* goal, PathList* path) {
  for (const PathNode* r = goal; r; r = r->Parent)
    if (!PathList_Insert(path, r->X, r->Y)) return false;
  return true;
}

}  // namespace

int32_t astar_search(const Grid& grid, PathContext* context, int32_t startX, int32_t startY, int32_t goalX,
                     int32_t goalY, PathList* pathList, AstarSearchStats* stats, const SearchTrace* trace) {
  PathList_Clear(pathList);
  *stats = AstarSearchStats{-1, 0};
  // A goal that is a wall or off the map is never entered, so only the start
  // itself could be it; answer at once instead of exploring the region.
  const bool goal_is_start = startX == goalX && startY == goalY;
  if (!goal_is_start && wall_at(grid, goalX, goalY)) return 0;
  if (region_labels_apart(grid, startX, startY, goalX, goalY)) return 0;
  if (!context_ready(grid, context)) return kAstarOutOfMemory;

  Search s{grid, context->NodeTable, context->NodeHeap, goalX, goalY};
  if (Heap_Size(s.heap) == 0) {
    PathNode* start = Hash_Add(s.table, startX, startY, estimate(startX, startY, goalX, goalY), 0, startX,
                               startY, 0, 0, nullptr, 0);
    NodeHeap grown = start ? Heap_AddElement(s.heap, start) : nullptr;
    if (grown) s.heap = grown;
    s.out_of_memory = !grown;
  }

  PathNode* found = nullptr;
  int32_t expanded = 0;
  const RegionLabelsSearchClock clock(grid);
  if (!s.out_of_memory) {
    // Heap_GetMin answers 0 exactly when the heap is empty.
    while (PathNode* current = static_cast<PathNode*>(Heap_GetMin(s.heap))) {
      ++expanded;
      if (trace)
        trace->record(trace->context, TraceKind::Expand, current->X, current->Y, current->X, current->Y);
      if (current->X == goalX && current->Y == goalY) {
        found = current;
        break;
      }
      if (!expand(s, current)) {
        s.out_of_memory = true;
        break;
      }
      current->State = kClosed;
    }
  }

  int32_t result = s.out_of_memory ? kAstarOutOfMemory : 0;
  if (found && !s.out_of_memory) {
    if (copy_path(found, pathList)) {
      result = 1;
      *stats = AstarSearchStats{found->G, expanded};
    } else {
      PathList_Clear(pathList);
      result = kAstarOutOfMemory;
    }
  }
  if (result != 1) {
    *stats = AstarSearchStats{-1, expanded};
    if (!wall_at(grid, startX, startY)) region_labels_note_no_path(grid);
  }
  reset_context(grid, context, s.heap);
  return result;
}
