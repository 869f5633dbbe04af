// The .map text format: "type octile", "height H", "width W" in any
// order, "map", then H rows of exactly W cells ('.', 'G' and 'S' free,
// every other character a wall). LF or CRLF line ends, a missing final
// newline and blank lines after the rows are fine.
//
// Checked in full before a single cell is written, so that a bad file
// leaves the grid it was meant for unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct MapLayout {
  int32_t width = 0;
  int32_t height = 0;
  size_t first_row = 0;  // offset of the first row's line in the text
};

// True when `text` is a well-formed map of sides 1 to max_side. Otherwise
// false, with "line N: what" written to `error` (when not null, cut to
// error_size bytes including the terminating zero).
bool map_text_check(std::string_view text, int32_t max_side, MapLayout* layout, char* error,
                    size_t error_size);

inline bool map_cell_is_free(char c) { return c == '.' || c == 'G' || c == 'S'; }

// Hands `row(y, cells)` each row of a checked map, cells being its W
// characters.
template <class Row>
void map_text_rows(std::string_view text, const MapLayout& layout, Row&& row) {
  size_t pos = layout.first_row;
  for (int32_t y = 0; y < layout.height; ++y) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    row(y, text.data() + pos);
    pos = end + 1;
  }
}
