// A reader over the fuzzer's bytes: every value is taken from the front and
// an exhausted input reads as zeros, so any byte string decodes to some
// well-formed sequence of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
};

inline bool exhausted(const Input& in) { return in.at >= in.size; }

inline uint8_t take_u8(Input& in) { return in.at < in.size ? in.data[in.at++] : 0; }

inline uint16_t take_u16(Input& in) {
  const uint16_t lo = take_u8(in);
  return static_cast<uint16_t>(lo | (take_u8(in) << 8));
}

inline uint32_t take_u32(Input& in) {
  const uint32_t lo = take_u16(in);
  return lo | (static_cast<uint32_t>(take_u16(in)) << 16);
}

// A value in [lo, hi] (inclusive); hi >= lo.
inline int32_t take_range(Input& in, int32_t lo, int32_t hi) {
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  const uint64_t raw = span <= 256 ? take_u8(in) : span <= 65536 ? take_u16(in) : take_u32(in);
  return static_cast<int32_t>(lo + static_cast<int64_t>(raw % span));
}

// Any int32_t, with the edges and small numbers (the interesting ones)
// much more likely than a uniform draw would make them.
inline int32_t take_any_i32(Input& in) {
  static constexpr int32_t kEdges[] = {0,
                                       1,
                                       -1,
                                       2,
                                       7,
                                       8,
                                       9,
                                       15,
                                       16,
                                       255,
                                       256,
                                       1023,
                                       1024,
                                       4095,
                                       4096,
                                       8191,
                                       8192,
                                       16384,
                                       16385,
                                       65535,
                                       65536,
                                       INT32_MAX,
                                       INT32_MIN,
                                       INT32_MAX - 7,
                                       INT32_MIN + 1,
                                       -8,
                                       -16,
                                       0x40000000,
                                       -0x40000000};
  const uint8_t how = take_u8(in);
  switch (how % 4) {
    case 0: return kEdges[take_u8(in) % (sizeof kEdges / sizeof kEdges[0])];
    case 1: return static_cast<int32_t>(take_u8(in)) - 16;
    case 2: return static_cast<int16_t>(take_u16(in));
    default: return static_cast<int32_t>(take_u32(in));
  }
}

// A finding: print what broke and abort, so libFuzzer (or the replay
// program) records the input.
[[noreturn]] inline void fail(const char* file, int line, const char* what, const char* detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s%s%s\n", file, line, what, detail && *detail ? ": " : "",
               detail ? detail : "");
  std::abort();
}

}  // namespace fuzzing

#define FUZZ_CHECK(cond)                                              \
  do {                                                                \
    if (!(cond)) ::fuzzing::fail(__FILE__, __LINE__, #cond, nullptr); \
  } while (0)

#define FUZZ_CHECK_MSG(cond, detail)                                   \
  do {                                                                 \
    if (!(cond)) ::fuzzing::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
