// Every export of the pathfinding library called in any order with any
// int32_t arguments, against a model of what the area must then hold:
// CreateArea with sizes from -16 to 4096, wall edits anywhere (the border
// included), wall tests, placeholders, contexts and all three searches.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pathfinding/pathfinding_exports.h"

namespace {

// The area as the exports must show it: the walled border of CreateArea
// and every cell changed since.
struct Model {
  int32_t size = 0;  // 0: no usable area
  std::map<std::pair<int32_t, int32_t>, bool> changed;
  bool wall(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= size || y >= size) return true;
    auto it = changed.find({x, y});
    if (it != changed.end()) return it->second;
    return x == 0 || y == 0 || x == size - 1 || y == size - 1;
  }
};

struct Session {
  Model model;
  PathContext* context = nullptr;  // valid until the next CreateArea
  PathContext* stale = nullptr;    // one made before the latest CreateArea
  PathList list;
  std::vector<uint8_t> bitmap;  // a caller's bitmap for IsWall_S
};

// A coordinate: anywhere, or close to the area where the cells are.
int32_t take_coordinate(fuzzing::Input& in, const Session& s) {
  const uint8_t how = fuzzing::take_u8(in);
  if (how < 64 || s.model.size == 0) return fuzzing::take_any_i32(in);
  return fuzzing::take_range(in, -2, s.model.size + 1);
}

bool is_border(int32_t x, int32_t y, int32_t size) {
  return x == 0 || y == 0 || x == size - 1 || y == size - 1;
}

void do_create(fuzzing::Input& in, Session& s) {
  const uint8_t how = fuzzing::take_u8(in);
  int32_t size;
  if (how < 200) {
    size = 8 * (1 + how % 32);  // the sizes where searches are cheap
  } else {
    size = fuzzing::take_range(in, -16, 4096);
  }
  CreateArea(size);
  s.model = Model{};
  if (s.context) s.stale = s.context;
  s.context = nullptr;
  if (size > 0 && size % 8 == 0) s.model.size = size;
  s.bitmap.assign(static_cast<size_t>(s.model.size) * static_cast<size_t>(s.model.size / 8), 0);
}

void check_wall(const Session& s, int32_t x, int32_t y) {
  const int32_t got = IsWall(x, y);
  const bool want = s.model.wall(x, y);
  FUZZ_CHECK_MSG(got == (want ? 1 : 0), ("IsWall(" + std::to_string(x) + ", " + std::to_string(y) +
                                         ") in area " + std::to_string(s.model.size))
                                            .c_str());
}

void check_path_result(Session& s, int32_t found, const char* what) {
  FUZZ_CHECK_MSG(found == 0 || found == 1, what);
  if (!found) FUZZ_CHECK_MSG(PathList_Size(&s.list) == 0, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input in{data, size};
  Session s;
  PathList_Init(&s.list);
  // Whatever an earlier input left: start from a known area.
  do_create(in, s);
  for (int32_t step = 0; step < 128 && !fuzzing::exhausted(in); ++step) {
    const uint8_t op = fuzzing::take_u8(in) % 13;
    switch (op) {
      case 0: {
        do_create(in, s);
        break;
      }
      case 1:
      case 2: {
        const int32_t x = take_coordinate(in, s), y = take_coordinate(in, s);
        if (op == 1)
          AddWall(x, y);
        else
          DeleteWall(x, y);
        // The border stays walled whatever is asked: the searches rely on it.
        const bool in_area = x >= 0 && y >= 0 && x < s.model.size && y < s.model.size;
        if (in_area && !is_border(x, y, s.model.size)) s.model.changed[{x, y}] = op == 1;
        check_wall(s, x, y);
        break;
      }
      case 3: {
        check_wall(s, take_coordinate(in, s), take_coordinate(in, s));
        break;
      }
      case 4: {
        const int32_t x = take_coordinate(in, s), y = take_coordinate(in, s);
        FUZZ_CHECK(IsWall_S(x, y, nullptr) == 0);
        if (!s.bitmap.empty()) {
          // Mark the cell in the caller's bitmap, then read it back.
          const bool in_area = x >= 0 && y >= 0 && x < s.model.size && y < s.model.size;
          if (in_area) {
            const size_t byte = static_cast<size_t>(y) * static_cast<size_t>(s.model.size / 8) + (x >> 3);
            s.bitmap[byte] ^= static_cast<uint8_t>(0x80u >> (x & 7));
            const bool set = (s.bitmap[byte] >> (7 - (x & 7))) & 1;
            FUZZ_CHECK(IsWall_S(x, y, s.bitmap.data()) == (set ? 1 : 0));
          } else {
            FUZZ_CHECK(IsWall_S(x, y, s.bitmap.data()) == 0);
          }
        }
        break;
      }
      case 5: {
        const int32_t a = fuzzing::take_any_i32(in), b = fuzzing::take_any_i32(in);
        const int32_t c = fuzzing::take_any_i32(in), d = fuzzing::take_any_i32(in);
        FUZZ_CHECK(NewAgent(a, b, c, d) == 0);
        FUZZ_CHECK(JPS(a, b, c, d, fuzzing::take_any_i32(in)) == 0);
        break;
      }
      case 6: {
        PathContext* c = A_NewPath();
        FUZZ_CHECK((c != nullptr) == (s.model.size > 0));
        if (c) s.context = c;
        break;
      }
      case 7:
      case 8: {
        const int32_t sx = take_coordinate(in, s), sy = take_coordinate(in, s);
        const int32_t gx = take_coordinate(in, s), gy = take_coordinate(in, s);
        PathList_Insert(&s.list, 3, 3);
        const int32_t found = JPS_Fast(sx, sy, gx, gy, op == 7 ? &s.list : nullptr);
        if (op == 8) {
          FUZZ_CHECK(found == 0);
        } else {
          check_path_result(s, found, "JPS_Fast");
          if (s.model.size == 0) FUZZ_CHECK(found == 0);
        }
        break;
      }
      case 9:
      case 10: {
        const int32_t sx = take_coordinate(in, s), sy = take_coordinate(in, s);
        const int32_t gx = take_coordinate(in, s), gy = take_coordinate(in, s);
        // A* cost grows with the area it may explore; big areas get the
        // cheap searches only.
        if (s.model.size > 256) break;
        PathList_Insert(&s.list, 3, 3);
        PathContext* context = op == 9 ? s.context : nullptr;
        const int32_t found = A_pathfind(context, sx, sy, gx, gy, &s.list);
        check_path_result(s, found, "A_pathfind");
        if (!context) FUZZ_CHECK(found == 0);
        FUZZ_CHECK(A_pathfind(s.context, sx, sy, gx, gy, nullptr) == 0);
        if (s.stale) {
          PathList_Insert(&s.list, 3, 3);
          FUZZ_CHECK(A_pathfind(s.stale, sx, sy, gx, gy, &s.list) == 0);
          FUZZ_CHECK(PathList_Size(&s.list) == 0);
        }
        break;
      }
      case 11: {
        const int32_t x = take_coordinate(in, s), y = take_coordinate(in, s);
        const int32_t tx = take_coordinate(in, s), ty = take_coordinate(in, s);
        // A fill costs the whole region: on the big areas it would take
        // most of the fuzzing time for no new paths through the code.
        if (s.model.size > 512) break;
        const int32_t met = HPA_ScanLineFill(x, y, tx, ty);
        FUZZ_CHECK(met == 0 || met == 1);
        if (s.model.size == 0 || ty < 1) FUZZ_CHECK(met == 0);
        break;
      }
      default: {
        // The wall maps agree with the model all over a small area.
        if (s.model.size == 0 || s.model.size > 64) {
          check_wall(s, 0, 0);
          break;
        }
        for (int32_t y = -1; y <= s.model.size; ++y)
          for (int32_t x = -1; x <= s.model.size; ++x) check_wall(s, x, y);
        break;
      }
    }
  }
  PathList_Free(&s.list);
  return 0;
}
