// Which copy of the jump point search runs, and how its walks go.
#include "pathfinding/engine/jump/jump_search_dispatch.h"

#include <atomic>
#include <chrono>
#if defined(CORVATH_JUMP_SEARCH_BITS)
#include <cpuid.h>
#endif

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/regions/region_labels.h"

namespace {

std::atomic<JumpSearchIsa> g_chosen_isa{JumpSearchIsa::Automatic};
std::atomic<JumpSearchWalk> g_chosen_walk{JumpSearchWalk::Automatic};

// Read from CPUID itself: not every compiler's __builtin_cpu_supports knows
// LZCNT and MOVBE. These instructions need no operating system support.
bool processor_has_bits() {
#if defined(CORVATH_JUMP_SEARCH_BITS)
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool movbe = (c >> 22) & 1;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool bmi1 = (b >> 3) & 1, bmi2 = (b >> 8) & 1;
  if (!__get_cpuid(0x80000001u, &a, &b, &c, &d)) return false;
  const bool lzcnt = (c >> 5) & 1;
  return movbe && bmi1 && bmi2 && lzcnt;
#else
  return false;
#endif
}

}  // namespace

#if !defined(CORVATH_JUMP_SEARCH_BITS)
// Never called: jump_search_bits_usable() is false in such a build.
int32_t jump_search_bits(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                         PathList* pathList, const DiagonalEvents* events, const JumpSearchOptions& options) {
  return jump_search_plain(grid, startX, startY, goalX, goalY, pathList, events, options);
}
#endif

bool jump_search_bits_usable() {
  static const bool usable = processor_has_bits();
  return usable;
}

void jump_search_choose(JumpSearchIsa isa) { g_chosen_isa.store(isa, std::memory_order_relaxed); }

void jump_search_choose_walk(JumpSearchWalk walk) { g_chosen_walk.store(walk, std::memory_order_relaxed); }

int32_t jump_search_run(const Grid& grid, int32_t startX, int32_t startY, int32_t goalX, int32_t goalY,
                        PathList* pathList, const JumpSearchOptions& options) {
  if (options.expanded) *options.expanded = 0;
  if (region_labels_apart(grid, startX, startY, goalX, goalY)) {
    PathList_Clear(pathList);
    return 0;
  }
  const bool bits =
      jump_search_bits_usable() && g_chosen_isa.load(std::memory_order_relaxed) != JumpSearchIsa::Plain;
  const JumpSearchWalk walk = g_chosen_walk.load(std::memory_order_relaxed);
  DiagonalEvents maps;
  const bool have_maps = walk != JumpSearchWalk::CellByCell && diagonal_events_for_search(grid, &maps);
  const DiagonalEvents* events =
      have_maps && (maps.worth_leaping || walk == JumpSearchWalk::Leaping) ? &maps : nullptr;
  const RegionLabelsSearchClock clock(grid);
  // While the maps are incomplete, whether the walks leap or not: complete,
  // they judge that from every cell.
  const bool maps_incomplete = have_maps && maps.tiles;
  const auto started =
      maps_incomplete ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  const int32_t found =
      bits ? jump_search_bits(grid, startX, startY, goalX, goalY, pathList, events, options)
           : jump_search_plain(grid, startX, startY, goalX, goalY, pathList, events, options);
  if (maps_incomplete) {
    // A quarter of the search's own time for the tiles no walk has reached.
    const auto took = std::chrono::steady_clock::now() - started;
    diagonal_events_build_more(
        grid, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(took).count()) / 4);
  }
  if (found <= 0 && !wall_at(grid, startX, startY) && !wall_at(grid, goalX, goalY))
    region_labels_note_no_path(grid);
  return found;
}
