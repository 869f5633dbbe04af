// The maze timers' command lines: "--NAME N" pairs of whole numbers within
// each flag's range, and nothing else.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

struct CountFlag {
  const char* name;  // with its dashes
  uint64_t* value;
  uint64_t min;
  uint64_t max;
};

// Sets each flag given; false after a message on stderr for an unknown
// flag or a missing, malformed or out-of-range number.
inline bool parse_count_flags(int argc, char** argv, std::initializer_list<CountFlag> flags,
                              const char* usage) {
  for (int i = 1; i < argc; ++i) {
    const CountFlag* flag = nullptr;
    for (const CountFlag& f : flags)
      if (std::strcmp(argv[i], f.name) == 0) flag = &f;
    if (!flag) {
      std::fprintf(stderr, "unknown option \"%s\"\nusage: %s\n", argv[i], usage);
      return false;
    }
    if (i + 1 == argc) {
      std::fprintf(stderr, "%s needs a number\nusage: %s\n", flag->name, usage);
      return false;
    }
    const char* text = argv[++i];
    const char* end = text + std::strlen(text);
    uint64_t n = 0;
    const auto [stop, error] = std::from_chars(text, end, n);
    if (error != std::errc{} || stop != end || n < flag->min || n > flag->max) {
      std::fprintf(stderr, "%s: \"%s\" is not a whole number from %llu to %llu\n", flag->name, text,
                   static_cast<unsigned long long>(flag->min), static_cast<unsigned long long>(flag->max));
      return false;
    }
    *flag->value = n;
  }
  return true;
}
