// Reading a line of an event map (64-bit words, least significant bit
// first): where a diagonal walk must stop next. Shared by the jump point
// search's and the shortest-path search's walks.
//
// Internal linkage, like the scans: the jump point search is compiled once
// per instruction set.
#pragma once

#include <cstdint>

namespace {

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
