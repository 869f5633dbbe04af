/*
 * Runs one-goal and nearest-goal searches straight on a grid's own wall bitmaps. Both first ask
 * for the event maps and landmark table of the query's rule, which may do part of their upkeep
 * inside the query, and pass null for whichever is not usable. The one-goal search also consults
 * the region labels beforehand and reports back to the labels and landmarks afterwards.
 */
#include "pathfinding/engine/shortest/shortest_grid.h"

#include "pathfinding/engine/grid/grid.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/shortest/shortest_events.h"
#include "pathfinding/engine/shortest/shortest_landmarks.h"

#include <chrono>

ShortestStatus shortest_path_on_grid(const Grid& grid, ShortestMemory& memory, const ShortestQuery& q,
                                     const SearchTrace* trace) {
  const WallView view{grid.wall_rows, grid.wall_columns, grid.width,
                      grid.height,    grid.row_stride,   grid.column_stride};
  // Both ends must lie off the border, so x in 1..8 for a width of 10, before the labels are asked
  // or told anything.
  const bool inner = q.start_x >= 1 && q.start_y >= 1 && q.goal_x >= 1 && q.goal_y >= 1 &&
                     q.start_x <= grid.width - 2 && q.start_y <= grid.height - 2 &&
                     q.goal_x <= grid.width - 2 && q.goal_y <= grid.height - 2;
  if (inner && region_labels_apart(grid, q.start_x, q.start_y, q.goal_x, q.goal_y)) {
    shortest_clear(memory);
    return ShortestStatus::kNoPath;
  }
  ShortestEvents events;
  const bool leap = shortest_events_current(grid, q.rule, &events);
  ShortestLandmarks landmarks;
  const bool marks = shortest_landmarks_current(grid, q.rule, &landmarks);
  // Timed only while the landmark table is on but not ready. A quarter of this time, at least 20
  // us, bounds the next build or patch step: a 2 ms search allows 0.5 ms. The clock starts after
  // the step above, so upkeep does not count as search time.
  const bool timed = !marks && shortest_landmarks_behind(grid, q.rule);
  const auto start = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
  const ShortestStatus status =
      shortest_path(memory, view, q, leap ? &events : nullptr, trace, marks ? &landmarks : nullptr);
  if (timed)
    shortest_landmarks_note_search_time(
        grid, q.rule,
        static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                .count()));
  // The labels did not tell these cells apart, yet no path exists; a walled start or goal would
  // explain that by itself, so it is not reported.
  if (status == ShortestStatus::kNoPath && inner && !wall_at(grid, q.start_x, q.start_y) &&
      !wall_at(grid, q.goal_x, q.goal_y))
    region_labels_note_no_path(grid);
  return status;
}

ShortestStatus shortest_nearest_on_grid(const Grid& grid, ShortestMemory& memory, const ShortestGoalsQuery& q,
                                        ShortestReachedGoal (&reached)[kMostShortestGoals],
                                        int* reached_count) {
  const WallView view{grid.wall_rows, grid.wall_columns, grid.width,
                      grid.height,    grid.row_stride,   grid.column_stride};
  ShortestEvents events;
  const bool leap = shortest_events_current(grid, q.rule, &events);
  ShortestLandmarks landmarks;
  // No time is noted here, so landmark steps taken by these queries keep the length set by the
  // last timed one-goal search.
  const bool marks = shortest_landmarks_current(grid, q.rule, &landmarks);
  return shortest_path_to_nearest(memory, view, q, leap ? &events : nullptr, marks ? &landmarks : nullptr,
                                  reached, reached_count);
}
