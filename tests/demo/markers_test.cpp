/*
 * Checks the marker map, from its text keys to deletion during a walk. Entries are found by exact
 * key, and a cursor walks the slots and their chains. The tests cover reused keys, absent keys,
 * crowded slots and a map that was never created.
 */
#include "demo/markers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(Markers, KeysAreDecimalWithSlash) {
  EXPECT_EQ(markers_key(12, 7), "12/7");
  EXPECT_EQ(markers_key(0, 0), "0/0");
  EXPECT_EQ(markers_key(-3, 1033), "-3/1033");
}

TEST(Markers, AddOnPresentKeyReusesEntryWithFieldsZeroed) {
  Markers map;
  markers_create(map, 5000);
  Marker& first = markers_add(map, "5/5");
  first = Marker{5, 5, 0xFF, 2};
  Marker& again = markers_add(map, "5/5");
  EXPECT_EQ(markers_count(map), 1u);
  EXPECT_EQ(again.PixelX, 0);
  EXPECT_EQ(again.PixelY, 0);
  EXPECT_EQ(again.Color, 0);
  EXPECT_EQ(again.Kind, 0);
  // Keys compare letter for letter.
  markers_add(map, "05/5");
  EXPECT_EQ(markers_count(map), 2u);
}

TEST(Markers, DeleteOfAbsentKeyDoesNothing) {
  Markers map;
  markers_create(map, 5000);
  markers_add(map, "1/2").Kind = 1;
  markers_delete(map, "2/1");
  markers_delete(map, "");
  ASSERT_EQ(markers_count(map), 1u);
  ASSERT_NE(markers_find(map, "1/2"), nullptr);
  EXPECT_EQ(markers_find(map, "1/2")->Kind, 1);
}

// More entries than slots, so chains are long; deleting every other entry
// while walking must still visit each entry exactly once.
TEST(Markers, DeleteWhileIteratingGoesOnWithTheNextEntry) {
  // One slot puts all entries into a single chain, while 5000 slots spread them out.
  for (size_t slots : {size_t{1}, size_t{7}, size_t{5000}}) {
    Markers map;
    markers_create(map, slots);
    std::set<std::string> keys;
    for (int i = 0; i < 12000; ++i) {
      // i % 1024 and i / 1024 together differ for each i, so there are 12000 distinct keys.
      std::string key = markers_key(i % 1024, i / 1024);
      keys.insert(key);
      markers_add(map, key).Kind = i % 2 + 1;
    }
    ASSERT_EQ(markers_count(map), keys.size());
    // A multiset, so an entry visited twice shows up as a difference.
    std::multiset<std::string> visited;
    for (MarkerCursor c = markers_first(map); markers_valid(map, c);) {
      const MarkerEntry& e = markers_at(map, c);
      visited.insert(e.key);
      if (e.marker.Kind == 2) {
        // Deleting already moves the cursor to the next entry; calling markers_next as well would
        // skip one.
        markers_delete_at(map, c);
      } else {
        markers_next(map, c);
      }
    }
    EXPECT_EQ(visited, std::multiset<std::string>(keys.begin(), keys.end())) << "slots " << slots;
    // Odd i gets Kind 2 and is deleted, half of 12000.
    EXPECT_EQ(markers_count(map), 6000u);
    for (MarkerCursor c = markers_first(map); markers_valid(map, c); markers_next(map, c)) {
      EXPECT_EQ(markers_at(map, c).marker.Kind, 1);
    }
  }
}

TEST(Markers, EmptyMapIteratesNothing) {
  Markers map;
  markers_create(map, 5000);
  EXPECT_FALSE(markers_valid(map, markers_first(map)));
  // Without markers_create there are no slots, yet walking, finding and deleting must still work.
  Markers uncreated;
  EXPECT_FALSE(markers_valid(uncreated, markers_first(uncreated)));
  EXPECT_EQ(markers_find(uncreated, "1/1"), nullptr);
  markers_delete(uncreated, "1/1");
}
