/*
 * Follows a maze image from BMP bytes to wall cells. The helpers write pixels to a temporary file
 * and read it back, so the decoder gets bytes in memory; the decoded image then goes to
 * maze_add_walls, whose callback records into one static list. That list outlives a test, so it is
 * cleared before each use. The last two tests go through LoadMaze and the demo's global state,
 * which they reset and start up first.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "demo/demo_logic.h"
#include "demo/maze_image.h"
#include "demo/platform.h"
#include "tools/maze_gen/bmp_write.h"
#include "tools/maze_gen/maze_generate.h"

namespace {

// The process id keeps test processes that run side by side from sharing a file; within one
// process the same name gives the same path.
std::string temp_path(const char* name) {
  return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces build the end-of-stream iterator. A file that cannot be opened gives an empty
  // vector, not an error.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A BMP of the given pixels, as bytes.
std::vector<uint8_t> bmp_bytes(int32_t w, int32_t h, const std::vector<uint8_t>& rgb) {
  std::string path = temp_path("image.bmp");
  EXPECT_TRUE(WriteBmp24(path.c_str(), w, h, rgb));
  std::vector<uint8_t> bytes = read_bytes(path);
  std::remove(path.c_str());
  return bytes;
}

std::vector<std::pair<int32_t, int32_t>>& wall_calls() {
  static std::vector<std::pair<int32_t, int32_t>> calls;
  return calls;
}
void record_wall(int32_t x, int32_t y) { wall_calls().emplace_back(x, y); }

TEST(MazeLoad, OnlyPureBlackBecomesWall) {
  // Row 0: black, (1,0,0), (0,0,1), (0,1,0); row 1: white, black, grey 1, black.
  std::vector<uint8_t> rgb = {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 255, 255, 255, 0, 0, 0, 1, 1, 1, 0, 0, 0};
  MazeImage image;
  std::vector<uint8_t> bytes = bmp_bytes(4, 2, rgb);
  ASSERT_TRUE(platform_decode_bmp(bytes.data(), bytes.size(), 1324, 1024, &image));
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgb, rgb);  // top row first, R G B
  wall_calls().clear();
  maze_add_walls(image, 1024, record_wall);
  // The comparison depends on order: walls must be reported row by row, and by rising x within a
  // row.
  std::vector<std::pair<int32_t, int32_t>> expected{{0, 0}, {1, 1}, {3, 1}};
  EXPECT_EQ(wall_calls(), expected);
}

TEST(MazeLoad, LargerImageOnlyWallsTheArea) {
  // 1100 x 1030 all black: walls only inside 1024 x 1024, image cut to what
  // the surface can show.
  std::vector<uint8_t> rgb(static_cast<size_t>(1100) * 1030 * 3, 0);
  std::vector<uint8_t> bytes = bmp_bytes(1100, 1030, rgb);
  MazeImage image;
  ASSERT_TRUE(platform_decode_bmp(bytes.data(), bytes.size(), 1324, 1024, &image));
  // The limits passed are 1324 wide and 1024 high, so 1100 columns fit and 1030 rows are cut to
  // 1024.
  EXPECT_EQ(image.width, 1100);
  EXPECT_EQ(image.height, 1024);
  wall_calls().clear();
  maze_add_walls(image, 1024, record_wall);
  // Walking every decoded column would give 1100 x 1024 = 1126400 calls, so this count shows that
  // maze_add_walls stops at its own limit.
  ASSERT_EQ(wall_calls().size(), size_t{1024} * 1024);
  for (const auto& [x, y] : wall_calls()) {
    ASSERT_TRUE(x >= 0 && x < 1024 && y >= 0 && y < 1024) << x << "," << y;
  }
}

TEST(MazeLoad, BadInputIsRefusedSafely) {
  std::vector<uint8_t> good = bmp_bytes(2, 2, std::vector<uint8_t>(12, 0));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"not a bmp", std::vector<uint8_t>(100, 'x')});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)});
  for (size_t cut : {size_t{20}, size_t{30}, size_t{54}, good.size() - 1}) {
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
  }
  // Overwrites the little-endian width at offset 18 and height at offset 22 but keeps the pixels
  // of the 2 x 2 image. Width -5 is 0xFFFFFFFB, stored as FB FF FF FF.
  auto with_dims = [&](int32_t w, int32_t h) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) {
      b[18 + i] = static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i));
      b[22 + i] = static_cast<uint8_t>(static_cast<uint32_t>(h) >> (8 * i));
    }
    return b;
  };
  // This is 2^60 pixels, a product that comes out as 0 when it is worked out in 32 bits.
  cases.push_back({"huge", with_dims(1 << 30, 1 << 30)});
  cases.push_back({"negative width", with_dims(-5, 2)});
  cases.push_back({"zero height", with_dims(2, 0)});
  cases.push_back({"lies about size", with_dims(4000, 4000)});
  std::vector<uint8_t> depth = good;
  depth[28] = 7;  // no such bit depth
  cases.push_back({"odd depth", depth});
  for (const Case& c : cases) {
    MazeImage image;
    // A width set beforehand shows that a refusal clears the image instead of leaving it as it
    // was.
    image.width = 99;
    EXPECT_FALSE(platform_decode_bmp(c.bytes.data(), c.bytes.size(), 1324, 1024, &image)) << c.what;
    EXPECT_EQ(image.width, 0) << c.what;
    EXPECT_EQ(image.height, 0) << c.what;
    EXPECT_TRUE(image.rgb.empty()) << c.what;
  }
  MazeImage image;
  EXPECT_FALSE(platform_decode_bmp(nullptr, 10, 1324, 1024, &image));
}

TEST(MazeLoad, TinyAndHugeImagesLoad) {
  MazeImage image;
  std::vector<uint8_t> one = bmp_bytes(1, 1, {0, 0, 0});
  ASSERT_TRUE(platform_decode_bmp(one.data(), one.size(), 1324, 1024, &image));
  EXPECT_EQ(image.width, 1);
  std::vector<uint8_t> big = bmp_bytes(4096, 4096, std::vector<uint8_t>(size_t{4096} * 4096 * 3, 0));
  ASSERT_TRUE(platform_decode_bmp(big.data(), big.size(), 1324, 1024, &image));
  EXPECT_EQ(image.width, 1324);
  EXPECT_EQ(image.height, 1024);
}

TEST(MazeLoad, MissingFileLeavesOnlyTheBorder) {
  demo_reset();
  demo_startup(5);
  EXPECT_FALSE(LoadMaze(temp_path("no_such_file.bmp").c_str()));
  EXPECT_EQ(demo_state().maze.width, 0);
  EXPECT_EQ(IsWall(0, 500), 1);
  EXPECT_EQ(IsWall(1023, 500), 1);
  int32_t walls = 0;
  for (int32_t y = 1; y < 1023; ++y) {
    // IsWall gives 1 for a wall, so a single stray wall inside the border makes the sum non-zero.
    for (int32_t x = 1; x < 1023; ++x) walls += IsWall(x, y);
  }
  EXPECT_EQ(walls, 0);
}

TEST(MazeLoad, GeneratedMazeLoadsIntoWalls) {
  MazeParams params;
  params.seed = 3;
  std::vector<uint8_t> cells = GenerateMaze(params);
  std::string path = temp_path("labyrinthe.bmp");
  ASSERT_TRUE(WriteBmp24(path.c_str(), 1024, 1024, MazeToRgb(cells)));
  demo_reset();
  demo_startup(5);
  ASSERT_TRUE(LoadMaze(path.c_str()));
  std::remove(path.c_str());
  for (int32_t y = 0; y < 1024; y += 7) {
    for (int32_t x = 0; x < 1024; x += 3) {
      // The generator marks free cells with a non-zero value, the opposite of IsWall, hence the
      // swap. Border cells count as walls whatever the image holds there.
      int32_t expected = cells[static_cast<size_t>(y) * 1024 + x] ? 0 : 1;
      if (x == 0 || y == 0 || x == 1023 || y == 1023) expected = 1;
      ASSERT_EQ(IsWall(x, y), expected) << x << "," << y;
    }
  }
  // Start and goal share one marker when they fall on the same cell.
  EXPECT_EQ(markers_count(demo_state().markers),
            demo_state().StartX == demo_state().GoalX && demo_state().StartY == demo_state().GoalY ? 1u : 2u);
}

}  // namespace
