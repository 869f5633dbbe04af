// The any-angle search on the shared benchmark maps (skipped without
// them): on sampled .scen lines (corner convention) the length lies between
// the straight-line distance and the octile optimum without corner cutting
// that the line gives, and the path is legal; and on windows cut out of
// each map, the lengths match the reference from the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid/corvath_grid.h"
#include "tests/any_angle/any_angle_reference.h"

namespace {

namespace fs = std::filesystem;

// Checks any-angle paths on real maps in two ways: against bounds taken from the scenario files,
// and against exact reference lengths on small windows. The map directory comes from
// CORVATH_BENCHMARKS or else from the build's default, and both tests skip when it holds no map
// with a .scen file beside it. load parses a map through the C API and reads the walls back, so
// that the reference judges the same cells the search sees. The reference works in half cells,
// which keeps both corners and centres in whole numbers.
std::string benchmark_dir() {
  if (const char* env = std::getenv("CORVATH_BENCHMARKS")) return env;
  return CORVATH_BENCHMARK_DIR;
}

// Binary mode hands the parser the file's bytes without newline translation. A file that cannot be
// opened gives an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ScenLine {
  int32_t sx, sy, gx, gy;
  double octile;
};

// Bucket, map name and size are read only to step over them. A line that does not parse in full is
// left out.
std::vector<ScenLine> read_scen(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::vector<ScenLine> lines;
  std::getline(in, line);  // version
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int bucket, width, height;
    std::string map;
    ScenLine s{};
    if (fields >> bucket >> map >> width >> height >> s.sx >> s.sy >> s.gx >> s.gy >> s.octile)
      lines.push_back(s);
  }
  return lines;
}

// Owns both handles and frees them when it goes out of scope, also after a load that failed
// halfway. It is passed by reference, since a copy would free the same handles twice.
struct Loaded {
  corvath_grid* grid = nullptr;
  corvath_search* search = nullptr;
  anyref::Walls walls;
  ~Loaded() {
    corvath_search_free(search);
    corvath_grid_free(grid);
  }
};

bool load(const fs::path& map, Loaded& out) {
  const std::string text = read_file(map);
  if (corvath_grid_load_map_text(text.data(), text.size(), &out.grid, nullptr, 0) != CORVATH_OK) return false;
  if (corvath_search_create(&out.search) != CORVATH_OK) return false;
  int32_t w = 0, h = 0;
  corvath_grid_size(out.grid, &w, &h);
  out.walls.width = w;
  out.walls.height = h;
  // The cast comes first so that the product is computed in size_t.
  out.walls.cells.resize(static_cast<size_t>(w) * h);
  return corvath_grid_get_cells(out.grid, out.walls.cells.data(), static_cast<size_t>(w)) == CORVATH_OK;
}

std::vector<fs::path> maps() {
  std::vector<fs::path> found;
  const fs::path dir = benchmark_dir();
  if (!fs::is_directory(dir)) return found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".map" && fs::exists(entry.path().string() + ".scen"))
      found.push_back(entry.path());
  // Directory order is unspecified, and the window test draws from one generator across all maps,
  // so the order decides which windows each map gets.
  std::sort(found.begin(), found.end());
  return found;
}

corvath_query query(int32_t sx, int32_t sy, int32_t gx, int32_t gy, uint32_t flags) {
  corvath_query q = corvath_query_init();
  q.method = CORVATH_METHOD_ANY_ANGLE;
  q.start_x = sx;
  q.start_y = sy;
  q.goal_x = gx;
  q.goal_y = gy;
  q.flags = flags;
  return q;
}

TEST(AnyAngleMaps, ScenarioLengthsLieBetweenStraightLineAndOctile) {
  const std::vector<fs::path> all = maps();
  if (all.empty()) GTEST_SKIP() << "no benchmark maps at " << benchmark_dir();
  // Every line is for pathbench; a test samples them.
  const size_t per_map = 60;
  for (const fs::path& map : all) {
    SCOPED_TRACE(map.filename().string());
    Loaded l;
    ASSERT_TRUE(load(map, l));
    const std::vector<ScenLine> lines = read_scen(map.string() + ".scen");
    // About 60 lines spread over the file: 1000 lines give a step of 16 and so 63 queries. The
    // minimum of 1 keeps the loop moving when there are fewer than 60 lines.
    const size_t step = std::max<size_t>(1, lines.size() / per_map);
    for (size_t i = 0; i < lines.size(); i += step) {
      const ScenLine& s = lines[i];
      // The version line is not in the list and file lines count from 1, hence i + 2, as long as
      // read_scen left no line out.
      SCOPED_TRACE("line " + std::to_string(i + 2));
      const corvath_query q = query(s.sx, s.sy, s.gx, s.gy, 0);
      ASSERT_EQ(corvath_find_path(l.search, l.grid, &q), CORVATH_OK);
      double length = 0;
      corvath_path_length(l.search, &length);
      const double straight = std::hypot(s.gx - s.sx, s.gy - s.sy);
      EXPECT_GE(length, straight - 1e-9);
      // A looser margin than for the lower bound, because the optimum comes from decimal text with
      // limited digits.
      EXPECT_LE(length, s.octile + 1e-6);
      const corvath_real_point* points = nullptr;
      size_t count = 0;
      corvath_path_real_points(l.search, &points, &count);
      double summed = 0;
      for (size_t k = 1; k < count; ++k) {
        // Doubling turns the points into the reference's whole half-cell units, so legality is
        // decided on integers.
        const anyref::Point a{std::llround(points[k - 1].x * 2), std::llround(points[k - 1].y * 2)};
        const anyref::Point b{std::llround(points[k].x * 2), std::llround(points[k].y * 2)};
        ASSERT_TRUE(anyref::legal(l.walls, a, b)) << "segment " << k;
        summed += anyref::distance(a, b);
      }
      // Ties the reported length to the waypoints returned, with a tolerance that grows with the
      // length.
      EXPECT_NEAR(summed, length, 1e-9 * std::max(1.0, length));
    }
  }
}

TEST(AnyAngleMaps, WindowsOfEachMapMatchTheReference) {
  const std::vector<fs::path> all = maps();
  if (all.empty()) GTEST_SKIP() << "no benchmark maps at " << benchmark_dir();
  // A fixed seed, so the same maps give the same windows on each run.
  std::mt19937 rng(7);
  constexpr int32_t kSide = 14;
  for (const fs::path& map : all) {
    SCOPED_TRACE(map.filename().string());
    Loaded l;
    ASSERT_TRUE(load(map, l));
    for (int32_t window = 0; window < 4; ++window) {
      // The offset is at most width - 15, which keeps the window inside the map. Maps must be
      // larger than 14 on both sides.
      const int32_t x0 = static_cast<int32_t>(rng() % (l.walls.width - kSide));
      const int32_t y0 = static_cast<int32_t>(rng() % (l.walls.height - kSide));
      // The same wall bytes go into the reference's grid and the library's. The window's edge
      // bounds both, so lengths hold for the window alone and may differ from those on the full
      // map.
      anyref::Walls cut;
      cut.width = cut.height = kSide;
      cut.cells.resize(kSide * kSide);
      corvath_grid* grid = nullptr;
      ASSERT_EQ(corvath_grid_create(kSide, kSide, &grid), CORVATH_OK);
      for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
          const uint8_t wall = l.walls.cells[static_cast<size_t>(y0 + y) * l.walls.width + x0 + x];
          cut.cells[static_cast<size_t>(y) * kSide + x] = wall;
          corvath_grid_set_wall(grid, x, y, wall);
        }
      for (int32_t k = 0; k < 6; ++k) {
        const int32_t sx = static_cast<int32_t>(rng() % kSide), sy = static_cast<int32_t>(rng() % kSide);
        const int32_t gx = static_cast<int32_t>(rng() % kSide), gy = static_cast<int32_t>(rng() % kSide);
        if (cut.wall(sx, sy) || cut.wall(gx, gy)) continue;
        const bool centres = k % 2 == 1;
        const int64_t o = centres ? 1 : 0;
        // Even rounds run between corners and odd ones between centres: cell 3 becomes 6 or 7 half
        // cells, that is 3.0 or 3.5.
        const double expected = anyref::shortest(cut, {2 * sx + o, 2 * sy + o}, {2 * gx + o, 2 * gy + o});
        const corvath_query q = query(sx, sy, gx, gy, centres ? CORVATH_QUERY_CENTRES : 0u);
        // The map's search is reused on each window's grid, so it also has to cope with a change
        // of grid and size between queries.
        const corvath_status status = corvath_find_path(l.search, grid, &q);
        SCOPED_TRACE("window at (" + std::to_string(x0) + ", " + std::to_string(y0) + ") query " +
                     std::to_string(k));
        // The reference reports an unreachable goal as a negative length.
        if (expected < 0) {
          EXPECT_EQ(status, CORVATH_NO_PATH);
          continue;
        }
        ASSERT_EQ(status, CORVATH_OK);
        double length = 0;
        corvath_path_length(l.search, &length);
        EXPECT_NEAR(length, expected, 1e-9 * std::max(1.0, expected));
      }
      corvath_grid_free(grid);
    }
  }
}

}  // namespace
