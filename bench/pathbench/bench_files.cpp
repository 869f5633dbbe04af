/*
 * Turns the text of a map file and of its scenario file into checked values. The map itself comes
 * from the shared reader, while scenarios are read here line by line through a LineReader, whose
 * number goes into each message and each Scenario. The map must be parsed first, because every
 * problem is compared with its name, size and cells. The first fault ends the parse through fail,
 * so a caller gets the complete list or none.
 */
#include "bench/pathbench/bench_files.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pathbench {
namespace {

using map_file::fail;
using map_file::LineReader;
using map_file::next_line;
using map_file::quoted;
using map_file::split_fields;

// from_chars stops at the first character that does not fit and still reports success, so the end
// pointer is compared too: "12x" is refused instead of read as 12. An empty field, a leading "+"
// and a number beyond int32_t are refused as well.
bool parse_int(std::string_view field, int32_t& out) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size();
}

// from_chars also accepts "inf" and "nan", hence the finite test. Without it a NaN length would
// get past the caller's "< 0" check, since comparisons with NaN are false.
bool parse_double(std::string_view field, double& out) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size() && std::isfinite(out);
}

}  // namespace

BenchMap parse_map(std::string_view text, const std::string& source) {
  return BenchMap{base_name(source), map_file::parse_map(text, source)};
}

std::vector<Scenario> parse_scenarios(std::string_view text, const std::string& source, const BenchMap& map) {
  LineReader reader{text};
  std::string_view line;
  if (!next_line(reader, line)) fail(source, 1, "empty scenario file");
  {
    const std::vector<std::string_view> fields = split_fields(line);
    if (fields.size() != 2 || fields[0] != "version" || (fields[1] != "1" && fields[1] != "1.0"))
      fail(source, reader.number, "expected \"version 1\", got " + quoted(line));
  }
  std::vector<Scenario> scenarios;
  while (next_line(reader, line)) {
    const std::vector<std::string_view> fields = split_fields(line);
    if (fields.empty()) continue;
    // The exact count makes the fixed indexes 0 to 8 used below valid.
    if (fields.size() != 9)
      fail(source, reader.number,
           "expected 9 fields, got " + std::to_string(fields.size()) + ": " + quoted(line));
    Scenario s;
    s.line = reader.number;
    int32_t width = 0;
    int32_t height = 0;
    struct IntField {
      int32_t* out;
      const char* name;
    };
    // The position in this table is the field's index on the line. The null entry holds the place
    // of field 1, the map name, which is text and gets compared further down.
    const IntField ints[] = {{&s.bucket, "bucket"},   {nullptr, ""},           {&width, "map width"},
                             {&height, "map height"}, {&s.start_x, "start x"}, {&s.start_y, "start y"},
                             {&s.goal_x, "goal x"},   {&s.goal_y, "goal y"}};
    for (size_t i = 0; i < 8; ++i) {
      if (!ints[i].out) continue;
      if (!parse_int(fields[i], *ints[i].out))
        fail(source, reader.number, std::string("bad ") + ints[i].name + " " + quoted(fields[i]));
    }
    if (!parse_double(fields[8], s.optimal_length) || s.optimal_length < 0)
      fail(source, reader.number, "bad optimal length " + quoted(fields[8]));
    if (s.bucket < 0) fail(source, reader.number, "negative bucket " + std::to_string(s.bucket));
    const std::string field_map = base_name(std::string(fields[1]));
    if (field_map != map.file_name)
      fail(source, reader.number, "problem for map " + quoted(field_map) + ", not " + quoted(map.file_name));
    // From here on width and height equal the map's, so the endpoint test below can use them as
    // its bounds.
    if (width != map.cells.width || height != map.cells.height)
      fail(source, reader.number,
           "map size " + std::to_string(width) + "x" + std::to_string(height) + " does not match the map's " +
               std::to_string(map.cells.width) + "x" + std::to_string(map.cells.height));
    struct Endpoint {
      int32_t x, y;
      const char* name;
    };
    for (const Endpoint& e :
         {Endpoint{s.start_x, s.start_y, "start"}, Endpoint{s.goal_x, s.goal_y, "goal"}}) {
      const std::string cell = "(" + std::to_string(e.x) + ", " + std::to_string(e.y) + ")";
      // grid_is_wall also reads outside cells as walls, so this test has to come first for the
      // message to tell the two cases apart.
      if (e.x < 0 || e.y < 0 || e.x >= width || e.y >= height)
        fail(source, reader.number, std::string(e.name) + " " + cell + " lies outside the map");
      if (grid_is_wall(map.cells, e.x, e.y))
        fail(source, reader.number, std::string(e.name) + " " + cell + " is not a passable cell");
    }
    scenarios.push_back(s);
  }
  return scenarios;
}

}  // namespace pathbench
