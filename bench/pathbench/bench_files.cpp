#include "bench/pathbench/bench_files.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pathbench {
namespace {

struct LineReader {
  std::string_view text;
  size_t pos = 0;
  int32_t number = 0;
};

// Next line without its line end; false at the end of the text.
bool next_line(LineReader& reader, std::string_view& line) {
  if (reader.pos >= reader.text.size()) return false;
  size_t end = reader.text.find('\n', reader.pos);
  if (end == std::string_view::npos) end = reader.text.size();
  line = reader.text.substr(reader.pos, end - reader.pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  reader.pos = end + 1;
  reader.number += 1;
  return true;
}

[[noreturn]] void fail(const std::string& source, int32_t line, const std::string& what) {
  throw std::runtime_error(source + ":" + std::to_string(line) + ": " + what);
}

bool is_blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", pos);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

bool parse_int(std::string_view field, int32_t& out) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size();
}

bool parse_double(std::string_view field, double& out) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size() && std::isfinite(out);
}

std::string quoted(std::string_view text) {
  constexpr size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  if (text.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

bool is_free_char(char c) { return c == '.' || c == 'G' || c == 'S'; }

}  // namespace

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return std::move(text).str();
}

BenchMap parse_map(std::string_view text, const std::string& source) {
  if (text.empty()) fail(source, 1, "empty map file");
  LineReader reader{text};
  std::string_view line;
  int32_t width = -1;
  int32_t height = -1;
  bool has_type = false;
  while (true) {
    if (!next_line(reader, line)) fail(source, reader.number, "missing \"map\" line before the rows");
    const std::vector<std::string_view> fields = split_fields(line);
    if (fields.empty()) continue;
    if (fields.size() == 1 && fields[0] == "map") break;
    if (fields.size() != 2)
      fail(source, reader.number, "expected a header line such as \"width 512\", got " + quoted(line));
    if (fields[0] == "type") {
      if (fields[1] != "octile") fail(source, reader.number, "unsupported map type " + quoted(fields[1]));
      has_type = true;
    } else if (fields[0] == "width" || fields[0] == "height") {
      int32_t value = 0;
      if (!parse_int(fields[1], value) || value < 1 || value > kMaxMapSide)
        fail(source, reader.number,
             "bad " + std::string(fields[0]) + " " + quoted(fields[1]) + " (1 to " +
                 std::to_string(kMaxMapSide) + ")");
      (fields[0] == "width" ? width : height) = value;
    } else {
      fail(source, reader.number, "unknown header field " + quoted(fields[0]));
    }
  }
  if (!has_type) fail(source, reader.number, "missing \"type octile\" line");
  if (width < 0) fail(source, reader.number, "missing \"width\" line");
  if (height < 0) fail(source, reader.number, "missing \"height\" line");

  BenchMap map;
  map.file_name = base_name(source);
  map.cells.width = width;
  map.cells.height = height;
  map.cells.walls.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    if (!next_line(reader, line))
      fail(source, reader.number,
           "the map ends after " + std::to_string(y) + " of " + std::to_string(height) + " rows");
    if (static_cast<int64_t>(line.size()) != width)
      fail(source, reader.number,
           "row " + std::to_string(y) + " has " + std::to_string(line.size()) + " cells, expected " +
               std::to_string(width));
    uint8_t* row = map.cells.walls.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) row[x] = is_free_char(line[static_cast<size_t>(x)]) ? 0 : 1;
  }
  while (next_line(reader, line))
    if (!is_blank(line)) fail(source, reader.number, "text after the last map row: " + quoted(line));
  return map;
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
