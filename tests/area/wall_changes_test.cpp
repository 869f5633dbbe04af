// The numbering of wall edits and the once-only update of derived maps that
// rests on it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pathfinding/process_grid.h"
#include "pathfinding/engine/grid/derived_sync.h"
#include "pathfinding/pathfinding_exports.h"
#include "pathfinding/engine/grid/wall_changes.h"

namespace {

// Collects the edits numbered after `since`, oldest first. `complete`, if given, receives the
// answer of wall_changes_since; false means the edits can't bring a derived map up to date and it
// needs a rebuild.
std::vector<WallChange> changes_after(uint64_t since, bool* complete = nullptr) {
  std::vector<WallChange> seen;
  const bool ok = wall_changes_since(g_grid.changes, since, [&](const WallChange& c) { seen.push_back(c); });
  if (complete) *complete = ok;
  return seen;
}

TEST(WallChanges, OnlyEditsThatChangeACellAreNumbered) {
  CreateArea(16);
  const uint64_t start = wall_version(g_grid.changes);
  AddWall(5, 6);
  AddWall(5, 6);     // already a wall
  DeleteWall(7, 7);  // already free
  DeleteWall(0, 3);  // border: refused
  AddWall(-1, 2);    // outside
  DeleteWall(5, 6);
  AddWall(0, 4);  // border, already a wall
  // Of the seven calls, just the first AddWall(5, 6) and DeleteWall(5, 6) flip a cell, hence + 2.
  EXPECT_EQ(wall_version(g_grid.changes), start + 2);
  bool complete = false;
  const auto seen = changes_after(start, &complete);
  ASSERT_TRUE(complete);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].x, 5);
  EXPECT_EQ(seen[0].y, 6);
  EXPECT_TRUE(seen[0].added);
  EXPECT_FALSE(seen[1].added);
  EXPECT_TRUE(changes_after(wall_version(g_grid.changes)).empty());
}

TEST(WallChanges, AnEarlierAreaOrALostChangeAsksForARebuild) {
  CreateArea(16);
  const uint64_t before = wall_version(g_grid.changes);
  CreateArea(16);
  bool complete = true;
  // A version taken in the earlier area yields no edits and an incomplete answer, and so does
  // version 0 below: an empty list alone doesn't mean that nothing changed.
  EXPECT_TRUE(changes_after(before, &complete).empty());
  EXPECT_FALSE(complete);
  EXPECT_FALSE(wall_changes_since(g_grid.changes, 0, [](const WallChange&) {}));

  CreateArea(64);
  const uint64_t since = wall_version(g_grid.changes);
  // The loops stop after kWallChangeRing + 1 edits, each on a free inner cell and so numbered. The
  // oldest has then dropped out of the ring: reading from `since` fails, while `since + 1` needs
  // just the edits still held.
  int32_t edits = 0;
  for (int32_t y = 1; y < 63 && edits <= static_cast<int32_t>(kWallChangeRing); ++y)
    for (int32_t x = 1; x < 63 && edits <= static_cast<int32_t>(kWallChangeRing); ++x, ++edits) AddWall(x, y);
  EXPECT_FALSE(wall_changes_since(g_grid.changes, since, [](const WallChange&) {}));
  EXPECT_TRUE(
      wall_changes_since(g_grid.changes, since + 1, [](const WallChange&) {}));  // exactly the ring's worth
}

TEST(DerivedSync, UpdatesOncePerVersionWhateverTheThreads) {
  CreateArea(16);
  DerivedSync sync;
  std::atomic<int> updates{0};
  std::atomic<uint64_t> last_built{~uint64_t{0}};
  auto update = [&](uint64_t built) {
    updates.fetch_add(1);
    last_built = built;
    return DerivedUpdate::Current;
  };
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    std::atomic<int> current{0};
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i)
          if (derived_current(sync, wall_version(g_grid.changes), update)) current.fetch_add(1);
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(updates.load(), round + 1);
    // 8 threads of 100 calls each: callers that arrive while another thread runs the update get
    // true as well.
    EXPECT_EQ(current.load(), 800);
    // Made after the join, so the version stands still while the threads ask. The changed cell is
    // what gives the next round its one update.
    AddWall(3 + round, 3);
  }
  EXPECT_NE(last_built.load(), 0u);  // later updates start from the version they matched
}

TEST(DerivedSync, NoMemoryWaitsForAnEditAndDeferredAsksAgain) {
  CreateArea(16);
  DerivedSync sync;
  int calls = 0;
  DerivedUpdate answer = DerivedUpdate::NoMemory;
  // Starts at 1, so that the 0 expected below can come just from a call of update.
  uint64_t built_seen = 1;
  auto update = [&](uint64_t built) {
    ++calls;
    built_seen = built;
    return answer;
  };
  EXPECT_FALSE(derived_current(sync, wall_version(g_grid.changes), update));
  EXPECT_FALSE(derived_current(sync, wall_version(g_grid.changes), update));
  // After NoMemory the second call, at the same version, returns false without trying again.
  EXPECT_EQ(calls, 1);

  AddWall(4, 4);
  answer = DerivedUpdate::Deferred;
  EXPECT_FALSE(derived_current(sync, wall_version(g_grid.changes), update));
  EXPECT_FALSE(derived_current(sync, wall_version(g_grid.changes), update));
  // The edit allows a new attempt, and Deferred is retried even at an unchanged version: 1 + 2 =
  // 3.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(built_seen, 0u);  // never usable: a full build

  answer = DerivedUpdate::Current;
  EXPECT_TRUE(derived_current(sync, wall_version(g_grid.changes), update));
  EXPECT_TRUE(derived_current(sync, wall_version(g_grid.changes), update));
  // One update for the two calls, 3 + 1 = 4: the second finds the version already matched.
  EXPECT_EQ(calls, 4);

  // Forgetting makes the next call update from 0 again, though no wall has changed.
  derived_forget(sync);
  EXPECT_TRUE(derived_current(sync, wall_version(g_grid.changes), update));
  EXPECT_EQ(built_seen, 0u);
}

}  // namespace
