#include "pathfinding/pathfinding_exports.h"

// Kept for callers written against an earlier interface; they do nothing.
extern "C" int32_t NewAgent(int32_t, int32_t, int32_t, int32_t) { return 0; }
extern "C" int32_t JPS(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
