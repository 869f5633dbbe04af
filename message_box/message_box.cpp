/*
 * Formats title and text into a fixed stack buffer, cutting what overflows, and writes it once.
 */
#include "message_box/message_box.h"

#include <cstdio>

void message_box_show(const char* title, const char* text) {
  char line[512];
  int n = std::snprintf(line, sizeof line, "%s: %s\n", title ? title : "", text ? text : "");
  if (n < 0) return;
  // snprintf returns the uncut length, so n = 600 gives len 511, excluding the terminator.
  size_t len = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
  if (line[len - 1] != '\n') line[len - 1] = '\n';  // a cut text still ends its line
  std::fwrite(line, 1, len, stderr);
  std::fflush(stderr);
}
