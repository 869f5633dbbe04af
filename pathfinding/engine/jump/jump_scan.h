// Word-wise straight scans of the wall maps, the inner loop of the jump
// point search. Internal to the library.
//
// A scan walks one line (a row of wall_rows, or a row of wall_columns,
// which is a column of the area) from `pos` toward lower or higher
// positions and stops at the first of:
//   - a wall in the scanned line (the way is blocked), or
//   - a side event: in a neighbouring line a wall beside the way has just
//     ended (lower scan: cell c + 1 wall, c free; higher scan: c - 1 wall,
//     c free); the jump point is the cell just before c.
// A wall and a side event on the same cell count as a wall. Results, with
// `length` the line's number of cells (the width for a row, the height for
// a column):
//   length     the start cell itself is a wall, start_is_wall (no goal
//              test);
//   goal_pos   the goal lies on this line between the start and the stop
//              cell (jump point, or the blocking wall), both included;
//   kBlocked   (0) blocked;
//   otherwise  the position of the jump point.
// The border of the area is wall, so a scan never leaves its line and a
// jump point is never 0 or `length`.
//
// Each step loads 8 bytes from the three lines at one running offset (big
// endian, so cells come in position order) and finds the nearest event with
// one count of zeros: 64 new cells per step. The bit of the cell before a
// word is carried over from the previous word, so words do not overlap.
// Reads reach at most 7 bytes past either end of a line, and one line
// beyond the first and the last line; the maps' guards hold both.
//
// Everything here has internal linkage: the search is compiled once for
// plain x86-64 and once with the bit instructions, and the linker must
// never swap one translation unit's copy of a scan for the other's.
#pragma once

#include <cstdint>
#include <cstring>

namespace jump_scan {
namespace {

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// What a result means when it is not a position.
inline constexpr int32_t kBlocked = 0;
inline bool start_is_wall(int32_t result, int32_t length) { return result == length; }
// A jump point or the goal: a cell to relax.
inline bool found_cell(int32_t result, int32_t length) {
  return result != kBlocked && !start_is_wall(result, length);
}

// Events of a side line when moving toward lower positions: bit i stands
// for the cell base - i, so the cell c + 1 sits one bit lower. `carry` is
// the bit of the cell just above the word (0 or 1).
inline uint64_t lower_events(uint64_t w, uint64_t carry) { return ((w << 1) | carry) & ~w; }

// Toward higher positions: bit 63 - i stands for base + i; `carry` is the
// cell just below the word, already in bit 63.
inline uint64_t higher_events(uint64_t w, uint64_t carry) { return ((w >> 1) | carry) & ~w; }

// The core scans start from words already loaded: `word` is the address
// of the scanned line's first word (byte pos / 8 - 7 of the line toward
// lower positions, byte pos / 8 toward higher ones) and `up`, `mid`, `down`
// the raw words at word - stride, word and word + stride. `stride` and
// `length` are the map's bytes per line and cells per line (row_stride and
// width along a row, column_stride and height along a column), passed in
// so that they stay in registers.
//
// After the nearest event or wall is found the result is chosen without
// branches: the stop cell is the jump point or the wall, and the goal test
// is one unsigned range comparison over the cells from the start to it.
[[gnu::always_inline]] inline int32_t lower_from(const uint8_t* word, uint64_t up, uint64_t mid,
                                                 uint64_t down, uint32_t pos, int32_t line, int64_t stride,
                                                 int32_t length, int32_t goal_pos, int32_t goal_line) {
  const uint32_t skip = 7 - (pos & 7);  // cells of the first word above pos
  mid &= ~uint64_t{0} << skip;
  // No event at pos itself: its cell c + 1 lies behind the start.
  uint64_t events = ((lower_events(up, 0) | lower_events(down, 0)) & (~uint64_t{0} << (skip + 1))) | mid;
  uint32_t top = pos + skip;  // cell of bit 0
  while (events == 0) {
    const uint64_t carry_up = up >> 63, carry_down = down >> 63;
    word -= 8;
    top -= 64;
    up = load_be64(word - stride);
    mid = load_be64(word);
    down = load_be64(word + stride);
    events = lower_events(up, carry_up) | lower_events(down, carry_down) | mid;
  }
  const int d = __builtin_ctzll(events);
  const uint32_t cell = top - static_cast<uint32_t>(d);
  const uint32_t blocked = static_cast<uint32_t>(mid >> d) & 1;  // a wall wins a tie
  const uint32_t stop = cell + (blocked ^ 1);                    // the wall, or the jump point
  int32_t result = blocked ? kBlocked : static_cast<int32_t>(stop);
  if (line == goal_line && static_cast<uint32_t>(goal_pos) - stop <= pos - stop) result = goal_pos;
  if (blocked && cell == pos) result = length;
  return result;
}

[[gnu::always_inline]] inline int32_t higher_from(const uint8_t* word, uint64_t up, uint64_t mid,
                                                  uint64_t down, uint32_t pos, int32_t line, int64_t stride,
                                                  int32_t length, int32_t goal_pos, int32_t goal_line) {
  const uint32_t skip = pos & 7;  // cells of the first word below pos
  mid &= ~uint64_t{0} >> skip;
  uint64_t events = ((higher_events(up, 0) | higher_events(down, 0)) & (~uint64_t{0} >> (skip + 1))) | mid;
  uint32_t base = pos - skip;  // cell of bit 63
  while (events == 0) {
    const uint64_t carry_up = up << 63, carry_down = down << 63;
    word += 8;
    base += 64;
    up = load_be64(word - stride);
    mid = load_be64(word);
    down = load_be64(word + stride);
    events = higher_events(up, carry_up) | higher_events(down, carry_down) | mid;
  }
  const int d = __builtin_clzll(events);
  const uint32_t cell = base + static_cast<uint32_t>(d);
  const uint32_t blocked = static_cast<uint32_t>((mid << d) >> 63);
  const uint32_t stop = cell - (blocked ^ 1);
  int32_t result = blocked ? kBlocked : static_cast<int32_t>(stop);
  if (line == goal_line && static_cast<uint32_t>(goal_pos) - pos <= stop - pos) result = goal_pos;
  if (blocked && cell == pos) result = length;
  return result;
}

// Address of the first word of a scan from `pos` on the line at `line_start`.
template <int kStep>
inline const uint8_t* first_word(const uint8_t* line_start, uint32_t pos) {
  return kStep > 0 ? line_start + (pos >> 3) : line_start + (pos >> 3) - 7;
}

// The scan the search runs: toward higher positions when kStep is +1, lower
// when -1. `line_start` is the address of byte 0 of the scanned line, whose
// index is `line`, in a map of `stride` bytes and `length` cells per line;
// goal coordinates are in the line's frame.
template <int kStep>
[[gnu::always_inline]] inline int32_t scan(const uint8_t* line_start, uint32_t pos, int32_t line,
                                           int64_t stride, int32_t length, int32_t goal_pos,
                                           int32_t goal_line) {
  const uint8_t* w = first_word<kStep>(line_start, pos);
  const uint64_t up = load_be64(w - stride), mid = load_be64(w), down = load_be64(w + stride);
  return kStep > 0 ? higher_from(w, up, mid, down, pos, line, stride, length, goal_pos, goal_line)
                   : lower_from(w, up, mid, down, pos, line, stride, length, goal_pos, goal_line);
}

}  // namespace
}  // namespace jump_scan
