// What a search looked at, for those who want to watch it: each record it
// took from the open list, and each straight line it scanned or walked.
// Searches record only when handed a trace; the untraced searches are
// compiled without a single test for it.
#pragma once

#include <cstdint>

enum class TraceKind : int32_t { Expand = 0, Scan = 1 };

struct SearchTrace {
  // Called for every event, in order; (ax, ay) = (bx, by) for an expansion,
  // the first and last cell for a line.
  void (*record)(void* context, TraceKind kind, int32_t ax, int32_t ay, int32_t bx, int32_t by);
  void* context;
};
