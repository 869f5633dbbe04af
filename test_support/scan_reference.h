// Cell-by-cell reference of the straight jump scans, written from their
// definitions: the first blocker (a wall in the scanned line) or side event
// (a wall beside the way that has just ended) from the start on, a blocker
// winning a tie, and the goal test over the cells from the start to the
// stop cell.
#pragma once

#include <cstdint>

#include "test_support/grid_reference.h"

namespace scanref {

enum class Way { Lower, Higher };
enum class Frame { Rows, Columns };  // which map: lines are rows or columns

struct Query {
  Way way;
  int32_t pos;
  int32_t line;
  int32_t goal_pos;
  int32_t goal_line;
};

// Cell `p` of line `line` in the given frame; outside the area reads as wall.
inline bool cell(const testsupport::GridView& g, Frame frame, int32_t line, int32_t p) {
  return frame == Frame::Rows ? g.wall(p, line) : g.wall(line, p);
}

inline bool in_span(const Query& q, int32_t a, int32_t b) {
  uint32_t lo = static_cast<uint32_t>(a < b ? a : b), hi = static_cast<uint32_t>(a < b ? b : a);
  uint32_t goal = static_cast<uint32_t>(q.goal_pos);
  return q.line == q.goal_line && goal >= lo && goal <= hi;
}

inline int32_t scan(const testsupport::GridView& g, Frame frame, const Query& q) {
  if (cell(g, frame, q.line, q.pos)) return frame == Frame::Rows ? g.width : g.height;
  const int32_t step = q.way == Way::Lower ? -1 : 1;
  for (int32_t c = q.pos + step;; c += step) {
    if (cell(g, frame, q.line, c)) return in_span(q, q.pos, c) ? q.goal_pos : 0;
    bool event = false;
    for (int32_t side : {q.line - 1, q.line + 1})
      event |= cell(g, frame, side, c - step) && !cell(g, frame, side, c);
    if (event) {
      int32_t jump = c - step;
      return in_span(q, q.pos, jump) ? q.goal_pos : jump;
    }
  }
}

}  // namespace scanref
