// The playground's built-in maps, made from a name such as "maze-512": the
// same name gives the same cells in the browser and in the native tests.
#ifndef WEB_ENGINE_BUILTIN_MAPS_H
#define WEB_ENGINE_BUILTIN_MAPS_H

#include <cstdint>
#include <string>
#include <vector>

enum class BuiltinKind { kMaze, kRooms, kRandom, kBlank };

struct BuiltinMap {
  BuiltinKind kind = BuiltinKind::kBlank;
  int32_t side = 0;
};

// The sides a built-in map comes in.
inline constexpr int32_t kBuiltinSides[] = {64, 128, 256, 512, 1024};

// "maze-512", "rooms-256", "random-1024", "blank-64"; false for any other
// name or side.
bool ParseBuiltinName(const std::string& name, BuiltinMap* out);

// side * side cells, top row first: 1 wall, 0 free.
//  - maze: the demo's generated maze (tools/maze_gen), scaled to the side;
//  - rooms: square rooms in a lattice, one to three doors per wall;
//  - random: a quarter of the cells walls, at random;
//  - blank: no walls.
std::vector<uint8_t> MakeBuiltinCells(const BuiltinMap& map);

#endif
