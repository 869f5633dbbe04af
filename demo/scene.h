// The frame of pathdemo: the clear, the scene with its panel, the cursor.
// Reads the program state and changes none of it.
#ifndef PATHDEMO_SCENE_H
#define PATHDEMO_SCENE_H

#include "demo/demo_state.h"

void Scene_Clear();
void Scene_DrawSceneAndPanel(const DemoState& state);
void Scene_DrawCursor(const DemoState& state);

#endif
