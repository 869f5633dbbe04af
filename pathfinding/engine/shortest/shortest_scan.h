// Word-wise straight scans of the shortest-path search, one pair per move
// rule. Internal to the library.
//
// A scan walks one line of a wall map (a row of `rows`, or a line of
// `columns`, which is a column of the area; `stride` is that map's bytes
// per line) from `pos` toward higher (kStep +1) or lower (kStep -1)
// positions, `pos` included, and stops at the first wall of the line or
// the first jump point:
//   - toolkit rule (a diagonal step may pass one wall corner): cell c is a
//     jump point when a side cell of c is a wall and the side cell of the
//     next cell c + kStep is free, so that a diagonal step from c passes
//     the wall's corner. A wall at c + kStep wins: that step would squeeze
//     between two walls.
//   - no-corner-cut rule (both side cells of a diagonal step free): cell c
//     is a jump point when its side cell is free and the side cell of the
//     cell before it (c - kStep, possibly behind `pos`) is a wall.
// Result: the goal position when the goal lies on the line between `pos`
// and the stop cell (both included); else the jump point; else -1 (a wall
// stopped the scan, `pos` itself a wall included). `goal_pos` is -1 when
// the goal is not on the line.
//
// Each step loads 8 bytes of the line and of both neighbouring lines at one
// offset (big endian, so cells come in position order) and finds the
// nearest event with one count of zeros: 64 cells a step. Reads reach at
// most 8 bytes past either end of a line and one line beyond the first and
// the last; the maps' guards hold both. A scan needs no line length: the
// walled border stops it.
#pragma once

#include <cstdint>
#include <cstring>

#include "pathfinding/engine/jump/jump_scan.h"
#include "pathfinding/engine/shortest/shortest_path.h"

namespace shortest_scan {
namespace {

// The word loads and side events of the jump point search's scans.
using jump_scan::higher_events;
using jump_scan::load_be64;
using jump_scan::lower_events;

template <MoveRule kRule>
inline int32_t scan_higher(const uint8_t* line, uint32_t pos, int64_t stride, int32_t goal_pos) {
  const uint8_t* w = line + (pos >> 3);
  const uint32_t skip = pos & 7;
  uint64_t up = load_be64(w - stride), mid = load_be64(w), down = load_be64(w + stride);
  mid &= ~uint64_t{0} >> skip;
  uint64_t events;
  if constexpr (kRule == MoveRule::kNoCornerCut) {
    // The cell before pos counts: its side wall makes pos a jump point.
    const uint64_t cu = static_cast<uint64_t>(w[-1 - stride] & 1) << 63;
    const uint64_t cd = static_cast<uint64_t>(w[-1 + stride] & 1) << 63;
    events = ((higher_events(up, cu) | higher_events(down, cd)) & (~uint64_t{0} >> skip)) | mid;
  } else {
    // An event at c makes c - 1 the jump point; pos - 1 lies behind.
    events = ((higher_events(up, 0) | higher_events(down, 0)) & (~uint64_t{0} >> (skip + 1))) | mid;
  }
  uint32_t base = pos - skip;
  while (events == 0) {
    const uint64_t carry_up = up << 63, carry_down = down << 63;
    w += 8;
    base += 64;
    up = load_be64(w - stride);
    mid = load_be64(w);
    down = load_be64(w + stride);
    events = higher_events(up, carry_up) | higher_events(down, carry_down) | mid;
  }
  const int d = __builtin_clzll(events);
  const uint32_t cell = base + static_cast<uint32_t>(d);
  const bool blocked = (mid << d) >> 63;
  uint32_t stop = cell;
  if constexpr (kRule == MoveRule::kToolkit) stop -= blocked ? 0 : 1;
  if (static_cast<uint32_t>(goal_pos) - pos <= stop - pos) return goal_pos;
  return blocked ? -1 : static_cast<int32_t>(stop);
}

template <MoveRule kRule>
inline int32_t scan_lower(const uint8_t* line, uint32_t pos, int64_t stride, int32_t goal_pos) {
  const uint8_t* w = line + (pos >> 3) - 7;
  const uint32_t skip = 7 - (pos & 7);
  uint64_t up = load_be64(w - stride), mid = load_be64(w), down = load_be64(w + stride);
  mid &= ~uint64_t{0} << skip;
  uint64_t events;
  if constexpr (kRule == MoveRule::kNoCornerCut) {
    const uint64_t cu = static_cast<uint64_t>(w[8 - stride] >> 7);
    const uint64_t cd = static_cast<uint64_t>(w[8 + stride] >> 7);
    events = ((lower_events(up, cu) | lower_events(down, cd)) & (~uint64_t{0} << skip)) | mid;
  } else {
    events = ((lower_events(up, 0) | lower_events(down, 0)) & (~uint64_t{0} << (skip + 1))) | mid;
  }
  uint32_t top = pos + skip;
  while (events == 0) {
    const uint64_t carry_up = up >> 63, carry_down = down >> 63;
    w -= 8;
    top -= 64;
    up = load_be64(w - stride);
    mid = load_be64(w);
    down = load_be64(w + stride);
    events = lower_events(up, carry_up) | lower_events(down, carry_down) | mid;
  }
  const int d = __builtin_ctzll(events);
  const uint32_t cell = top - static_cast<uint32_t>(d);
  const bool blocked = (mid >> d) & 1;
  uint32_t stop = cell;
  if constexpr (kRule == MoveRule::kToolkit) stop += blocked ? 0 : 1;
  if (pos - static_cast<uint32_t>(goal_pos) <= pos - stop) return goal_pos;
  return blocked ? -1 : static_cast<int32_t>(stop);
}

template <MoveRule kRule, int kStep>
inline int32_t scan(const uint8_t* line, uint32_t pos, int64_t stride, int32_t goal_pos) {
  return kStep > 0 ? scan_higher<kRule>(line, pos, stride, goal_pos)
                   : scan_lower<kRule>(line, pos, stride, goal_pos);
}

}  // namespace
}  // namespace shortest_scan
