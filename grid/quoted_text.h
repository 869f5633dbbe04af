// Text from a file, safe to put in a message: in double quotes, cut after
// 40 bytes, quotes and backslashes escaped and every byte that is not
// printable ASCII written as \xNN, so that a binary file neither garbles a
// terminal nor ends the message early. Header-only; shared by the grid
// API's .map reader and the tools' readers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string quoted_text(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (char c : text.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  if (text.size() > kShown) out += "...";
  return out + "\"";
}
