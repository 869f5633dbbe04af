// The frame of pathdemo: the clear, the scene with its panel, the cursor.
// Reads the program state and changes none of it.
#ifndef PATHDEMO_SCENE_H
#define PATHDEMO_SCENE_H

#include "demo/demo_state.h"

void scene_clear();
void scene_draw_scene_and_panel(const DemoState& state);
void scene_draw_cursor(const DemoState& state);

#endif
