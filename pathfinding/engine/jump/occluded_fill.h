// Occluded fills over 64 cells of a line held big-endian in a word (cell
// base + i at bit 63 - i): the derived maps' builds find, for every cell at
// once, whether a run of cells reaches a set cell.
//
// Internal linkage, like the scans: the callers may be compiled for more
// than one instruction set.
#pragma once

#include <cstdint>

namespace {

// Spreads `g` (a subset of `p`) toward higher bits (lower positions)
// through the cells of `p`, in six steps for 64 cells.
inline uint64_t fill_up(uint64_t g, uint64_t p) {
  g |= p & (g << 1);
  p &= p << 1;
  g |= p & (g << 2);
  p &= p << 2;
  g |= p & (g << 4);
  p &= p << 4;
  g |= p & (g << 8);
  p &= p << 8;
  g |= p & (g << 16);
  p &= p << 16;
  return g | (p & (g << 32));
}

// The mirror: toward lower bits (higher positions).
inline uint64_t fill_down(uint64_t g, uint64_t p) {
  g |= p & (g >> 1);
  p &= p >> 1;
  g |= p & (g >> 2);
  p &= p >> 2;
  g |= p & (g >> 4);
  p &= p >> 4;
  g |= p & (g >> 8);
  p &= p >> 8;
  g |= p & (g >> 16);
  p &= p >> 16;
  return g | (p & (g >> 32));
}

}  // namespace
