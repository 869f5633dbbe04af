// The three searches on a small random area with a random sequence of wall
// edits between them: JPS_Fast and A_pathfind must agree with the
// reference reachability wherever the rules promise it, every path they
// return must be valid, HPA_ScanLineFill must meet exactly the targets its
// region offers, and no search may leave memory behind. With the region
// labels on (lazily or at every query), each query is asked again with them
// off and must give the same result and the same list.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "pathfinding/engine/regions/region_labels.h"
#include "pathfinding/engine/jump/jump_search_dispatch.h"
#include "test_support/memory_levels.h"
#include "test_support/grid_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

// Cells just outside the area and on its border come up often.
int32_t take_coordinate(fuzzing::Input& in, int32_t size) {
  const uint8_t how = fuzzing::take_u8(in);
  if (how < 16) return fuzzing::take_any_i32(in);
  return fuzzing::take_range(in, -2, size + 1);
}

bool interior(Cell c, int32_t size) { return c.x >= 1 && c.y >= 1 && c.x <= size - 2 && c.y <= size - 2; }
bool inside(Cell c, int32_t size) { return c.x >= 0 && c.y >= 0 && c.x < size && c.y < size; }

// The 4-connected free region around `start` (empty for a wall).
std::vector<uint8_t> region_of(const GridView& g, Cell start) {
  std::vector<uint8_t> in(g.cells(), 0);
  if (g.wall(start.x, start.y)) return in;
  std::deque<Cell> queue{start};
  in[g.index(start.x, start.y)] = 1;
  while (!queue.empty()) {
    const Cell c = queue.front();
    queue.pop_front();
    const Cell next[4] = {{c.x + 1, c.y}, {c.x - 1, c.y}, {c.x, c.y + 1}, {c.x, c.y - 1}};
    for (const Cell n : next) {
      if (g.wall(n.x, n.y)) continue;
      uint8_t& seen = in[g.index(n.x, n.y)];
      if (!seen) {
        seen = 1;
        queue.push_back(n);
      }
    }
  }
  return in;
}

std::string where(const char* search, Cell s, Cell g, int32_t size) {
  return std::string(search) + " (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") -> (" +
         std::to_string(g.x) + ", " + std::to_string(g.y) + ") in area " + std::to_string(size);
}

bool same_points(const std::vector<PathPoint>& a, const std::vector<PathPoint>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

// The same query on memory that no earlier search has used: the answer
// must not depend on what the table cache or a reused context held.
std::vector<PathPoint> fresh_jps(Cell s, Cell g) {
  node_table_drop_cache();
  PathList list;
  PathList_Init(&list);
  JPS_Fast(s.x, s.y, g.x, g.y, &list);
  std::vector<PathPoint> points = testsupport::points_of(&list);
  PathList_Free(&list);
  return points;
}

std::vector<PathPoint> fresh_astar(Cell s, Cell g) {
  node_table_drop_cache();
  PathContext* context = A_NewPath();
  PathList list;
  PathList_Init(&list);
  A_pathfind(context, s.x, s.y, g.x, g.y, &list);
  std::vector<PathPoint> points = testsupport::points_of(&list);
  PathList_Free(&list);
  return points;
}

// The same query with the diagonal walks stepping cell by cell (the oracle
// of the leaping walks), or leaping, on one machine-code copy.
std::vector<PathPoint> jps_with(Cell s, Cell g, JumpSearchIsa isa, JumpSearchWalk walk) {
  jump_search_choose(isa);
  jump_search_choose_walk(walk);
  PathList list;
  PathList_Init(&list);
  JPS_Fast(s.x, s.y, g.x, g.y, &list);
  std::vector<PathPoint> points = testsupport::points_of(&list);
  PathList_Free(&list);
  jump_search_choose(JumpSearchIsa::Automatic);
  jump_search_choose_walk(JumpSearchWalk::Automatic);
  return points;
}

struct Run {
  int32_t size;
  PathContext* context;
  PathList list;
  bool compare_fresh;  // also run each query on fresh memory
  RegionLabelMode labels;
};

// The answer of `search` with the labels off, as a result and its list.
template <class Search>
void check_without_labels(Run& run, int32_t found, const std::string& at, Search&& search) {
  if (run.labels == RegionLabelMode::Off) return;
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  PathList list;
  PathList_Init(&list);
  const int32_t plain = search(&list);
  const bool same =
      plain == found && same_points(testsupport::points_of(&list), testsupport::points_of(&run.list));
  PathList_Free(&list);
  region_labels_set_mode(g_grid, run.labels);
  FUZZ_CHECK_MSG(same, (at + ": another answer with the region labels off").c_str());
}

void check_jps(Run& run, Cell s, Cell g) {
  const GridView view = testsupport::snapshot_area(run.size);
  PathList_Insert(&run.list, -5, -5);  // a stale point the search must clear
  hardening::settle_derived_maps();
  const hardening::Levels before = hardening::current_levels();
  const int32_t found = JPS_Fast(s.x, s.y, g.x, g.y, &run.list);
  const std::string leak =
      hardening::compare_levels(before, hardening::current_levels(), hardening::Compare::Exact);
  const std::string at = where("JPS_Fast", s, g, run.size);
  FUZZ_CHECK_MSG(leak.empty(), (at + ": " + leak).c_str());
  FUZZ_CHECK_MSG(found == 0 || found == 1, at.c_str());
  if (!found) {
    FUZZ_CHECK_MSG(PathList_Size(&run.list) == 0, at.c_str());
  } else {
    FUZZ_CHECK_MSG(interior(s, run.size), at.c_str());
    const std::string e = testsupport::validate_waypoint_path(view, testsupport::points_of(&run.list), s, g);
    FUZZ_CHECK_MSG(e.empty(), (at + ": " + e).c_str());
  }
  if (interior(s, run.size) && !view.wall(s.x, s.y) && !view.wall(g.x, g.y)) {
    const bool want = testsupport::reachable(view, s, g);
    FUZZ_CHECK_MSG(found == (want ? 1 : 0),
                   (at + (want ? ": missed a path" : ": found a path that does not exist")).c_str());
  }
  check_without_labels(run, found, at, [&](PathList* l) { return JPS_Fast(s.x, s.y, g.x, g.y, l); });
  if (run.compare_fresh)
    FUZZ_CHECK_MSG(same_points(testsupport::points_of(&run.list), fresh_jps(s, g)),
                   (at + ": another path on fresh memory").c_str());
  const std::vector<PathPoint> oracle = jps_with(s, g, JumpSearchIsa::Plain, JumpSearchWalk::CellByCell);
  FUZZ_CHECK_MSG(same_points(testsupport::points_of(&run.list), oracle),
                 (at + ": another path than with the walks cell by cell").c_str());
  for (JumpSearchIsa isa : {JumpSearchIsa::Plain, JumpSearchIsa::Bits})
    FUZZ_CHECK_MSG(same_points(jps_with(s, g, isa, JumpSearchWalk::Leaping), oracle),
                   (at + ": a machine-code copy's leaping walks differ").c_str());
}

void check_astar(Run& run, Cell s, Cell g) {
  const GridView view = testsupport::snapshot_area(run.size);
  PathList_Insert(&run.list, -5, -5);
  const hardening::Levels before = hardening::current_levels();
  const int32_t found = A_pathfind(run.context, s.x, s.y, g.x, g.y, &run.list);
  const std::string leak =
      hardening::compare_levels(before, hardening::current_levels(), hardening::Compare::KeptMemory);
  const std::string at = where("A_pathfind", s, g, run.size);
  FUZZ_CHECK_MSG(leak.empty(), (at + ": " + leak).c_str());
  // Every start inside the area is safe, border and wall cells included.
  const bool want = inside(s, run.size) && testsupport::reachable(view, s, g);
  FUZZ_CHECK_MSG(found == (want ? 1 : 0), at.c_str());
  if (!found) {
    FUZZ_CHECK_MSG(PathList_Size(&run.list) == 0, at.c_str());
  } else {
    const std::string e = testsupport::validate_cell_path(view, testsupport::points_of(&run.list), s, g);
    FUZZ_CHECK_MSG(e.empty(), (at + ": " + e).c_str());
  }
  check_without_labels(run, found, at,
                       [&](PathList* l) { return A_pathfind(run.context, s.x, s.y, g.x, g.y, l); });
  if (run.compare_fresh)
    FUZZ_CHECK_MSG(same_points(testsupport::points_of(&run.list), fresh_astar(s, g)),
                   (at + ": another path from a fresh context").c_str());
}

void check_fill(Run& run, Cell s, Cell t) {
  const GridView view = testsupport::snapshot_area(run.size);
  const hardening::Levels before = hardening::current_levels();
  const int32_t met = HPA_ScanLineFill(s.x, s.y, t.x, t.y);
  const std::string leak =
      hardening::compare_levels(before, hardening::current_levels(), hardening::Compare::Exact);
  const std::string at = where("HPA_ScanLineFill", s, t, run.size);
  FUZZ_CHECK_MSG(leak.empty(), (at + ": " + leak).c_str());
  bool want = false;
  if (inside(s, run.size) && t.y >= 1 && t.y <= run.size - 2 && inside(t, run.size)) {
    const std::vector<uint8_t> region = region_of(view, s);
    want = region[static_cast<size_t>(t.y + 1) * run.size + t.x] != 0;
  }
  FUZZ_CHECK_MSG(met == (want ? 1 : 0), at.c_str());
  if (run.labels != RegionLabelMode::Off) {
    region_labels_set_mode(g_grid, RegionLabelMode::Off);
    const int32_t literal = HPA_ScanLineFill(s.x, s.y, t.x, t.y);
    region_labels_set_mode(g_grid, run.labels);
    FUZZ_CHECK_MSG(literal == met, (at + ": another answer from the literal fill").c_str());
  }
}

// A target the fill can meet: the cell above one of the region's, mostly.
Cell take_target(fuzzing::Input& in, int32_t size) {
  return Cell{take_coordinate(in, size), take_coordinate(in, size)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input in{data, size};
  Run run;
  const uint8_t shape = fuzzing::take_u8(in);
  run.size = 8 * (1 + shape % 8);
  run.compare_fresh = (shape & 0x40) != 0;
  const RegionLabelMode modes[] = {RegionLabelMode::Lazy, RegionLabelMode::Eager, RegionLabelMode::Off,
                                   RegionLabelMode::Eager};
  run.labels = modes[(shape >> 3) & 3];
  region_labels_set_mode(g_grid, run.labels);
  CreateArea(run.size);
  // Start from a random fill, then edit cell by cell.
  const uint32_t density = fuzzing::take_u8(in) % 60;
  uint32_t state = fuzzing::take_u32(in) | 1;
  for (int32_t y = 1; y < run.size - 1; ++y)
    for (int32_t x = 1; x < run.size - 1; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      if (state % 100 < density) AddWall(x, y);
    }
  run.context = A_NewPath();
  FUZZ_CHECK(run.context != nullptr);
  PathList_Init(&run.list);

  for (int32_t step = 0; step < 96 && !fuzzing::exhausted(in); ++step) {
    const uint8_t op = fuzzing::take_u8(in) % 8;
    if (op < 4) {
      // Border walls stay: the searches rely on them.
      const int32_t x = fuzzing::take_range(in, 1, run.size - 2);
      const int32_t y = fuzzing::take_range(in, 1, run.size - 2);
      if (op < 2)
        AddWall(x, y);
      else
        DeleteWall(x, y);
      continue;
    }
    const Cell s{take_coordinate(in, run.size), take_coordinate(in, run.size)};
    const Cell g = op == 7 ? take_target(in, run.size)
                           : Cell{take_coordinate(in, run.size), take_coordinate(in, run.size)};
    if (op == 4) check_jps(run, s, g);
    if (op == 5) check_astar(run, s, g);
    if (op == 6) {
      check_jps(run, s, g);
      check_astar(run, s, g);
    }
    if (op == 7) check_fill(run, s, g);
  }
  PathList_Free(&run.list);
  return 0;
}
