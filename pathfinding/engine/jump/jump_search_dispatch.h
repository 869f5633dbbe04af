// The jump point search exists twice in the library: once built for any x86-64, once
// with the bit instructions (BMI1, BMI2, LZCNT, MOVBE) that every x86-64
// processor since about 2013 has. The scans are shifts, byte swaps and
// counts of zeros, which those instructions do in one step each. Both
// copies come from the same source and return the same results; the
// library asks the processor once which one it may run.
#pragma once

#include <cstdint>

#include "common/path_list.h"
#include "heap/heap_exports.h"
#include "pathfinding/engine/jump/diagonal_events.h"
#include "pathfinding/engine/grid/search_trace.h"

struct Grid;

// What a caller may add to a search.
struct JumpSearchOptions {
  uint64_t* expanded = nullptr;        // receives the number of records taken from the heap
  const SearchTrace* trace = nullptr;  // receives everything the search looks at
  // An open list to use (made when it holds null) and to leave there,
  // emptied, instead of a new one per search; it holds null afterwards only
  // when memory ran out emptying it.
  NodeHeap* heap = nullptr;
};

// What the search answers when its start record could not be made or
// queued (memory ran out at once); 1 is a path, 0 none.
inline constexpr int32_t kStartNotStored = -1;
inline constexpr int32_t kStartNotQueued = -2;
// Memory ran out later on; the path is emptied.
inline constexpr int32_t kSearchOutOfMemory = -3;

// The search on `grid` between cells the caller checked: the start inside
// the border, the goal inside the area. Asks the labels first, picks the
// copy this processor runs and the way the walks go. See jump_search_body.h
// for the answers.
int32_t jump_search_run(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                        PathList* pathList, const JumpSearchOptions& options = {});

// The two copies, after those choices. `events` null: the diagonal walks
// step cell by cell.
int32_t jump_search_plain(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                          PathList* pathList, const DiagonalEvents* events, const JumpSearchOptions& options);
int32_t jump_search_bits(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                         PathList* pathList, const DiagonalEvents* events, const JumpSearchOptions& options);

// True when this build holds the copy with the bit instructions and the
// processor has them.
bool jump_search_bits_usable();

// Testing: which copy the search runs. Automatic is the default; Bits falls
// back to Plain where it is not usable.
enum class JumpSearchIsa { Automatic, Plain, Bits };
void jump_search_choose(JumpSearchIsa isa);

// Testing: how the diagonal walks go. Automatic (the default) leaps with
// the event maps when they can be had and are worth it; Leaping whenever
// they can be had; CellByCell steps every cell, as without them.
enum class JumpSearchWalk { Automatic, Leaping, CellByCell };
void jump_search_choose_walk(JumpSearchWalk walk);
