/*
 * Drives the demo through start-up and whole passes with scripted mouse and key input, then checks
 * the start, goal, walls, markers and logged searches that result. Most tests use a fixture that
 * restarts the demo on an empty area and clears the search log, so a log size counts just the
 * searches the test itself caused. The logging functions also run the real searches, which makes
 * PathFound and the path real results. State, log and scripted input outlive a single test, so
 * tests without the fixture reset the demo themselves. Later tests swap in their own clock and
 * pass hooks to check timing and step order.
 */
#include <gtest/gtest.h>

#include "demo/platform.h"
#include "demo/scene.h"
#include "tests/demo/demo_test_support.h"

namespace {

// An empty area: free interior, walled border.
constexpr int32_t kSX = 100, kSY = 100, kGX = 600, kGY = 500;

class DemoLogic : public ::testing::Test {
 protected:
  // start_demo clears the log after the set-up search has run, so each test begins in JumpPoint
  // mode, with a path already found and nothing logged.
  void SetUp() override { start_demo(kSX, kSY, kGX, kGY); }
};

// ---- start-up ---------------------------------------------------------

TEST(DemoStartup, RandomStartAndGoalStayOffTheBorder) {
  // low starts above and high below the permitted coordinates, so the first value read replaces
  // both.
  int32_t low = 1 << 30, high = -1;
  // 300 seeds give 1200 coordinates, plenty for the loose bounds 30 and 990 checked at the end.
  for (uint32_t seed = 0; seed < 300; ++seed) {
    demo_reset();
    demo_startup(seed);
    for (int32_t v : {demo_state().StartX, demo_state().StartY, demo_state().GoalX, demo_state().GoalY}) {
      ASSERT_GE(v, 1) << "seed " << seed;
      ASSERT_LE(v, 1022) << "seed " << seed;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    ASSERT_EQ(demo_state().SearchMode, SearchKind::NoSearch);
    // Markers are keyed by cell, so a start and goal drawn on the same cell share one entry and
    // leave one circle, not two.
    ASSERT_EQ(circles_of_colour(kRed) + circles_of_colour(kBlue),
              demo_state().StartX == demo_state().GoalX && demo_state().StartY == demo_state().GoalY ? 1 : 2);
  }
  // The whole range is used, not a corner of it.
  EXPECT_LT(low, 30);
  EXPECT_GT(high, 990);
}

TEST(DemoStartup, SameSeedSameCells) {
  demo_reset();
  demo_startup(42);
  // Both runs begin with demo_reset, so matching cells come from the seed and not from what the
  // run before left behind.
  int32_t a[4] = {demo_state().StartX, demo_state().StartY, demo_state().GoalX, demo_state().GoalY};
  demo_reset();
  demo_startup(42);
  int32_t b[4] = {demo_state().StartX, demo_state().StartY, demo_state().GoalX, demo_state().GoalY};
  EXPECT_TRUE(std::equal(a, a + 4, b));
}

TEST(DemoStartup, PlacingMarkersKeepsExactlyOneCircleEach) {
  start_demo(10, 10, 20, 20);
  // Each round moves one coordinate of each marker; the last, i = 4, leaves the start at 34/10 and
  // the goal at 20/44. Placing a marker has to remove its previous circle, or one more would pile
  // up per round.
  for (int i = 0; i < 5; ++i) {
    demo_state().StartX = 30 + i;
    PlaceStartMarker();
    demo_state().GoalY = 40 + i;
    PlaceGoalMarker();
  }
  EXPECT_EQ(circles_of_colour(kRed), 1);
  EXPECT_EQ(circles_of_colour(kBlue), 1);
  const Marker* start = markers_find(demo_state().markers, "34/10");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->PixelX, 34);
  EXPECT_EQ(start->PixelY, 10);
  EXPECT_EQ(start->Color, kRed);
  EXPECT_EQ(start->Kind, kMarkerCircle);
  const Marker* goal = markers_find(demo_state().markers, "20/44");
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->Color, kBlue);
  // The total also rules out leftovers of another kind or colour at earlier cells such as 30/10.
  EXPECT_EQ(markers_count(demo_state().markers), 2u);
}

TEST(DemoStartup, StartAndGoalOnOneCellLeaveOnlyTheGoalCircle) {
  // The goal is placed after the start, so its marker takes over the shared key 77/88.
  start_demo(77, 88, 77, 88);
  EXPECT_EQ(circles_of_colour(kRed), 0);
  EXPECT_EQ(circles_of_colour(kBlue), 1);
  EXPECT_EQ(markers_count(demo_state().markers), 1u);
}

TEST(DemoStartup, FirstSearchIsJumpPointSearch) {
  demo_reset();
  // Wired by hand because start_demo runs the first search and then clears the log, which would
  // hide the very call this test looks for.
  demo_state().services.astar = counting_astar;
  demo_state().services.jps = counting_jps;
  search_log().clear();
  demo_startup(3);
  // Start-up picks the cells and places the circles; no search runs until demo_setup_search.
  EXPECT_TRUE(search_log().empty());
  demo_setup_search();
  ASSERT_EQ(search_log().size(), 1u);
  EXPECT_EQ(search_log()[0].search, SearchKind::JumpPoint);
  EXPECT_EQ(demo_state().SearchMode, SearchKind::JumpPoint);
  EXPECT_NE(demo_state().SearchContext, nullptr);
  EXPECT_EQ(demo_state().PathFound, 1);  // an empty area: always a way
}

TEST(DemoStartup, CursorSpritePixelForPixel) {
  int32_t sprite[kCursorSide * kCursorSide];
  build_cursor_sprite(sprite);
  for (int32_t y = 0; y < kCursorSide; ++y) {
    for (int32_t x = 0; x < kCursorSide; ++x) {
      // Both bounds are inclusive, so in(x, 9, 11) covers three columns.
      auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
      int32_t expected = kBlack;
      // The order of the cases matters. The centre also lies in the red band, so it is tested
      // first, and red comes before white, so (9, 8) is red although row 8 is otherwise a white
      // line.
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
  // The four points where the white lines cross are outside both red bands, so they stay white.
  EXPECT_EQ(sprite[8 * kCursorSide + 8], kWhite);
  EXPECT_EQ(sprite[8 * kCursorSide + 12], kWhite);
  EXPECT_EQ(sprite[12 * kCursorSide + 8], kWhite);
  EXPECT_EQ(sprite[12 * kCursorSide + 12], kWhite);
  EXPECT_EQ(sprite[8 * kCursorSide + 9], kRed);   // (9, 8)
  EXPECT_EQ(sprite[10 * kCursorSide + 8], kRed);  // (8, 10)
}

// ---- mouse actions ----------------------------------------------------

TEST_F(DemoLogic, MouseAtOriginTargetsCellTenTen) {
  pass(DemoInput{});
  // The target is the cell under the centre of the cursor image, kCursorCentre = 10 pixels right
  // of and below the mouse, so mouse 0 gives cell 10.
  EXPECT_EQ(TargetX(), 10);
  EXPECT_EQ(TargetY(), 10);
  DemoInput click;
  click.left_button = true;
  pass(click);
  EXPECT_EQ(IsWall(10, 10), 1);
  EXPECT_NE(markers_find(demo_state().markers, "10/10"), nullptr);
}

TEST_F(DemoLogic, LeftClickOnFreeCellAddsWallMarkerAndSearches) {
  DemoInput in = aim(300, 200);
  in.left_button = true;
  pass(in);
  EXPECT_EQ(IsWall(300, 200), 1);
  const Marker* m = markers_find(demo_state().markers, "300/200");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->PixelX, 300);
  EXPECT_EQ(m->PixelY, 200);
  EXPECT_EQ(m->Color, kBlack);
  EXPECT_EQ(m->Kind, kMarkerWall);
  ASSERT_EQ(search_log().size(), 1u);
  EXPECT_EQ(search_log()[0].search, SearchKind::JumpPoint);
}

TEST_F(DemoLogic, HeldLeftButtonEditsOneCellPerPass) {
  // x takes the values 300, 304, up to 336: ten passes, ten separate cells and so ten searches.
  for (int32_t x = 300; x < 340; x += 4) {
    DemoInput in = aim(x, 250);
    in.left_button = true;
    pass(in);
  }
  EXPECT_EQ(search_log().size(), 10u);
  EXPECT_EQ(IsWall(304, 250), 1);
  EXPECT_EQ(IsWall(305, 250), 0);  // a fast drag leaves gaps
  // Held over the same wall: nothing more happens.
  DemoInput in = aim(336, 250);
  // 336 was the last cell of the drag and is a wall by now, so the held button finds nothing to
  // add.
  in.left_button = true;
  pass(in);
  EXPECT_EQ(search_log().size(), 10u);
}

// One click that must have no effect; left chooses the left button when true and the right one
// when false.
struct ClickCase {
  // Doubles as the test's name, so it has to stay unique once its spaces are replaced.
  const char* what;
  int32_t x, y;  // target cell
  bool left;
};

// GoogleTest finds this by argument-dependent lookup and prints the words in place of the raw
// bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class IneffectiveClick : public DemoLogic, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(IneffectiveClick, ChangesNothingAndRunsNoSearch) {
  const ClickCase& c = GetParam();
  AddWall(400, 400);  // a maze wall, no marker
  // Taken after AddWall, which changes the area but creates no marker.
  size_t markers = markers_count(demo_state().markers);
  // Some targets are walls from the start, such as 400/400 and the border, so the check compares
  // with the earlier value instead of a fixed one.
  int32_t before = IsWall(c.x, c.y);
  DemoInput in = aim(c.x, c.y);
  (c.left ? in.left_button : in.right_button) = true;
  pass(in);
  EXPECT_EQ(IsWall(c.x, c.y), before);
  EXPECT_EQ(markers_count(demo_state().markers), markers);
  EXPECT_TRUE(search_log().empty());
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
                           // GoogleTest accepts only letters, digits and underscores here: "left
                           // on a wall" becomes "left_on_a_wall".
                           std::string name = info.param.what;
                           // Passing a negative char to isalnum is undefined, hence the cast to
                           // unsigned char.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(DemoLogic, LeftClickOnLastRowIsAllowed) {
  // Only the last column is excluded for adding; the bottom row is border
  // wall already, so the click finds a wall and does nothing.
  DemoInput in = aim(300, 1023);
  in.left_button = true;
  pass(in);
  EXPECT_TRUE(search_log().empty());
  EXPECT_EQ(markers_find(demo_state().markers, "300/1023"), nullptr);
}

TEST_F(DemoLogic, RightClickOnMazeWallOpensIt) {
  // A wall across the area between start and goal, with one opening at a
  // maze wall we then delete with the right button.
  for (int32_t y = 1; y <= 1022; ++y) AddWall(350, y);
  // AddWall runs no search, so the result still dates from the empty area. Two switches search
  // again in both modes and end in JumpPoint, where the test began.
  demo_switch_search();
  demo_switch_search();
  EXPECT_EQ(demo_state().PathFound, 0);
  search_log().clear();
  DemoInput in = aim(350, 700);
  in.right_button = true;
  pass(in);
  EXPECT_EQ(IsWall(350, 700), 0);
  // This wall never had a marker, so the removal also has to cope with a key that is absent.
  EXPECT_EQ(markers_find(demo_state().markers, "350/700"), nullptr);
  ASSERT_EQ(search_log().size(), 1u);
  EXPECT_EQ(demo_state().PathFound, 1);
}

TEST_F(DemoLogic, RightClickRemovesAddedWallAndItsBox) {
  DemoInput add = aim(420, 420);
  add.left_button = true;
  pass(add);
  DemoInput del = aim(420, 420);
  del.right_button = true;
  pass(del);
  EXPECT_EQ(IsWall(420, 420), 0);
  EXPECT_EQ(markers_find(demo_state().markers, "420/420"), nullptr);
  // One search for the added wall and one for its removal.
  EXPECT_EQ(search_log().size(), 2u);
}

// The left button is handled before the right one within a pass: the wall is added and searched,
// then found by the right button, removed and searched again. In the opposite order the wall would
// remain.
TEST_F(DemoLogic, BothButtonsInOnePassAddThenDelete) {
  DemoInput in = aim(250, 260);
  in.left_button = true;
  in.right_button = true;
  pass(in);
  EXPECT_EQ(IsWall(250, 260), 0);
  EXPECT_EQ(markers_find(demo_state().markers, "250/260"), nullptr);
  EXPECT_EQ(search_log().size(), 2u);
}

// ---- keys -------------------------------------------------------------

TEST_F(DemoLogic, KeyFiresOnceWhenReleased) {
  // A key acts in the pass that first sees it up after being down. Holding it for three passes
  // does nothing, and further passes with it up do not repeat the action.
  DemoInput at = aim(300, 300);
  pass(with(at, kKeySpace));
  pass(with(at, kKeySpace));
  pass(with(at, kKeySpace));
  EXPECT_TRUE(search_log().empty());
  EXPECT_EQ(demo_state().SearchMode, SearchKind::JumpPoint);
  pass(at);
  EXPECT_EQ(search_log().size(), 1u);
  pass(at);
  pass(at);
  EXPECT_EQ(search_log().size(), 1u);
}

TEST_F(DemoLogic, SpaceAlternatesSearchesWithNothingElseChanged) {
  DemoInput at = aim(300, 300);
  tap(at, kKeySpace);
  ASSERT_EQ(search_log().size(), 1u);
  // The demo starts in JumpPoint mode, so the first press leads to AStar.
  EXPECT_EQ(search_log()[0].search, SearchKind::AStar);
  EXPECT_EQ(demo_state().SearchMode, SearchKind::AStar);
  EXPECT_EQ(demo_state().PathFound, 1);
  tap(at, kKeySpace);
  ASSERT_EQ(search_log().size(), 2u);
  EXPECT_EQ(search_log()[1].search, SearchKind::JumpPoint);
  EXPECT_EQ(demo_state().SearchMode, SearchKind::JumpPoint);
  // Same start and goal both times.
  EXPECT_EQ(search_log()[0].sx, search_log()[1].sx);
  EXPECT_EQ(search_log()[0].gy, search_log()[1].gy);
}

TEST_F(DemoLogic, SKeyAndMouseMovesRunNoSearch) {
  tap(aim(300, 300), kKeyS);
  pass(aim(500, 500));
  pass(aim(10, 900));
  EXPECT_TRUE(search_log().empty());
}

TEST_F(DemoLogic, EscEndsTheLoopOnRelease) {
  DemoInput at = aim(300, 300);
  // pass returns false once the loop should end; while Esc is still down it returns true.
  EXPECT_TRUE(pass(with(at, kKeyEsc)));
  EXPECT_TRUE(pass(with(at, kKeyEsc)));
  EXPECT_FALSE(pass(at));
}

TEST_F(DemoLogic, F1MovesStartAndSearches) {
  tap(aim(200, 300), kKeyF1);
  EXPECT_EQ(demo_state().StartX, 200);
  EXPECT_EQ(demo_state().StartY, 300);
  // Still one red circle, so the one at 100/100 was removed when the start moved.
  EXPECT_EQ(circles_of_colour(kRed), 1);
  EXPECT_NE(markers_find(demo_state().markers, "200/300"), nullptr);
  ASSERT_EQ(search_log().size(), 1u);
  // The logged call already has the new cell, which shows that the start is moved before the
  // search runs.
  EXPECT_EQ(search_log()[0].sx, 200);
  EXPECT_EQ(search_log()[0].sy, 300);
}

TEST_F(DemoLogic, F1OverAWallMarkerTakesItsKey) {
  DemoInput add = aim(222, 333);
  add.left_button = true;
  pass(add);
  tap(aim(222, 333), kKeyF1);
  // The wall box and the start circle need the same key, and adding a present key reuses its
  // entry, so the box turns into the circle.
  const Marker* m = markers_find(demo_state().markers, "222/333");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Kind, kMarkerCircle);
  EXPECT_EQ(m->Color, kRed);
  EXPECT_EQ(IsWall(222, 333), 1);  // the wall stays in the area
  // The start moves on: no box is left, the cell still blocks.
  tap(aim(240, 333), kKeyF1);
  // Moving the start deletes the entry at its old cell. The box was overwritten earlier, so it
  // does not come back, while the wall itself is stored in the area.
  EXPECT_EQ(markers_find(demo_state().markers, "222/333"), nullptr);
  EXPECT_EQ(IsWall(222, 333), 1);
}

TEST_F(DemoLogic, F1AndF2ReleasedInOnePass) {
  DemoInput at = aim(450, 460);
  pass(with(with(at, kKeyF1), kKeyF2));
  pass(at);
  EXPECT_EQ(demo_state().StartX, 450);
  EXPECT_EQ(demo_state().GoalX, 450);
  EXPECT_EQ(demo_state().StartY, 460);
  EXPECT_EQ(demo_state().GoalY, 460);
  // F1 is handled before F2, so the goal circle is placed last and takes the key both share.
  EXPECT_EQ(circles_of_colour(kRed), 0);
  EXPECT_EQ(circles_of_colour(kBlue), 1);
  // Each key runs its own search; by the second one start and goal are the same cell.
  ASSERT_EQ(search_log().size(), 2u);
  EXPECT_EQ(search_log()[1].sx, search_log()[1].gx);
  EXPECT_EQ(search_log()[1].sy, search_log()[1].gy);
}

TEST_F(DemoLogic, F1OnAWallCellIsAccepted) {
  // Unlike a target outside the interior, a wall under the cursor does not stop F1.
  AddWall(500, 300);
  tap(aim(500, 300), kKeyF1);
  EXPECT_EQ(demo_state().StartX, 500);
  EXPECT_EQ(search_log().size(), 1u);
}

// A start outside the interior would let a search walk out of the area:
// such an F1 is ignored altogether.
TEST_F(DemoLogic, F1OutsideTheInteriorPlacesNoStart) {
  // The interior ends at 1022 both ways, so 1023 is the first value refused. 1333/1033 corresponds
  // to the mouse at 1323/1023.
  const int32_t targets[][2] = {{1023, 300}, {1100, 300}, {1333, 1033}, {300, 1023}, {300, 1033}};
  for (const auto& t : targets) {
    tap(aim(t[0], t[1]), kKeyF1);
    EXPECT_EQ(demo_state().StartX, kSX) << t[0] << "/" << t[1];
    EXPECT_EQ(demo_state().StartY, kSY) << t[0] << "/" << t[1];
    EXPECT_EQ(markers_find(demo_state().markers, markers_key(t[0], t[1])), nullptr);
  }
  EXPECT_EQ(circles_of_colour(kRed), 1);
  EXPECT_TRUE(search_log().empty());
}

TEST_F(DemoLogic, F2OverThePanelFindsNoPath) {
  tap(aim(1100, 110), kKeyF2);
  // F2 takes a target that F1 would refuse: the goal and its circle move onto the panel, and the
  // search runs but finds no way there.
  EXPECT_EQ(demo_state().GoalX, 1100);
  EXPECT_EQ(demo_state().GoalY, 110);
  const Marker* m = markers_find(demo_state().markers, "1100/110");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Color, kBlue);
  ASSERT_EQ(search_log().size(), 1u);
  EXPECT_EQ(demo_state().PathFound, 0);
  EXPECT_EQ(PathList_Size(&demo_state().path), 0);
  // The first search was a jump point search; this repeats the check with A*.
  tap(aim(1100, 110), kKeySpace);
  EXPECT_EQ(demo_state().PathFound, 0);
}

// ---- searches and the pass --------------------------------------------

int64_t g_fake_ms = 0;
// Every reading is 7 ms after the one before. Reading once before and once after the search gives
// 7, whereas an extra reading in between would give 14.
int64_t fake_clock() { return g_fake_ms += 7; }

TEST_F(DemoLogic, RunSearchTimesTheSearch) {
  demo_state().services.now_ms = fake_clock;
  RunSearch();
  EXPECT_EQ(demo_state().PathTime, 7);
  EXPECT_EQ(demo_state().PathFound, 1);
  // The path includes both ends and runs from the start at index 0 to the goal at the last index.
  PathPoint first, last;
  ASSERT_TRUE(PathList_Get(&demo_state().path, 0, &first));
  ASSERT_TRUE(PathList_Get(&demo_state().path, PathList_Size(&demo_state().path) - 1, &last));
  EXPECT_EQ(first.X, kSX);
  EXPECT_EQ(first.Y, kSY);
  EXPECT_EQ(last.X, kGX);
  EXPECT_EQ(last.Y, kGY);
}

TEST_F(DemoLogic, RunSearchWithoutModeDoesNothing) {
  demo_state().SearchMode = SearchKind::NoSearch;
  // An arbitrary value that has to survive, showing that the time is not written either.
  demo_state().PathTime = 55;
  RunSearch();
  EXPECT_TRUE(search_log().empty());
  EXPECT_EQ(demo_state().PathTime, 55);
}

TEST_F(DemoLogic, AStarWithoutContextRunsNothing) {
  demo_state().SearchMode = SearchKind::AStar;
  demo_state().SearchContext = nullptr;
  RunSearch();
  EXPECT_TRUE(search_log().empty());
  // The set-up search had found a path, so this also checks that the old result is dropped and not
  // left standing.
  EXPECT_EQ(demo_state().PathFound, 0);
  EXPECT_EQ(PathList_Size(&demo_state().path), 0);
}

// The recording hooks take no context argument, so they share this list.
std::vector<std::string>& steps() {
  static std::vector<std::string> steps;
  return steps;
}

void record_drain() { steps().push_back("drain"); }
void record_present() { steps().push_back("present"); }
void record_clear() { steps().push_back("clear"); }
// Besides noting its turn, this hook has to deliver the input, or the pass would have no click to
// act on.
void record_poll(DemoInput* in) {
  steps().push_back("poll");
  *in = scripted_input();
}
void record_scene() {
  // The scene sees this pass's mouse but not yet this pass's edit.
  steps().push_back("scene " + std::to_string(demo_state().MouseX) + " wall " +
                    std::to_string(IsWall(321, 321)));
}
void record_cursor() { steps().push_back("cursor wall " + std::to_string(IsWall(321, 321))); }

TEST_F(DemoLogic, PassStepsRunInOrder) {
  scripted_input() = aim(321, 321);
  scripted_input().left_button = true;
  PassHooks hooks{record_drain, record_present, record_clear, record_poll, record_scene, record_cursor};
  // The list is static and would keep the steps of an earlier run.
  steps().clear();
  demo_run_pass(hooks);
  // Aiming at 321 puts the mouse at 321 - 10 = 311, the number the scene step notes. The wall
  // reads 0 in the scene step and 1 in the cursor step, so the edit happens between the two.
  std::vector<std::string> expected{"drain", "present", "clear", "poll", "scene 311 wall 0", "cursor wall 1"};
  EXPECT_EQ(steps(), expected);
  EXPECT_EQ(search_log().size(), 1u);
}

// The program's own hooks over the null platform: the frame pass, scene
// drawing included, runs headless; with no decoder a maze file loads as no
// image and leaves the area as it was.
void null_scene() { scene_draw_scene_and_panel(demo_state()); }
// The hooks take no argument but the drawing functions need the state, so these wrappers pass it
// in.
void null_cursor() { scene_draw_cursor(demo_state()); }

TEST_F(DemoLogic, RunsOnTheNullPlatform) {
  const PassHooks hooks{platform_drain_events, platform_present, scene_clear,
                        platform_poll,         null_scene,       null_cursor};
  EXPECT_TRUE(demo_run_pass(hooks));
  EXPECT_TRUE(search_log().empty());
  EXPECT_FALSE(LoadMaze("labyrinthe.bmp"));
  // A width of 0 stands for no image.
  EXPECT_EQ(demo_state().maze.width, 0);
  EXPECT_EQ(IsWall(kSX + 1, kSY), 0);
}

}  // namespace
