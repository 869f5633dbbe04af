// Asking DeleteWall to open the border the searches rely on to stop: the
// border stays walled, and every search then stays inside the wall maps
// (the sanitizer build sees any read past them), answers as the reference
// reachability does, and leaves no stale points in the list. Found by the
// export fuzzer while DeleteWall still opened border cells: a row scan
// read past the end of the maps.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "test_support/grid_reference.h"

namespace {

using testsupport::Cell;
using testsupport::GridView;

constexpr int32_t kSide = 64;

struct Opening {
  const char* name;
  std::function<void()> open;
};

const Opening kOpenings[] = {
    {"one cell of the top row", [] { DeleteWall(20, 0); }},
    {"one cell of the right column", [] { DeleteWall(kSide - 1, 30); }},
    {"a corner", [] { DeleteWall(0, 0); }},
    {"the whole bottom row",
     [] {
       for (int32_t x = 0; x < kSide; ++x) DeleteWall(x, kSide - 1);
     }},
    {"the whole border",
     [] {
       for (int32_t i = 0; i < kSide; ++i) {
         DeleteWall(i, 0);
         DeleteWall(0, i);
         DeleteWall(kSide - 1, i);
         DeleteWall(i, kSide - 1);
       }
     }},
};

void PrintTo(const Opening& o, std::ostream* os) { *os << o.name; }

class OpenBorder : public ::testing::TestWithParam<Opening> {};

TEST_P(OpenBorder, SearchesStayInsideTheArea) {
  std::mt19937 rng(testsupport::test_seed(404));
  testsupport::build_random(kSide, 0.15, rng);
  const GridView walls_before = testsupport::snapshot_area(kSide);
  GetParam().open();
  const GridView view = testsupport::snapshot_area(kSide);
  ASSERT_EQ(view.walls, walls_before.walls) << "the border was opened";
  PathContext* context = A_NewPath();
  ASSERT_NE(context, nullptr);
  PathList list;
  PathList_Init(&list);
  const Cell starts[] = {{5, 5}, {1, 1}, {kSide - 2, kSide - 2}, {20, 1}, {1, 30}};
  const Cell goals[] = {{kSide - 3, kSide - 4}, {20, 0}, {0, 0}, {kSide - 1, 30}, {30, kSide - 1}, {-1, 5}};
  for (const Cell s : starts)
    for (const Cell g : goals) {
      SCOPED_TRACE(::testing::Message()
                   << "(" << s.x << ", " << s.y << ") -> (" << g.x << ", " << g.y << ")");
      PathList_Insert(&list, -9, -9);
      const int32_t jps = JPS_Fast(s.x, s.y, g.x, g.y, &list);
      if (!view.wall(s.x, s.y) && !view.wall(g.x, g.y)) {
        EXPECT_EQ(jps, testsupport::reachable(view, s, g) ? 1 : 0);
      }
      if (jps) {
        EXPECT_EQ(testsupport::validate_waypoint_path(view, testsupport::points_of(&list), s, g), "");
      } else {
        EXPECT_EQ(PathList_Size(&list), 0);
      }
      PathList_Insert(&list, -9, -9);
      const int32_t astar = A_pathfind(context, s.x, s.y, g.x, g.y, &list);
      EXPECT_EQ(astar, testsupport::reachable(view, s, g) ? 1 : 0);
      if (astar) {
        EXPECT_EQ(testsupport::validate_cell_path(view, testsupport::points_of(&list), s, g), "");
      } else {
        EXPECT_EQ(PathList_Size(&list), 0);
      }
      const int32_t met = HPA_ScanLineFill(s.x, s.y, g.x, g.y);
      EXPECT_TRUE(met == 0 || met == 1);
    }
  PathList_Free(&list);
}

INSTANTIATE_TEST_SUITE_P(Hardening, OpenBorder, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
