#include "demo/markers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(Markers, KeysAreDecimalWithSlash) {
  EXPECT_EQ(Markers_Key(12, 7), "12/7");
  EXPECT_EQ(Markers_Key(0, 0), "0/0");
  EXPECT_EQ(Markers_Key(-3, 1033), "-3/1033");
}

TEST(Markers, AddOnPresentKeyReusesEntryWithFieldsZeroed) {
  Markers map;
  Markers_Create(map, 5000);
  Marker& first = Markers_Add(map, "5/5");
  first = Marker{5, 5, 0xFF, 2};
  Marker& again = Markers_Add(map, "5/5");
  EXPECT_EQ(Markers_Count(map), 1u);
  EXPECT_EQ(again.PixelX, 0);
  EXPECT_EQ(again.PixelY, 0);
  EXPECT_EQ(again.Color, 0);
  EXPECT_EQ(again.Kind, 0);
  // Keys compare letter for letter.
  Markers_Add(map, "05/5");
  EXPECT_EQ(Markers_Count(map), 2u);
}

TEST(Markers, DeleteOfAbsentKeyDoesNothing) {
  Markers map;
  Markers_Create(map, 5000);
  Markers_Add(map, "1/2").Kind = 1;
  Markers_Delete(map, "2/1");
  Markers_Delete(map, "");
  ASSERT_EQ(Markers_Count(map), 1u);
  ASSERT_NE(Markers_Find(map, "1/2"), nullptr);
  EXPECT_EQ(Markers_Find(map, "1/2")->Kind, 1);
}

// More entries than slots, so chains are long; deleting every other entry
// while walking must still visit each entry exactly once.
TEST(Markers, DeleteWhileIteratingGoesOnWithTheNextEntry) {
  for (size_t slots : {size_t{1}, size_t{7}, size_t{5000}}) {
    Markers map;
    Markers_Create(map, slots);
    std::set<std::string> keys;
    for (int i = 0; i < 12000; ++i) {
      std::string key = Markers_Key(i % 1024, i / 1024);
      keys.insert(key);
      Markers_Add(map, key).Kind = i % 2 + 1;
    }
    ASSERT_EQ(Markers_Count(map), keys.size());
    std::multiset<std::string> visited;
    for (MarkerCursor c = Markers_First(map); Markers_Valid(map, c);) {
      const MarkerEntry& e = Markers_At(map, c);
      visited.insert(e.key);
      if (e.marker.Kind == 2) {
        Markers_DeleteAt(map, c);
      } else {
        Markers_Next(map, c);
      }
    }
    EXPECT_EQ(visited, std::multiset<std::string>(keys.begin(), keys.end())) << "slots " << slots;
    EXPECT_EQ(Markers_Count(map), 6000u);
    for (MarkerCursor c = Markers_First(map); Markers_Valid(map, c); Markers_Next(map, c)) {
      EXPECT_EQ(Markers_At(map, c).marker.Kind, 1);
    }
  }
}

TEST(Markers, EmptyMapIteratesNothing) {
  Markers map;
  Markers_Create(map, 5000);
  EXPECT_FALSE(Markers_Valid(map, Markers_First(map)));
  Markers uncreated;
  EXPECT_FALSE(Markers_Valid(uncreated, Markers_First(uncreated)));
  EXPECT_EQ(Markers_Find(uncreated, "1/1"), nullptr);
  Markers_Delete(uncreated, "1/1");
}
