// splitmix64: tiny, and the same sequence on every platform (the standard
// distributions are not), so that a seed names one maze or map everywhere,
// the browser's engine included.
#pragma once

#include <cstdint>

struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1, for n >= 1.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};
