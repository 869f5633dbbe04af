// The lines of a diagonal event map (64-bit words, least significant bit
// first): which line holds a cell, and where a diagonal walk must stop
// next. Shared by the jump point search's and the shortest-path search's
// walks and the builds of their maps.
//
// Internal linkage, like the scans: the jump point search is compiled once
// per instruction set.
#pragma once

#include <cstdint>

namespace {

// The line that holds cell (x, y) in a map of `lines` lines (the area's
// height): (x - y) mod lines for the walks (+1, +1) and (-1, -1)
// (`falling`), (x + y) mod lines for the other two. Two cells of a line
// never share an x, and the walled border stops every walk before its line
// wraps into another diagonal.
//
// On an area no wider than high (squares among them) one conditional add
// or subtract suffices.
inline int32_t event_line_narrow(bool falling, int32_t x, int32_t y, int32_t lines) {
  return falling ? (x < y ? x - y + lines : x - y) : (x + y >= lines ? x + y - lines : x + y);
}

// Any area: one up to twice as wide as high needs a second subtract, a
// wider one a modulo. Walks work their line out once, not per step.
inline int32_t event_line_any(bool falling, int32_t x, int32_t y, int32_t lines) {
  int32_t line = event_line_narrow(falling, x, y, lines);
  if (line >= lines) [[unlikely]] {
    line -= lines;
    if (line >= lines) line %= lines;
  }
  return line;
}

// The x of the next event after x on an event map line, toward kSx. The
// border is an event, so a walk never leaves its diagonal.
template <int kSx>
inline int32_t next_event(const uint64_t* words, int32_t x) {
  if (kSx > 0) {
    const int32_t p = x + 1;
    int32_t w = p >> 6;
    uint64_t bits = words[w] & (~uint64_t{0} << (p & 63));
    while (bits == 0) bits = words[++w];
    return (w << 6) + __builtin_ctzll(bits);
  }
  const int32_t p = x - 1;
  int32_t w = p >> 6;
  uint64_t bits = words[w] & (~uint64_t{0} >> (63 - (p & 63)));
  while (bits == 0) bits = words[--w];
  return (w << 6) + 63 - __builtin_clzll(bits);
}

}  // namespace
