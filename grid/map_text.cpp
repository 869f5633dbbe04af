/*
 * Checks a map's text in a single forward pass and reports the first thing that breaks the format.
 * A cursor walks the lines and counts them as it goes, so an error carries the number of the line
 * last read. Header lines are split into words and parsed until the "map" line; then the declared
 * number of rows is measured and only blank lines may follow. The layout handed back gives
 * map_text_rows its starting offset, so that function relies on this check having returned true.
 */
#include "grid/map_text.h"

#include "grid/quoted_text.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// pos is the offset of the next unread line; number counts the lines already handed out, so it is
// 1 while the first line is being examined.
struct Lines {
  std::string_view text;
  size_t pos = 0;
  int32_t number = 0;
};

bool next_line(Lines& lines, std::string_view& line, size_t* start = nullptr) {
  // A final newline leaves pos at the text's size and a missing one leaves it one past, so both
  // end here without an extra empty line.
  if (lines.pos >= lines.text.size()) return false;
  size_t end = lines.text.find('\n', lines.pos);
  if (end == std::string_view::npos) end = lines.text.size();
  if (start) *start = lines.pos;
  line = lines.text.substr(lines.pos, end - lines.pos);
  // One CR is dropped, so a CRLF row measures the same width as an LF row.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  lines.pos = end + 1;
  ++lines.number;
  return true;
}

// An empty line counts as blank too, since the search then finds nothing.
bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The first two words of a line and whether there are more.
int split(std::string_view line, std::string_view words[2]) {
  // Words past the second are counted but not stored; entries for words that are absent stay as
  // the caller had them.
  int count = 0;
  size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) return count;
    size_t end = line.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = line.size();
    if (count < 2) words[count] = line.substr(pos, end - pos);
    ++count;
    pos = end;
  }
}

// Returns false in every case, so that a check can report and leave in one statement.
bool fail(char* error, size_t error_size, int32_t line, const std::string& what) {
  if (error && error_size > 0)
    std::snprintf(error, error_size, "line %d: %s", static_cast<int>(line), what.c_str());
  return false;
}

}  // namespace

bool map_text_check(std::string_view text, int32_t max_side, MapLayout* layout, char* error,
                    size_t error_size) {
  if (text.empty()) return fail(error, error_size, 1, "empty map file");
  Lines lines{text};
  std::string_view line;
  int32_t width = -1, height = -1;
  bool typed = false;
  while (true) {
    if (!next_line(lines, line))
      return fail(error, error_size, lines.number, "missing \"map\" line before the rows");
    std::string_view words[2];
    const int count = split(line, words);
    if (count == 0) continue;
    // Only the word alone ends the header; "map x" goes on to be refused as an unknown field.
    if (count == 1 && words[0] == "map") break;
    if (count != 2)
      return fail(error, error_size, lines.number,
                  "expected a header line such as \"width 512\", got " + quoted_text(line));
    if (words[0] == "type") {
      if (words[1] != "octile")
        return fail(error, error_size, lines.number, "unsupported map type " + quoted_text(words[1]));
      typed = true;
    } else if (words[0] == "width" || words[0] == "height") {
      int32_t value = 0;
      const auto [end, ec] = std::from_chars(words[1].data(), words[1].data() + words[1].size(), value);
      // The end test refuses trailing characters as in "512x", and ec catches numbers too big for
      // int32_t. A repeated field overwrites the earlier value.
      if (ec != std::errc() || end != words[1].data() + words[1].size() || value < 1 || value > max_side)
        return fail(error, error_size, lines.number,
                    "bad " + std::string(words[0]) + " " + quoted_text(words[1]) + " (1 to " +
                        std::to_string(max_side) + ")");
      (words[0] == "width" ? width : height) = value;
    } else {
      return fail(error, error_size, lines.number, "unknown header field " + quoted_text(words[0]));
    }
  }
  if (!typed) return fail(error, error_size, lines.number, "missing \"type octile\" line");
  if (width < 0) return fail(error, error_size, lines.number, "missing \"width\" line");
  if (height < 0) return fail(error, error_size, lines.number, "missing \"height\" line");
  layout->width = width;
  layout->height = height;
  // The cursor stands just past the "map" line. For "type octile", "height 1", "width 3" and "map"
  // with LF ends that is 12 + 9 + 8 + 4 = 33.
  layout->first_row = lines.pos;
  // The layout is already filled in at this point, so it means something only when the result is
  // true.
  for (int32_t y = 0; y < height; ++y) {
    if (!next_line(lines, line))
      return fail(error, error_size, lines.number,
                  "the map ends after " + std::to_string(y) + " of " + std::to_string(height) + " rows");
    if (static_cast<int64_t>(line.size()) != width)
      return fail(error, error_size, lines.number,
                  "row " + std::to_string(y) + " has " + std::to_string(line.size()) + " cells, expected " +
                      std::to_string(width));
  }
  while (next_line(lines, line))
    if (!blank(line))
      return fail(error, error_size, lines.number, "text after the last map row: " + quoted_text(line));
  return true;
}
