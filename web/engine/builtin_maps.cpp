/*
 * Builds the playground's named maps as wall bytes. ParseBuiltinName turns a name into a kind and
 * a side, and MakeBuiltinCells passes the side to the matching generator or returns an all-zero
 * grid for a blank map. The random draws start from fixed seeds, so changing their order or number
 * changes the map behind a name.
 */
#include "web/engine/builtin_maps.h"

#include <algorithm>
#include <cstdlib>

#include "tools/maze_gen/maze_generate.h"
#include "tools/maze_gen/split_mix.h"

namespace {

std::vector<uint8_t> Maze(int32_t side) {
  MazeParams params;  // the demo's maze at 1024
  params.side = side;
  if (side < 256) {
    params.corridor = 3;
    params.wall = 1;
  }
  // The extra openings follow the area, plus two so that small mazes get some: 62 at side 1024, 17
  // at 512, and 0 + 2 at 64.
  params.loops = static_cast<int32_t>(60ll * side * side / (1024 * 1024)) + 2;
  std::vector<uint8_t> cells = GenerateMaze(params);
  // GenerateMaze marks free cells with 1, while here 1 means wall, so the values are swapped.
  for (uint8_t& c : cells) c = c ? 0 : 1;
  return cells;
}

std::vector<uint8_t> Rooms(int32_t side) {
  // The pitch is 32, 16 or 8, which divides each built-in side, so the last wall line falls on the
  // last row and column: at side 64 the lines are 7, 15 and so on to 63.
  const int32_t room = side >= 512 ? 31 : side >= 128 ? 15 : 7;
  const int32_t pitch = room + 1;
  std::vector<uint8_t> cells(static_cast<size_t>(side) * side, 0);
  auto at = [&](int32_t x, int32_t y) -> uint8_t& { return cells[static_cast<size_t>(y) * side + x]; };
  for (int32_t i = pitch - 1; i < side; i += pitch) {
    for (int32_t j = 0; j < side; ++j) {
      at(i, j) = 1;
      at(j, i) = 1;
    }
  }
  SplitMix64 random{0x5EED0002u};
  // Doors in each wall segment between two neighbouring rooms.
  for (int32_t line = pitch - 1; line < side; line += pitch) {
    for (int32_t begin = 0; begin < side; begin += pitch) {
      int32_t length = std::min(room, side - begin);
      for (int32_t vertical = 0; vertical < 2; ++vertical) {
        int32_t doors = 1 + static_cast<int32_t>(random.Below(3));
        for (int32_t d = 0; d < doors; ++d) {
          int32_t width = 1 + static_cast<int32_t>(random.Below(2));
          // The door must end inside its segment and not cut into the crossing wall: with length 7
          // and width 2 the offset is 0 to 5. Doors may overlap, so fewer gaps than drawn can
          // result.
          int32_t offset =
              static_cast<int32_t>(random.Below(static_cast<uint32_t>(std::max(1, length - width + 1))));
          for (int32_t k = offset; k < offset + width && k < length; ++k) {
            if (vertical)
              at(line, begin + k) = 0;
            else
              at(begin + k, line) = 0;
          }
        }
      }
    }
  }
  return cells;
}

std::vector<uint8_t> RandomWalls(int32_t side) {
  std::vector<uint8_t> cells(static_cast<size_t>(side) * side, 0);
  SplitMix64 random{0x5EED0003u};
  for (uint8_t& c : cells) c = random.Below(4) == 0 ? 1 : 0;
  return cells;
}

}  // namespace

bool ParseBuiltinName(const std::string& name, BuiltinMap* out) {
  const struct {
    const char* prefix;
    BuiltinKind kind;
  } kinds[] = {{"maze-", BuiltinKind::kMaze},
               {"rooms-", BuiltinKind::kRooms},
               {"random-", BuiltinKind::kRandom},
               {"blank-", BuiltinKind::kBlank}};
  for (const auto& k : kinds) {
    std::string prefix = k.prefix;
    if (name.rfind(prefix, 0) != 0) continue;
    std::string digits = name.substr(prefix.size());
    for (int32_t side : kBuiltinSides) {
      // Comparing the text itself refuses forms such as "0512" or "512x" that a number parser
      // might let through.
      if (digits == std::to_string(side)) {
        *out = {k.kind, side};
        return true;
      }
    }
  }
  return false;
}

std::vector<uint8_t> MakeBuiltinCells(const BuiltinMap& map) {
  switch (map.kind) {
    case BuiltinKind::kMaze: return Maze(map.side);
    case BuiltinKind::kRooms: return Rooms(map.side);
    case BuiltinKind::kRandom: return RandomWalls(map.side);
    case BuiltinKind::kBlank: break;
  }
  return std::vector<uint8_t>(static_cast<size_t>(map.side) * map.side, 0);
}
