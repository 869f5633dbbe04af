// Frames drawn off-screen through the real drawing code and SDL's software
// renderer, checked pixel by pixel. No display is needed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "demo/platform.h"
#include "demo/scene.h"
#include "tests/demo/demo_test_support.h"

namespace {

constexpr int32_t kGreyPixel = kGrey;

// The renderer is opened once for the suite and shared by its tests; each test then gets a fresh
// demo state without a path. If opening fails, the tests are skipped with the stored message
// instead of failing.
class Render : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a driver already chosen in the environment. This has to come
    // before platform_init, because SDL reads the variable when video starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    std::string error;
    // The chain stops at the first step that fails, so later steps do not run on a half-ready
    // platform.
    ready_ = platform_init(&error) && platform_load_font(&error) &&
             platform_open_offscreen(kSurfaceWidth, kSurfaceHeight, &error);
    if (!ready_) error_ = error;
  }
  static void TearDownTestSuite() { platform_shutdown(); }

  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no off-screen renderer: " << error_;
    start_demo(100, 100, 600, 500);
    // start_demo leaves a found path behind; its red lines would upset the pixel counts.
    demo_state().PathFound = 0;
    PathList_Clear(&demo_state().path);
    demo_state().MouseX = 1200;  // cursor over the panel, read-out hidden
    demo_state().MouseY = 900;
  }

  // The cursor is drawn last so that it lies over both scene and panel.
  static void frame() {
    scene_clear();
    scene_draw_scene_and_panel(demo_state());
    scene_draw_cursor(demo_state());
  }

  // The points go in back to front with the list position reset before each: for A, B, C the calls
  // insert C, then B, then A.
  static void set_path(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    PathList_Clear(&demo_state().path);
    for (auto it = std::rbegin(points); it != std::rend(points); ++it) {
      PathList_Reset(&demo_state().path);
      PathList_Insert(&demo_state().path, it->first, it->second);
    }
    demo_state().PathFound = 1;
  }

  // Pixels of exactly `color` in the box x0..x0+w-1, y0..y0+h-1.
  static int32_t count(int32_t color, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    // Each comparison adds 1 for an exact match and 0 otherwise, so blended edge pixels of text or
    // circles do not count.
    int32_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y) {
      for (int32_t x = x0; x < x0 + w; ++x) n += platform_read_pixel(x, y) == color;
    }
    return n;
  }

  static bool ready_;
  static std::string error_;
};

bool Render::ready_ = false;
std::string Render::error_;

TEST_F(Render, GreyGridAndBlackPanelWithoutImage) {
  frame();
  EXPECT_EQ(platform_read_pixel(500, 300), kGreyPixel);
  // Column 1023 is the last of the grid and 1024 the first of the panel.
  EXPECT_EQ(platform_read_pixel(1023, 1023), kGreyPixel);
  EXPECT_EQ(platform_read_pixel(1024, 1023), kBlack);
  EXPECT_EQ(platform_read_pixel(1323, 0), kBlack);
  // The lowest text line starts at y = 300, so from 330 on the panel has to be solid black.
  EXPECT_EQ(count(kBlack, 1024, 330, 300, 560), 300 * 560);
}

TEST_F(Render, ImageDrawnAtOriginAndPanelCoversIt) {
  // At 1100 pixels the image is wider than the 1024 columns of the grid, so 76 columns fall under
  // the panel.
  MazeImage& image = demo_state().maze;
  image.width = 1100;
  image.height = 3;
  image.rgb.assign(static_cast<size_t>(1100) * 3 * 3, 255);
  image.rgb[0] = 0;                                      // pixel (0, 0) = (0, 255, 255)
  // Pixels take three bytes, row by row: (5, 1) begins at byte (1100 + 5) * 3 = 3315, and + 2 is
  // its blue byte.
  image.rgb[static_cast<size_t>(1100 + 5) * 3 + 2] = 7;  // pixel (5, 1) = (255, 255, 7)
  frame();
  // Red is in the lowest byte of a colour, then green * 256 and blue * 65536.
  EXPECT_EQ(platform_read_pixel(0, 0), 255 * 256 + 255 * 65536);
  EXPECT_EQ(platform_read_pixel(5, 1), 255 + 255 * 256 + 7 * 65536);
  EXPECT_EQ(platform_read_pixel(1023, 2), kWhite);
  EXPECT_EQ(platform_read_pixel(1030, 2), kBlack);  // panel over the image
  EXPECT_EQ(platform_read_pixel(500, 3), kGreyPixel);
  demo_state().maze = MazeImage{};
}

TEST_F(Render, PathIsThreeRedLines) {
  demo_state().StartX = 100;
  demo_state().StartY = 200;
  set_path({{100, 200}, {300, 200}, {350, 250}});
  // An empty marker map, because the circles would cover the ends of the path and add red pixels
  // of their own.
  demo_state().markers = Markers{};
  markers_create(demo_state().markers, 5000);
  frame();
  // Horizontal leg: rows 200 and 201 red, row 202 and 199 not; shifted
  // copy reaches one pixel further right.
  EXPECT_EQ(count(kRed, 100, 200, 202, 1), 202);
  EXPECT_EQ(count(kRed, 100, 201, 201, 1), 201);
  EXPECT_EQ(platform_read_pixel(200, 199), kGreyPixel);
  EXPECT_EQ(platform_read_pixel(200, 202), kGreyPixel);
  EXPECT_EQ(platform_read_pixel(99, 200), kGreyPixel);
  // Diagonal leg: three pixels per step.
  for (int32_t i = 1; i < 50; ++i) {
    EXPECT_EQ(platform_read_pixel(300 + i, 200 + i), kRed);
    EXPECT_EQ(platform_read_pixel(301 + i, 200 + i), kRed);
    EXPECT_EQ(platform_read_pixel(300 + i, 201 + i), kRed);
  }
  // The shifted copies reach one pixel past the end (350, 250), to the right and below, and no
  // further.
  EXPECT_EQ(platform_read_pixel(351, 250), kRed);
  EXPECT_EQ(platform_read_pixel(350, 251), kRed);
  EXPECT_EQ(platform_read_pixel(352, 250), kGreyPixel);
}

TEST_F(Render, NoPathNoLines) {
  set_path({{100, 200}, {300, 200}});
  // The points stay in the list; the cleared flag alone has to keep the lines away.
  demo_state().PathFound = 0;
  demo_state().markers = Markers{};
  markers_create(demo_state().markers, 5000);
  frame();
  EXPECT_EQ(count(kRed, 0, 0, 1024, 1024), 0);
}

TEST_F(Render, CirclesAreElevenPixelsAcross) {
  frame();
  // Start at (100, 100) red, goal at (600, 500) blue.
  struct C {
    int32_t x, y, color;
  };
  for (C c : {C{100, 100, kRed}, C{600, 500, kBlue}}) {
    EXPECT_EQ(count(c.color, c.x - 5, c.y, 11, 1), 11);
    EXPECT_EQ(count(c.color, c.x, c.y - 5, 1, 11), 11);
    // Equal counts in the 13 and the 11 pixel box mean that nothing of this colour lies outside
    // the circle's own box.
    EXPECT_EQ(count(c.color, c.x - 6, c.y - 6, 13, 13), count(c.color, c.x - 5, c.y - 5, 11, 11));
    EXPECT_NE(platform_read_pixel(c.x - 6, c.y), c.color);
    EXPECT_NE(platform_read_pixel(c.x + 6, c.y), c.color);
    EXPECT_NE(platform_read_pixel(c.x - 5, c.y - 5), c.color);  // round, not square
    // A disc of diameter 11 has about 95 of the box's 121 pixels, so more than 80 means filled and
    // not just an outline.
    EXPECT_GT(count(c.color, c.x - 5, c.y - 5, 11, 11), 80);
  }
}

TEST_F(Render, CircleInLastFreeColumnReachesIntoPanel) {
  demo_state().GoalX = 1022;
  demo_state().GoalY = 400;
  PlaceGoalMarker();
  frame();
  // A circle at 1022 spans 1017 to 1027. Columns 1024 to 1027 are blue only if circles are drawn
  // after the panel.
  EXPECT_EQ(platform_read_pixel(1027, 400), kBlue);
  EXPECT_EQ(platform_read_pixel(1024, 400), kBlue);
  EXPECT_EQ(platform_read_pixel(1028, 400), kBlack);
}

TEST_F(Render, WallBoxesAndMarkersOverThePath) {
  demo_state().StartX = 400;
  demo_state().StartY = 400;
  PlaceStartMarker();
  set_path({{400, 400}, {700, 400}});
  Marker& wall = markers_add(demo_state().markers, "550/400");
  wall = Marker{550, 400, kBlack, kMarkerWall};
  frame();
  EXPECT_EQ(platform_read_pixel(550, 400), kBlack);  // box over path
  EXPECT_EQ(platform_read_pixel(549, 400), kRed);
  EXPECT_EQ(platform_read_pixel(551, 400), kRed);
  // The path is two rows thick here, 400 and 401, so the lower row still shows under the box.
  EXPECT_EQ(platform_read_pixel(550, 401), kRed);  // 1 x 1 box only
  Marker& blue = markers_add(demo_state().markers, "650/400");
  blue = Marker{650, 400, kBlue, kMarkerCircle};
  frame();
  EXPECT_EQ(platform_read_pixel(650, 400), kBlue);
  EXPECT_EQ(platform_read_pixel(650, 401), kBlue);
  // The blue circle spans 645 to 655, and at 656 the path is visible again.
  EXPECT_EQ(platform_read_pixel(656, 400), kRed);
}

TEST_F(Render, CursorSpriteIsDrawnWithBlackTransparent) {
  demo_state().MouseX = 200;
  demo_state().MouseY = 700;
  frame();
  for (int32_t y = 0; y < kCursorSide; ++y) {
    for (int32_t x = 0; x < kCursorSide; ++x) {
      int32_t sprite = demo_state().CursorSprite[y * kCursorSide + x];
      // Black sprite pixels are not drawn, so the grey grid shows through.
      int32_t expected = sprite == kBlack ? kGreyPixel : sprite;
      ASSERT_EQ(platform_read_pixel(200 + x, 700 + y), expected) << x << "," << y;
    }
  }
  EXPECT_EQ(platform_read_pixel(210, 710), kGreyPixel);  // centre shows the scene
  EXPECT_EQ(platform_read_pixel(208, 708), kWhite);
  EXPECT_EQ(platform_read_pixel(209, 708), kRed);
}

TEST_F(Render, CursorIsClippedAtTheEdges) {
  demo_state().MouseX = 1323;
  demo_state().MouseY = 1023;
  frame();
  // The sprite's top left corner is at the mouse, so here just its pixel (0, 0) falls inside the
  // surface and the rest is clipped.
  EXPECT_EQ(platform_read_pixel(1323, 1023), kBlack);  // sprite pixel (0, 0): transparent
  demo_state().MouseX = 1314;
  demo_state().MouseY = 1014;
  frame();
  // 1323 - 1314 = 9, and likewise for the row.
  EXPECT_EQ(platform_read_pixel(1323, 1023), kRed);  // sprite pixel (9, 9)
}

struct TextCase {
  int32_t y;
  int32_t color;
};

TEST_F(Render, PanelTextsInTheirColours) {
  frame();
  // The line at y = 100 is red because the fixture cleared PathFound.
  const TextCase cases[] = {{20, kRed},  {40, kBlue},   {60, kWhite},  {120, kWhite}, {140, kWhite},
                            {180, kRed}, {200, kBlue},  {220, kGreen}, {240, kGreen}, {260, kRed},
                            {280, kRed}, {300, kWhite}, {100, kRed}};
  for (const TextCase& c : cases) {
    EXPECT_GT(count(c.color, 1034, c.y, 290, 20), 20) << "line at y " << c.y;
  }
  // Nothing left of x = 1034, and the empty line at y = 80..99 stays black.
  EXPECT_EQ(count(kBlack, 1024, 0, 10, 330), 10 * 330);
  // Rows 82 to 97 leave a margin of two rows to the text lines above and below.
  EXPECT_EQ(count(kBlack, 1034, 82, 290, 16), 290 * 16);
}

TEST_F(Render, StatusLineFollowsTheResult) {
  demo_state().PathFound = 0;
  frame();
  int32_t red = count(kRed, 1034, 100, 290, 20);
  int32_t white = count(kWhite, 1034, 100, 290, 20);
  EXPECT_GT(red, 40);
  EXPECT_EQ(white, 0);
  // Any path will do: set_path also sets PathFound, and these points are far from the panel pixels
  // counted.
  set_path({{100, 100}, {101, 101}});
  frame();
  EXPECT_EQ(count(kRed, 1034, 100, 290, 20), 0);
  EXPECT_GT(count(kWhite, 1034, 100, 290, 20), 40);
  // "NO PATH FOUND" is wider than "PATH FOUND".
  auto right_edge = [](int32_t color) {
    // Scans from the right, so the first hit is the line's last coloured column; -1 means the
    // colour is absent.
    for (int32_t x = 1323; x >= 1034; --x) {
      if (count(color, x, 100, 1, 20) > 0) return x;
    }
    return -1;
  };
  int32_t found_edge = right_edge(kWhite);
  demo_state().PathFound = 0;
  frame();
  EXPECT_GT(right_edge(kRed), found_edge + 20);
}

TEST_F(Render, SearchNameLineFollowsTheMode) {
  auto green_right_edge = []() {
    for (int32_t x = 1323; x >= 1034; --x) {
      if (count(kGreen, x, 240, 1, 20) > 0) return x;
    }
    return -1;
  };
  // The mode is written directly, so no search runs and the new name comes from the state alone.
  demo_state().SearchMode = SearchKind::JumpPoint;
  frame();
  int32_t jps = green_right_edge();
  demo_state().SearchMode = SearchKind::AStar;
  frame();
  int32_t astar = green_right_edge();
  EXPECT_GT(jps, astar + 30);  // "A* Jump Point Search" vs "A* Pathfinding"
}

TEST_F(Render, ReadoutShownUpToColumn1022) {
  demo_state().MouseY = 500;
  demo_state().MouseX = 1022;
  frame();
  EXPECT_GT(count(kWhite, 1034, 0, 290, 20), 10);
  // One column further and the read-out disappears; its line then has to be plain black.
  demo_state().MouseX = 1023;
  frame();
  EXPECT_EQ(count(kWhite, 1034, 0, 290, 20), 0);
  EXPECT_EQ(count(kBlack, 1034, 0, 290, 18), 290 * 18);
  demo_state().MouseX = 0;
  frame();
  EXPECT_GT(count(kWhite, 1034, 0, 290, 20), 10);
}

TEST_F(Render, SpeedLineShowsTheTime) {
  // A three-digit time makes the line wider than a one-digit one.
  auto red_right_edge = []() {
    for (int32_t x = 1323; x >= 1034; --x) {
      if (count(kRed, x, 280, 1, 20) > 0) return x;
    }
    return -1;
  };
  // PathTime is set by hand to fix the number of digits, which a measured time would not.
  demo_state().PathTime = 0;
  frame();
  int32_t zero = red_right_edge();
  demo_state().PathTime = 888;
  frame();
  EXPECT_GT(red_right_edge(), zero + 10);
}

}  // namespace
