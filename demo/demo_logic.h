// Start-up, editing actions, searches and the frame pass of pathdemo,
// apart from any window: the platform is reached only through PassHooks.
#ifndef PATHDEMO_DEMO_LOGIC_H
#define PATHDEMO_DEMO_LOGIC_H

#include <cstdint>

#include "demo/demo_state.h"

// Back to the all-zero state of a program that has just started, with the
// real searches and a steady clock as services.
void demo_reset();

// Start-up up to the placing of the markers: path list, sizes, Markers,
// CreateArea, random start and goal (each 1..GridSize-2) from `seed`.
void demo_startup(uint32_t seed);

// Reads the maze image file into walls and keeps it for drawing. A missing
// or bad file leaves only the border (returns false).
bool LoadMaze(const char* path);

void PlaceStartMarker();
void PlaceGoalMarker();

// Fills CursorSprite: the red cross with white edges, transparent centre.
void build_cursor_sprite(int32_t* pixels);

// A_NewPath, jump point search selected, first search.
void demo_setup_search();

// Runs the selected search and times it. A start that is not an interior
// cell, or A* without a context, runs nothing: no path.
void RunSearch();

// Target cell of the mouse: the cell under the cursor image's centre.
int32_t TargetX();
int32_t TargetY();

// The actions; each does nothing when its tests fail.
void demo_add_wall_action();
void demo_delete_wall_action();
void demo_move_start();
void demo_move_goal();
void demo_switch_search();

// Keys seen down at an earlier poll and up at this one; updates the
// remembered key states. `released` gets kKeyCodeCount entries.
void demo_key_releases(const DemoInput& input, bool* released);

struct PassHooks {
  void (*drain_events)();
  void (*present)();
  void (*clear)();
  void (*poll)(DemoInput* input);
  void (*draw_scene)();
  void (*draw_cursor)();
};

// One pass of the frame loop; any hook may be null. False once Esc has been
// released: the loop ends.
bool demo_run_pass(const PassHooks& hooks);

#endif
