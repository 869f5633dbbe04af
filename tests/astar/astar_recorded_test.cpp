// Every A_pathfind result on a fixed set of grids and queries, compared
// with the results recorded in recorded_paths.txt. Speed work on the search,
// the heap or the node table must not change a single path.
//
// To record again (only when a change of results is intended):
//   CORVATH_RECORD_PATHS=1 ./astar_recorded_test
// rewrites the file in the source tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/astar/astar_run.h"

namespace {

using astar_test::Cell;
using astar_test::Outcome;
using astar_test::search;

struct RecordedGrid {
  int32_t size;
  int32_t walls_per_mille;
  uint32_t seed;
  int32_t queries;
};

// Small and large, open and crowded; the seeds are fixed for good.
const RecordedGrid kGrids[] = {
    {16, 0, 1, 20},    {16, 200, 2, 20},   {24, 300, 3, 20},   {32, 100, 4, 25},   {32, 350, 5, 25},
    {48, 250, 6, 25},  {64, 0, 7, 25},     {64, 150, 8, 25},   {64, 300, 9, 25},   {64, 420, 10, 25},
    {96, 200, 11, 20}, {128, 100, 12, 20}, {128, 250, 13, 20}, {128, 380, 14, 20}, {192, 300, 15, 15},
    {256, 50, 16, 12}, {256, 200, 17, 12}, {256, 320, 18, 12}, {256, 400, 19, 12}, {512, 250, 20, 6},
    {512, 330, 21, 6}, {1024, 250, 22, 4}, {1024, 360, 23, 4},
};

// Walls and queries come straight from mt19937 output, which the language
// fixes, so the grids are the same with any standard library.
uint32_t below(std::mt19937& rng, uint32_t n) { return static_cast<uint32_t>(rng() % n); }

void build_grid(const RecordedGrid& g, std::mt19937& rng) {
  CreateArea(g.size);
  for (int32_t y = 1; y < g.size - 1; ++y)
    for (int32_t x = 1; x < g.size - 1; ++x)
      if (below(rng, 1000) < static_cast<uint32_t>(g.walls_per_mille)) AddWall(x, y);
}

// Mostly free interior cells; now and then a wall or a border cell, and a
// start that equals its goal.
Cell pick(std::mt19937& rng, int32_t size, bool must_be_free) {
  for (;;) {
    Cell c{static_cast<int32_t>(below(rng, static_cast<uint32_t>(size))),
           static_cast<int32_t>(below(rng, static_cast<uint32_t>(size)))};
    if (!must_be_free || !IsWall(c.x, c.y)) return c;
  }
}

uint64_t fnv1a(uint64_t h, int32_t v) {
  for (int32_t i = 0; i < 4; ++i) {
    h ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    h *= 1099511628211ull;
  }
  return h;
}

std::string record_line(size_t grid, int32_t query, Cell s, Cell g, const Outcome& o) {
  uint64_t h = fnv1a(14695981039346656037ull, o.found);
  for (const PathPoint& p : o.path) h = fnv1a(fnv1a(h, p.X), p.Y);
  char line[160];
  std::snprintf(line, sizeof line, "grid %zu query %d (%d,%d)->(%d,%d) found %d points %zu digest %016llx",
                grid, query, s.x, s.y, g.x, g.y, o.found, o.path.size(), static_cast<unsigned long long>(h));
  return line;
}

std::vector<std::string> run_all() {
  std::vector<std::string> lines;
  for (size_t i = 0; i < std::size(kGrids); ++i) {
    const RecordedGrid& g = kGrids[i];
    std::mt19937 rng(g.seed);
    build_grid(g, rng);
    PathContext* context = A_NewPath();
    EXPECT_NE(context, nullptr);
    for (int32_t q = 0; q < g.queries; ++q) {
      const uint32_t kind = below(rng, 10);
      Cell s = pick(rng, g.size, kind != 0);
      Cell t = kind == 1 ? s : pick(rng, g.size, kind != 2);
      lines.push_back(record_line(i, q, s, t, search(context, s, t)));
    }
  }
  return lines;
}

TEST(AstarRecordedPaths, ResultsMatchTheRecording) {
  const std::vector<std::string> lines = run_all();
  const char* record = std::getenv("CORVATH_RECORD_PATHS");
  if (record && std::string(record) == "1") {
    std::ofstream out(CORVATH_RECORDED_PATHS_FILE);
    ASSERT_TRUE(out) << "cannot write " << CORVATH_RECORDED_PATHS_FILE;
    for (const std::string& l : lines) out << l << '\n';
    GTEST_SKIP() << "recorded " << lines.size() << " results to " << CORVATH_RECORDED_PATHS_FILE;
  }
  std::ifstream in(CORVATH_RECORDED_PATHS_FILE);
  ASSERT_TRUE(in) << "missing " << CORVATH_RECORDED_PATHS_FILE;
  std::vector<std::string> recorded;
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) recorded.push_back(l);
  ASSERT_EQ(recorded.size(), lines.size());
  int32_t differences = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == recorded[i]) continue;
    if (++differences <= 10) ADD_FAILURE() << "recorded: " << recorded[i] << "\n     now: " << lines[i];
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
