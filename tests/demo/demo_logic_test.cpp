#include <gtest/gtest.h>

#include "tests/demo/demo_test_support.h"

namespace {

// An empty area: free interior, walled border.
constexpr int32_t kSX = 100, kSY = 100, kGX = 600, kGY = 500;

class DemoLogic : public ::testing::Test {
 protected:
  void SetUp() override { StartDemo(kSX, kSY, kGX, kGY); }
};

// ---- start-up ---------------------------------------------------------

TEST(DemoStartup, RandomStartAndGoalStayOffTheBorder) {
  int32_t low = 1 << 30, high = -1;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    Demo_Reset();
    Demo_Startup(seed);
    for (int32_t v : {Demo().StartX, Demo().StartY, Demo().GoalX, Demo().GoalY}) {
      ASSERT_GE(v, 1) << "seed " << seed;
      ASSERT_LE(v, 1022) << "seed " << seed;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    ASSERT_EQ(Demo().SearchMode, 0);
    ASSERT_EQ(CirclesOfColour(kRed) + CirclesOfColour(kBlue),
              Demo().StartX == Demo().GoalX && Demo().StartY == Demo().GoalY ? 1 : 2);
  }
  // The whole range is used, not a corner of it.
  EXPECT_LT(low, 30);
  EXPECT_GT(high, 990);
}

TEST(DemoStartup, SameSeedSameCells) {
  Demo_Reset();
  Demo_Startup(42);
  int32_t a[4] = {Demo().StartX, Demo().StartY, Demo().GoalX, Demo().GoalY};
  Demo_Reset();
  Demo_Startup(42);
  int32_t b[4] = {Demo().StartX, Demo().StartY, Demo().GoalX, Demo().GoalY};
  EXPECT_TRUE(std::equal(a, a + 4, b));
}

TEST(DemoStartup, PlacingMarkersKeepsExactlyOneCircleEach) {
  StartDemo(10, 10, 20, 20);
  for (int i = 0; i < 5; ++i) {
    Demo().StartX = 30 + i;
    PlaceStartMarker();
    Demo().GoalY = 40 + i;
    PlaceGoalMarker();
  }
  EXPECT_EQ(CirclesOfColour(kRed), 1);
  EXPECT_EQ(CirclesOfColour(kBlue), 1);
  const Marker* start = Markers_Find(Demo().MarkerMap, "34/10");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->PixelX, 34);
  EXPECT_EQ(start->PixelY, 10);
  EXPECT_EQ(start->Color, kRed);
  EXPECT_EQ(start->Kind, kMarkerCircle);
  const Marker* goal = Markers_Find(Demo().MarkerMap, "20/44");
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->Color, kBlue);
  EXPECT_EQ(Markers_Count(Demo().MarkerMap), 2u);
}

TEST(DemoStartup, StartAndGoalOnOneCellLeaveOnlyTheGoalCircle) {
  StartDemo(77, 88, 77, 88);
  EXPECT_EQ(CirclesOfColour(kRed), 0);
  EXPECT_EQ(CirclesOfColour(kBlue), 1);
  EXPECT_EQ(Markers_Count(Demo().MarkerMap), 1u);
}

TEST(DemoStartup, FirstSearchIsJumpPointSearch) {
  Demo_Reset();
  Demo().services.astar = CountingAStar;
  Demo().services.jps = CountingJps;
  SearchLog().clear();
  Demo_Startup(3);
  EXPECT_TRUE(SearchLog().empty());
  Demo_SetupSearch();
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(SearchLog()[0].mode, 2);
  EXPECT_EQ(Demo().SearchMode, 2);
  EXPECT_NE(Demo().SearchContext, nullptr);
  EXPECT_EQ(Demo().PathFound, 1);  // an empty area: always a way
}

TEST(DemoStartup, CursorSpritePixelForPixel) {
  int32_t sprite[kCursorSide * kCursorSide];
  BuildCursorSprite(sprite);
  for (int32_t y = 0; y < kCursorSide; ++y) {
    for (int32_t x = 0; x < kCursorSide; ++x) {
      auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
      int32_t expected = kBlack;
      if (x == 10 && y == 10) {
        expected = kBlack;
      } else if (in(x, 9, 11) || in(y, 9, 11)) {
        expected = kRed;
      } else if (x == 8 || x == 12 || y == 8 || y == 12) {
        expected = kWhite;
      }
      ASSERT_EQ(sprite[y * kCursorSide + x], expected) << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(sprite[8 * kCursorSide + 8], kWhite);
  EXPECT_EQ(sprite[8 * kCursorSide + 12], kWhite);
  EXPECT_EQ(sprite[12 * kCursorSide + 8], kWhite);
  EXPECT_EQ(sprite[12 * kCursorSide + 12], kWhite);
  EXPECT_EQ(sprite[8 * kCursorSide + 9], kRed);   // (9, 8)
  EXPECT_EQ(sprite[10 * kCursorSide + 8], kRed);  // (8, 10)
}

// ---- mouse actions ----------------------------------------------------

TEST_F(DemoLogic, MouseAtOriginTargetsCellTenTen) {
  Pass(DemoInput{});
  EXPECT_EQ(Demo_TargetX(), 10);
  EXPECT_EQ(Demo_TargetY(), 10);
  DemoInput click;
  click.left_button = true;
  Pass(click);
  EXPECT_EQ(IsWall(10, 10), 1);
  EXPECT_NE(Markers_Find(Demo().MarkerMap, "10/10"), nullptr);
}

TEST_F(DemoLogic, LeftClickOnFreeCellAddsWallMarkerAndSearches) {
  DemoInput in = Aim(300, 200);
  in.left_button = true;
  Pass(in);
  EXPECT_EQ(IsWall(300, 200), 1);
  const Marker* m = Markers_Find(Demo().MarkerMap, "300/200");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->PixelX, 300);
  EXPECT_EQ(m->PixelY, 200);
  EXPECT_EQ(m->Color, kBlack);
  EXPECT_EQ(m->Kind, kMarkerWall);
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(SearchLog()[0].mode, 2);
}

TEST_F(DemoLogic, HeldLeftButtonEditsOneCellPerPass) {
  for (int32_t x = 300; x < 340; x += 4) {
    DemoInput in = Aim(x, 250);
    in.left_button = true;
    Pass(in);
  }
  EXPECT_EQ(SearchLog().size(), 10u);
  EXPECT_EQ(IsWall(304, 250), 1);
  EXPECT_EQ(IsWall(305, 250), 0);  // a fast drag leaves gaps
  // Held over the same wall: nothing more happens.
  DemoInput in = Aim(336, 250);
  in.left_button = true;
  Pass(in);
  EXPECT_EQ(SearchLog().size(), 10u);
}

struct ClickCase {
  const char* what;
  int32_t x, y;  // target cell
  bool left;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class IneffectiveClick : public DemoLogic, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(IneffectiveClick, ChangesNothingAndRunsNoSearch) {
  const ClickCase& c = GetParam();
  AddWall(400, 400);  // a maze wall, no marker
  size_t markers = Markers_Count(Demo().MarkerMap);
  int32_t before = IsWall(c.x, c.y);
  DemoInput in = Aim(c.x, c.y);
  (c.left ? in.left_button : in.right_button) = true;
  Pass(in);
  EXPECT_EQ(IsWall(c.x, c.y), before);
  EXPECT_EQ(Markers_Count(Demo().MarkerMap), markers);
  EXPECT_TRUE(SearchLog().empty());
}

INSTANTIATE_TEST_SUITE_P(Clicks, IneffectiveClick,
                         ::testing::Values(ClickCase{"left on a wall", 400, 400, true},
                                           ClickCase{"left on the start", kSX, kSY, true},
                                           ClickCase{"left on the goal", kGX, kGY, true},
                                           ClickCase{"left on the last column", 1023, 300, true},
                                           ClickCase{"left over the panel", 1100, 300, true},
                                           ClickCase{"left below the last row", 300, 1030, true},
                                           ClickCase{"right on a free cell", 500, 500, false},
                                           ClickCase{"right on the bottom border", 300, 1023, false},
                                           ClickCase{"right on the right border", 1023, 300, false},
                                           ClickCase{"right on the start", kSX, kSY, false},
                                           ClickCase{"right on the goal", kGX, kGY, false},
                                           ClickCase{"right over the panel", 1200, 300, false}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(DemoLogic, LeftClickOnLastRowIsAllowed) {
  // Only the last column is excluded for adding; the bottom row is border
  // wall already, so the click finds a wall and does nothing.
  DemoInput in = Aim(300, 1023);
  in.left_button = true;
  Pass(in);
  EXPECT_TRUE(SearchLog().empty());
  EXPECT_EQ(Markers_Find(Demo().MarkerMap, "300/1023"), nullptr);
}

TEST_F(DemoLogic, RightClickOnMazeWallOpensIt) {
  // A wall across the area between start and goal, with one opening at a
  // maze wall we then delete with the right button.
  for (int32_t y = 1; y <= 1022; ++y) AddWall(350, y);
  Demo_SwitchSearch();
  Demo_SwitchSearch();
  EXPECT_EQ(Demo().PathFound, 0);
  SearchLog().clear();
  DemoInput in = Aim(350, 700);
  in.right_button = true;
  Pass(in);
  EXPECT_EQ(IsWall(350, 700), 0);
  EXPECT_EQ(Markers_Find(Demo().MarkerMap, "350/700"), nullptr);
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(Demo().PathFound, 1);
}

TEST_F(DemoLogic, RightClickRemovesAddedWallAndItsBox) {
  DemoInput add = Aim(420, 420);
  add.left_button = true;
  Pass(add);
  DemoInput del = Aim(420, 420);
  del.right_button = true;
  Pass(del);
  EXPECT_EQ(IsWall(420, 420), 0);
  EXPECT_EQ(Markers_Find(Demo().MarkerMap, "420/420"), nullptr);
  EXPECT_EQ(SearchLog().size(), 2u);
}

TEST_F(DemoLogic, BothButtonsInOnePassAddThenDelete) {
  DemoInput in = Aim(250, 260);
  in.left_button = true;
  in.right_button = true;
  Pass(in);
  EXPECT_EQ(IsWall(250, 260), 0);
  EXPECT_EQ(Markers_Find(Demo().MarkerMap, "250/260"), nullptr);
  EXPECT_EQ(SearchLog().size(), 2u);
}

// ---- keys -------------------------------------------------------------

TEST_F(DemoLogic, KeyFiresOnceWhenReleased) {
  DemoInput at = Aim(300, 300);
  Pass(With(at, kKeySpace));
  Pass(With(at, kKeySpace));
  Pass(With(at, kKeySpace));
  EXPECT_TRUE(SearchLog().empty());
  EXPECT_EQ(Demo().SearchMode, 2);
  Pass(at);
  EXPECT_EQ(SearchLog().size(), 1u);
  Pass(at);
  Pass(at);
  EXPECT_EQ(SearchLog().size(), 1u);
}

TEST_F(DemoLogic, SpaceAlternatesSearchesWithNothingElseChanged) {
  DemoInput at = Aim(300, 300);
  Tap(at, kKeySpace);
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(SearchLog()[0].mode, 1);
  EXPECT_EQ(Demo().SearchMode, 1);
  EXPECT_EQ(Demo().PathFound, 1);
  Tap(at, kKeySpace);
  ASSERT_EQ(SearchLog().size(), 2u);
  EXPECT_EQ(SearchLog()[1].mode, 2);
  EXPECT_EQ(Demo().SearchMode, 2);
  // Same start and goal both times.
  EXPECT_EQ(SearchLog()[0].sx, SearchLog()[1].sx);
  EXPECT_EQ(SearchLog()[0].gy, SearchLog()[1].gy);
}

TEST_F(DemoLogic, SKeyAndMouseMovesRunNoSearch) {
  Tap(Aim(300, 300), kKeyS);
  Pass(Aim(500, 500));
  Pass(Aim(10, 900));
  EXPECT_TRUE(SearchLog().empty());
}

TEST_F(DemoLogic, EscEndsTheLoopOnRelease) {
  DemoInput at = Aim(300, 300);
  EXPECT_TRUE(Pass(With(at, kKeyEsc)));
  EXPECT_TRUE(Pass(With(at, kKeyEsc)));
  EXPECT_FALSE(Pass(at));
}

TEST_F(DemoLogic, F1MovesStartAndSearches) {
  Tap(Aim(200, 300), kKeyF1);
  EXPECT_EQ(Demo().StartX, 200);
  EXPECT_EQ(Demo().StartY, 300);
  EXPECT_EQ(CirclesOfColour(kRed), 1);
  EXPECT_NE(Markers_Find(Demo().MarkerMap, "200/300"), nullptr);
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(SearchLog()[0].sx, 200);
  EXPECT_EQ(SearchLog()[0].sy, 300);
}

TEST_F(DemoLogic, F1OverAWallMarkerTakesItsKey) {
  DemoInput add = Aim(222, 333);
  add.left_button = true;
  Pass(add);
  Tap(Aim(222, 333), kKeyF1);
  const Marker* m = Markers_Find(Demo().MarkerMap, "222/333");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Kind, kMarkerCircle);
  EXPECT_EQ(m->Color, kRed);
  EXPECT_EQ(IsWall(222, 333), 1);  // the wall stays in the area
  // The start moves on: no box is left, the cell still blocks.
  Tap(Aim(240, 333), kKeyF1);
  EXPECT_EQ(Markers_Find(Demo().MarkerMap, "222/333"), nullptr);
  EXPECT_EQ(IsWall(222, 333), 1);
}

TEST_F(DemoLogic, F1AndF2ReleasedInOnePass) {
  DemoInput at = Aim(450, 460);
  Pass(With(With(at, kKeyF1), kKeyF2));
  Pass(at);
  EXPECT_EQ(Demo().StartX, 450);
  EXPECT_EQ(Demo().GoalX, 450);
  EXPECT_EQ(Demo().StartY, 460);
  EXPECT_EQ(Demo().GoalY, 460);
  EXPECT_EQ(CirclesOfColour(kRed), 0);
  EXPECT_EQ(CirclesOfColour(kBlue), 1);
  ASSERT_EQ(SearchLog().size(), 2u);
  EXPECT_EQ(SearchLog()[1].sx, SearchLog()[1].gx);
  EXPECT_EQ(SearchLog()[1].sy, SearchLog()[1].gy);
}

TEST_F(DemoLogic, F1OnAWallCellIsAccepted) {
  AddWall(500, 300);
  Tap(Aim(500, 300), kKeyF1);
  EXPECT_EQ(Demo().StartX, 500);
  EXPECT_EQ(SearchLog().size(), 1u);
}

// A start outside the interior would let a search walk out of the area:
// such an F1 is ignored altogether.
TEST_F(DemoLogic, F1OutsideTheInteriorPlacesNoStart) {
  const int32_t targets[][2] = {{1023, 300}, {1100, 300}, {1333, 1033}, {300, 1023}, {300, 1033}};
  for (const auto& t : targets) {
    Tap(Aim(t[0], t[1]), kKeyF1);
    EXPECT_EQ(Demo().StartX, kSX) << t[0] << "/" << t[1];
    EXPECT_EQ(Demo().StartY, kSY) << t[0] << "/" << t[1];
    EXPECT_EQ(Markers_Find(Demo().MarkerMap, Markers_Key(t[0], t[1])), nullptr);
  }
  EXPECT_EQ(CirclesOfColour(kRed), 1);
  EXPECT_TRUE(SearchLog().empty());
}

TEST_F(DemoLogic, F2OverThePanelFindsNoPath) {
  Tap(Aim(1100, 110), kKeyF2);
  EXPECT_EQ(Demo().GoalX, 1100);
  EXPECT_EQ(Demo().GoalY, 110);
  const Marker* m = Markers_Find(Demo().MarkerMap, "1100/110");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Color, kBlue);
  ASSERT_EQ(SearchLog().size(), 1u);
  EXPECT_EQ(Demo().PathFound, 0);
  EXPECT_EQ(PathList_Size(&Demo().Path), 0);
  Tap(Aim(1100, 110), kKeySpace);
  EXPECT_EQ(Demo().PathFound, 0);
}

// ---- searches and the pass --------------------------------------------

int64_t g_fake_ms = 0;
int64_t FakeClock() { return g_fake_ms += 7; }

TEST_F(DemoLogic, RunSearchTimesTheSearch) {
  Demo().services.now_ms = FakeClock;
  RunSearch();
  EXPECT_EQ(Demo().PathTime, 7);
  EXPECT_EQ(Demo().PathFound, 1);
  PathPoint first, last;
  ASSERT_TRUE(PathList_Get(&Demo().Path, 0, &first));
  ASSERT_TRUE(PathList_Get(&Demo().Path, PathList_Size(&Demo().Path) - 1, &last));
  EXPECT_EQ(first.X, kSX);
  EXPECT_EQ(first.Y, kSY);
  EXPECT_EQ(last.X, kGX);
  EXPECT_EQ(last.Y, kGY);
}

TEST_F(DemoLogic, RunSearchWithoutModeDoesNothing) {
  Demo().SearchMode = 0;
  Demo().PathTime = 55;
  RunSearch();
  EXPECT_TRUE(SearchLog().empty());
  EXPECT_EQ(Demo().PathTime, 55);
}

TEST_F(DemoLogic, AStarWithoutContextRunsNothing) {
  Demo().SearchMode = 1;
  Demo().SearchContext = nullptr;
  RunSearch();
  EXPECT_TRUE(SearchLog().empty());
  EXPECT_EQ(Demo().PathFound, 0);
  EXPECT_EQ(PathList_Size(&Demo().Path), 0);
}

std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

void RecordDrain() { Steps().push_back("drain"); }
void RecordPresent() { Steps().push_back("present"); }
void RecordClear() { Steps().push_back("clear"); }
void RecordPoll(DemoInput* in) {
  Steps().push_back("poll");
  *in = ScriptedInput();
}
void RecordScene() {
  // The scene sees this pass's mouse but not yet this pass's edit.
  Steps().push_back("scene " + std::to_string(Demo().MouseX) + " wall " + std::to_string(IsWall(321, 321)));
}
void RecordCursor() { Steps().push_back("cursor wall " + std::to_string(IsWall(321, 321))); }

TEST_F(DemoLogic, PassStepsRunInOrder) {
  ScriptedInput() = Aim(321, 321);
  ScriptedInput().left_button = true;
  PassHooks hooks{RecordDrain, RecordPresent, RecordClear, RecordPoll, RecordScene, RecordCursor};
  Steps().clear();
  Demo_RunPass(hooks);
  std::vector<std::string> expected{"drain", "present", "clear", "poll", "scene 311 wall 0", "cursor wall 1"};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(SearchLog().size(), 1u);
}

}  // namespace
