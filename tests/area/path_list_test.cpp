// The caller's path list: insertion before the current point, stepping,
// reset, and the front insertion the searches rely on.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "common/path_list.h"
#include "test_support/grid_reference.h"

namespace {

std::vector<int32_t> xs(PathList* list) {
  std::vector<int32_t> out;
  for (const PathPoint& p : testsupport::points_of(list)) out.push_back(p.X);
  return out;
}

TEST(PathList, InsertionAtTheFrontBuildsTheListBackwards) {
  PathList list;
  PathList_Init(&list);
  // The first insert finds no current point and goes to the front, then becomes the current point
  // itself. Each later insert goes before it, so the list ends up reversed, from 99999 down to 0.
  for (int32_t i = 0; i < 100000; ++i) ASSERT_TRUE(PathList_Insert(&list, i, -i));
  ASSERT_EQ(PathList_Size(&list), 100000);
  PathPoint p;
  PathList_Reset(&list);
  for (int32_t i = 99999; i >= 0; --i) {
    ASSERT_TRUE(PathList_Next(&list, &p));
    ASSERT_EQ(p.X, i);
    ASSERT_EQ(p.Y, -i);
  }
  EXPECT_FALSE(PathList_Next(&list, &p));
  PathList_Free(&list);
}

TEST(PathList, InsertGoesBeforeTheCurrentPointWhichItReplaces) {
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, 3, 0);
  PathList_Insert(&list, 1, 0);  // front: 1 3
  PathPoint p;
  PathList_Reset(&list);
  ASSERT_TRUE(PathList_Next(&list, &p));  // current 1
  ASSERT_TRUE(PathList_Next(&list, &p));  // current 3
  EXPECT_EQ(p.X, 3);
  // The new point becomes the current one, so the next step reaches 3 again instead of running off
  // the end.
  PathList_Insert(&list, 2, 0);  // 1 2 3, current 2
  ASSERT_TRUE(PathList_Next(&list, &p));
  EXPECT_EQ(p.X, 3);                       // stepping goes on after the new point
  EXPECT_FALSE(PathList_Next(&list, &p));  // past the end: no current point
  PathList_Insert(&list, 0, 0);            // so this goes to the front
  EXPECT_EQ(xs(&list), (std::vector<int32_t>{0, 1, 2, 3}));
  PathList_Clear(&list);
  EXPECT_EQ(PathList_Size(&list), 0);
  EXPECT_FALSE(PathList_Next(&list, &p));
  PathList_Free(&list);
}

// Random operations against a deque with an explicit position.
TEST(PathList, MatchesAPlainReference) {
  const uint32_t seed = testsupport::test_seed(11);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  PathList list;
  PathList_Init(&list);
  std::deque<int32_t> ref;
  long current = -1;  // -1: no current point
  for (int step = 0; step < 20000; ++step) {
    // Half of the steps insert, so the list grows between clears. A clear needs case 5 and then
    // one chance in 50, about one step in 300, or some 67 times in the whole run.
    switch (rng() % 6) {
      case 0:
      case 1:
      case 2: {
        int32_t v = static_cast<int32_t>(rng() % 1000);
        ASSERT_TRUE(PathList_Insert(&list, v, step));
        // With no current point the insert goes to index 0. Otherwise the new value takes the
        // current index and pushes the old one back: inserting 2 into 1 3 at index 1 gives 1 2 3
        // with index 1 still current.
        if (current < 0) current = 0;
        ref.insert(ref.begin() + current, v);
        break;
      }
      case 3: {
        PathPoint p;
        int got = PathList_Next(&list, &p);
        // From -1 this moves to the first point, so a step after a reset starts at the front.
        // Stepping past the end returns to -1, and the step after that starts over.
        current = current + 1;
        if (current >= static_cast<long>(ref.size())) current = -1;
        ASSERT_EQ(got, current >= 0 ? 1 : 0);
        if (got) {
          ASSERT_EQ(p.X, ref[static_cast<size_t>(current)]);
        }
        break;
      }
      case 4:
        PathList_Reset(&list);
        current = -1;
        break;
      case 5:
        if (rng() % 50 == 0) {
          PathList_Clear(&list);
          ref.clear();
          current = -1;
        }
        break;
    }
    ASSERT_EQ(PathList_Size(&list), static_cast<int32_t>(ref.size()));
  }
  // During the run only the size and the points stepped on are compared; this checks the complete
  // order.
  EXPECT_EQ(xs(&list), std::vector<int32_t>(ref.begin(), ref.end()));
  PathList_Free(&list);
}

}  // namespace
