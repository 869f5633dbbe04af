/*
 * Checks the maze generator, the .map reader and the conversion of a map to RGB pixels. The
 * generator's cells hold 1 for free and 0 for wall, while the walls of a MapGrid hold 1 for wall
 * and 0 for free, so the tests read the two the opposite way round; in both pixel forms free is
 * 255 and wall is 0. Connectivity is judged by a flood written here, independent of the generator.
 * Apart from the benchmark map, which is skipped when absent, the inputs are built in memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/map_to_bmp/map_image.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

// 4-connected flood from the first free cell; the count of cells reached.
size_t reached(const std::vector<uint8_t>& cells, int32_t side) {
  std::vector<uint8_t> seen(cells.size(), 0);
  size_t first = 0;
  while (first < cells.size() && !cells[first]) ++first;
  if (first == cells.size()) return 0;
  std::deque<size_t> queue{first};
  // A cell is marked when it is queued, not when it is taken out. Otherwise two neighbours could
  // both queue it and the count would be too high.
  seen[first] = 1;
  size_t count = 0;
  while (!queue.empty()) {
    size_t c = queue.front();
    queue.pop_front();
    ++count;
    int32_t x = static_cast<int32_t>(c % side), y = static_cast<int32_t>(c / side);
    const int32_t d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : d) {
      int32_t nx = x + s[0], ny = y + s[1];
      // The bounds test has to come before the index: -1 converted to size_t would be a huge
      // offset. It also stops a step left from x = 0 from landing on the end of the row above.
      if (nx < 0 || ny < 0 || nx >= side || ny >= side) continue;
      size_t n = static_cast<size_t>(ny) * side + nx;
      if (cells[n] && !seen[n]) {
        seen[n] = 1;
        queue.push_back(n);
      }
    }
  }
  return count;
}

TEST(MazeGen, EveryCorridorCellIsReachable) {
  for (uint64_t seed : {uint64_t{1}, uint64_t{7}, uint64_t{123456789}}) {
    for (int32_t loops : {0, 60}) {
      MazeParams params;
      params.seed = seed;
      params.loops = loops;
      std::vector<uint8_t> cells = GenerateMaze(params);
      ASSERT_EQ(cells.size(), size_t{1024} * 1024);
      size_t free_cells = 0;
      // Free cells hold 1, so the sum is their number.
      for (uint8_t c : cells) free_cells += c;
      EXPECT_GT(free_cells, cells.size() / 2) << "corridors should dominate";
      // The flood starts from one cell, so equal counts mean that all free cells form a single
      // 4-connected region.
      EXPECT_EQ(reached(cells, 1024), free_cells) << "seed " << seed << " loops " << loops;
      for (int32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(cells[i], 0);                                     // top
        ASSERT_EQ(cells[size_t{1023} * 1024 + i], 0);               // bottom
        ASSERT_EQ(cells[static_cast<size_t>(i) * 1024], 0);         // left
        ASSERT_EQ(cells[static_cast<size_t>(i) * 1024 + 1023], 0);  // right
      }
    }
  }
}

TEST(MazeGen, SameSeedSameMazeOtherSeedOtherMaze) {
  MazeParams a;
  a.seed = 99;
  MazeParams b = a;
  MazeParams c = a;
  c.seed = 100;
  EXPECT_EQ(GenerateMaze(a), GenerateMaze(b));
  EXPECT_NE(GenerateMaze(a), GenerateMaze(c));
}

TEST(MazeGen, CorridorsAreSevenPixelsWide) {
  MazeParams params;
  std::vector<uint8_t> cells = GenerateMaze(params);
  // Row 6 passes through the middle of the first row of maze cells: every
  // free run there is 7 wide, or longer where passages join cells.
  int32_t run = 0;
  for (int32_t x = 0; x < 1024; ++x) {
    if (cells[size_t{6} * 1024 + x]) {
      ++run;
    } else {
      // A run is measured when a wall ends it. The last column is wall, so the final run is closed
      // inside the loop as well.
      if (run > 0) {
        EXPECT_GE(run, 7) << "at x " << x;
      }
      run = 0;
    }
  }
  std::vector<uint8_t> rgb = MazeToRgb(cells);
  for (size_t i = 0; i < cells.size(); ++i) {
    ASSERT_EQ(rgb[i * 3], cells[i] ? 255 : 0);
    ASSERT_EQ(rgb[i * 3], rgb[i * 3 + 1]);
    ASSERT_EQ(rgb[i * 3], rgb[i * 3 + 2]);
  }
}

TEST(MazeGen, ImpossibleSpecGivesNothing) {
  MazeParams params;
  // A side of 5 cannot hold a corridor 7 wide; the answer is an empty vector, not an exception.
  params.side = 5;
  EXPECT_TRUE(GenerateMaze(params).empty());
  params.side = 0;
  EXPECT_TRUE(GenerateMaze(params).empty());
}

// map_to_bmp reads maps through the tree's one .map reader, as pathbench
// does: the same cells, and the same refusals.
TEST(MapRead, ReadsCellsWithCrlfAndNoFinalNewline) {
  const std::string lf = "type octile\nheight 2\nwidth 4\nmap\n.@GS\nTW.O\n";
  const std::string crlf = "type octile\r\nheight 2\r\nwidth 4\r\nmap\r\n.@GS\r\nTW.O";
  for (const std::string& text : {lf, crlf}) {
    const map_file::MapGrid map = map_file::parse_map(text, "m.map");
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 2);
    // Row by row, G and S read as free like the dot, while T, W and O read as walls like the @.
    std::vector<uint8_t> expected{0, 1, 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(map.walls, expected);
  }
}

TEST(MapRead, BadTextIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "m.map:1: empty map file"},
      {"type octile\nheight 2\nwidth 2\n", "missing \"map\" line"},
      {"type octile\nheight 0\nwidth 2\nmap\n..\n", "m.map:2: bad height \"0\""},
      {"type octile\nheight -3\nwidth 2\nmap\n..\n", "m.map:2: bad height \"-3\""},
      {"type octile\nheight 2x\nwidth 2\nmap\n..\n..\n", "m.map:2: bad height \"2x\""},
      {"type octile\nheight 99999999\nwidth 2\nmap\n", "m.map:2: bad height"},
      {"type octile\nwidth 2\nmap\n..\n", "missing \"height\" line"},
      {"type octile\nheight 3\nwidth 2\nmap\n..\n..\n", "the map ends after 2 of 3 rows"},
      {"hello\n", "m.map:1: expected a header line"},
      {"type octile\nheight 2\nwidth 3\nmap\n..\n...\n", "m.map:5: row 0 has 2 cells, expected 3"},
      {"type octile\nheight 2\nwidth 3\nmap\n...\n....\n", "m.map:6: row 1 has 4 cells, expected 3"},
      {"type octile\nheight 2\nwidth 3\nmap\n...\n...\n...\n", "m.map:7: text after the last map row"},
  };
  for (const Case& c : cases) {
    // This text stays if parse_map throws nothing, so a map that was wrongly accepted fails with a
    // readable message.
    std::string message = "(accepted)";
    try {
      map_file::parse_map(c.text, "m.map");
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.text << " gave: " << message;
  }
}

TEST(MapRead, BenchmarkMapsReadWhenPresent) {
  const char* dir = CORVATH_BENCHMARK_DIR;
  // The environment variable takes precedence over the directory compiled in.
  if (const char* env = std::getenv("CORVATH_BENCHMARKS")) dir = env;
  const std::string path = std::string(dir) + "/Berlin_0_1024.map";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no benchmark maps at " << dir;
  const map_file::MapGrid map = map_file::parse_map(map_file::read_text_file(path), path);
  EXPECT_EQ(map.width, 1024);
  EXPECT_EQ(map.height, 1024);
  size_t free_cells = 0;
  for (uint8_t c : map.walls) free_cells += c == 0;
  EXPECT_EQ(free_cells, 794748u);
}

}  // namespace

namespace {

TEST(MapToBmp, SmallMapSitsTopLeftInWalls) {
  const map_file::MapGrid map =
      map_file::parse_map("type octile\nheight 2\nwidth 3\nmap\n.@.\n..@\n", "m.map");
  std::vector<uint8_t> rgb = GridMapToRgb(map, 8);
  ASSERT_EQ(rgb.size(), size_t{8} * 8 * 3);
  // Reads the first of the three bytes alone; the loop at the end of the test checks that the
  // other two match it.
  auto white = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * 8 + x) * 3] == 255; };
  EXPECT_TRUE(white(0, 0));
  EXPECT_FALSE(white(1, 0));
  EXPECT_TRUE(white(2, 0));
  EXPECT_TRUE(white(1, 1));
  EXPECT_FALSE(white(2, 1));
  EXPECT_FALSE(white(3, 0));  // beyond the map: wall
  EXPECT_FALSE(white(0, 2));
  for (size_t i = 0; i < rgb.size(); i += 3) {
    ASSERT_TRUE(rgb[i] == rgb[i + 1] && rgb[i] == rgb[i + 2] && (rgb[i] == 0 || rgb[i] == 255));
  }
}

TEST(MapToBmp, LargeMapIsCut) {
  map_file::MapGrid map;
  map.width = 5;
  map.height = 4;
  map.walls.assign(20, 0);
  std::vector<uint8_t> rgb = GridMapToRgb(map, 3);
  // The 5 x 4 map is cut to 3 x 3 pixels of 3 bytes, 27 in all, and every cell is free, so no
  // padding may show.
  ASSERT_EQ(rgb.size(), size_t{27});
  for (uint8_t v : rgb) ASSERT_EQ(v, 255);
}

}  // namespace
