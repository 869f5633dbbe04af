#include "tools/map_file/map_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace map_file {
namespace {

bool parse_int(std::string_view field, int32_t& out) {
  auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size();
}

bool is_free_char(char c) { return c == '.' || c == 'G' || c == 'S'; }

}  // namespace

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

void fail(const std::string& source, int32_t line, const std::string& what) {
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

std::string quoted(std::string_view text) {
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

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open file: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return std::move(text).str();
}

MapGrid parse_map(std::string_view text, const std::string& source) {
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

  MapGrid map;
  map.width = width;
  map.height = height;
  map.walls.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    if (!next_line(reader, line))
      fail(source, reader.number,
           "the map ends after " + std::to_string(y) + " of " + std::to_string(height) + " rows");
    if (static_cast<int64_t>(line.size()) != width)
      fail(source, reader.number,
           "row " + std::to_string(y) + " has " + std::to_string(line.size()) + " cells, expected " +
               std::to_string(width));
    uint8_t* row = map.walls.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) row[x] = is_free_char(line[static_cast<size_t>(x)]) ? 0 : 1;
  }
  while (next_line(reader, line))
    if (!is_blank(line)) fail(source, reader.number, "text after the last map row: " + quoted(line));
  return map;
}

}  // namespace map_file
