// The shortest-path search's open list against a sorted reference: entries
// must come out in exactly the order of (f, order), whatever buckets they
// went to, through the overflow past the window and back (pushes that leap
// far ahead, as the ends of long scans do), with pushes below the last f
// taken (a reopened node under an inconsistent estimate) and with slots
// reused; a push or pop the pool refuses leaves it usable and nothing held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pathfinding/engine/shortest/shortest_queue.h"
#include "test_support/grid_reference.h"

namespace {

constexpr uint64_t kBucket = uint64_t{1} << shortest_queue::kBucketShift;
constexpr uint64_t kWindow = kBucket * shortest_queue::kWindowBuckets;
// The least-cost search's buckets are narrower, and it caps their count.
constexpr int kNarrowShift = 27;
constexpr size_t kNarrowLastBucket = size_t{1} << 20;

using Key = std::pair<uint64_t, uint64_t>;

// How far ahead of the f last taken a push may go, in fixed-point units.
struct Spread {
  const char* name;
  uint64_t near;  // most pushes: up to this far ahead
  uint64_t far;   // one push in `far_every`: up to this far
  int far_every;
  bool below;  // one push in 16 lower than the f last taken
};

const Spread kSpreads[] = {
    {"within a bucket", kBucket / 4, kBucket / 2, 4, false},
    {"within the window", 8 * kBucket, kWindow / 2, 8, false},
    {"past the window now and then", 8 * kBucket, 6 * kWindow, 5, false},
    {"mostly past the window", kWindow * 2, kWindow * 40, 2, false},
    {"past the window, some pushes below", 8 * kBucket, 3 * kWindow, 4, true},
};

template <bool kReuse, int kShift = shortest_queue::kBucketShift, size_t kLastBucket = SIZE_MAX>
void run_against_reference(const Spread& s, uint32_t seed, int rounds) {
  std::mt19937_64 rng(seed);
  ShortestQueue q;
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const uint64_t base = (rng() % 1000) * kBucket + rng() % kBucket;
    ASSERT_TRUE(shortest_queue_reset(q, base));
    std::set<Key> reference;
    uint64_t taken = base, order = 0;
    const auto push = [&](uint64_t f) {
      const ShortestHeapEntry e{f, order++};
      ASSERT_TRUE((shortest_queue_push<kReuse, kShift, kLastBucket>(q, e)));
      reference.insert({e.f, e.order});
    };
    push(base);
    int pushes = 0;
    while (!reference.empty()) {
      ShortestHeapEntry e{};
      bool out_of_memory = false;
      ASSERT_TRUE(shortest_queue_pop<kReuse>(q, &e, &out_of_memory)) << s.name << ", round " << round;
      ASSERT_FALSE(out_of_memory);
      ASSERT_EQ(Key(e.f, e.order), *reference.begin())
          << s.name << ", round " << round << ", " << reference.size() << " waiting";
      reference.erase(reference.begin());
      taken = e.f;
      // Up to 3 pushes an entry taken, fewer as the list grows, so that it ends.
      const int more = pushes < 3000 ? static_cast<int>(rng() % 4) : 0;
      for (int i = 0; i < more; ++i, ++pushes) {
        uint64_t f = taken + rng() % s.near;
        if (rng() % s.far_every == 0) f = taken + rng() % s.far;
        if (s.below && rng() % 16 == 0) f = taken - std::min(taken - base, rng() % (2 * kBucket));
        push(f);
      }
    }
    ShortestHeapEntry e{};
    bool out_of_memory = false;
    EXPECT_FALSE(shortest_queue_pop<kReuse>(q, &e, &out_of_memory)) << s.name << ": entries past the last";
    EXPECT_FALSE(out_of_memory);
    EXPECT_TRUE(shortest_queue_empty(q));
  }
  shortest_queue_free(q);
}

TEST(ShortestQueue, TakesEntriesInOrderAcrossBucketsAndTheOverflow) {
  const uint32_t seed = testsupport::test_seed(4242);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVATH_TEST_SEED to replay)");
  for (const Spread& s : kSpreads) {
    SCOPED_TRACE(s.name);
    run_against_reference<false>(s, seed, 6);
    run_against_reference<true>(s, seed + 1, 6);
    // The same spreads over buckets 64 times narrower: many more windows.
    run_against_reference<false, kNarrowShift, kNarrowLastBucket>(s, seed + 2, 3);
  }
}

// An entry far past the window alone: the list spreads the overflow again
// and again until it reaches it.
TEST(ShortestQueue, ReachesAnEntryManyWindowsAhead) {
  ShortestQueue q;
  ASSERT_TRUE(shortest_queue_reset(q, 5));
  const ShortestHeapEntry entries[] = {
      {5, 0}, {5 + 3 * kWindow, 1}, {5 + 1000 * kWindow, 2}, {5 + 1000 * kWindow, 0}};
  for (const ShortestHeapEntry& e : entries) ASSERT_TRUE(shortest_queue_push(q, e));
  const Key expected[] = {{5, 0}, {5 + 3 * kWindow, 1}, {5 + 1000 * kWindow, 0}, {5 + 1000 * kWindow, 2}};
  for (const Key& k : expected) {
    ShortestHeapEntry e{};
    bool out_of_memory = false;
    ASSERT_TRUE(shortest_queue_pop(q, &e, &out_of_memory));
    EXPECT_EQ(Key(e.f, e.order), k);
  }
  EXPECT_TRUE(shortest_queue_empty(q));
  EXPECT_LE(q.heads.capacity, 2 * shortest_queue::kWindowBuckets) << "buckets kept past the window";
  shortest_queue_free(q);
}

// Every request of a run refused in turn: the refused push or pop says so,
// the entries already in stay in order, and freeing gives everything back.
TEST(ShortestQueue, ARefusedRequestLosesNothingAlreadyIn) {
  const auto run = [](uint64_t refuse, uint64_t* requests) {
    const PoolStats before = pool_stats(list_pool());
    ShortestQueue q;
    std::set<Key> reference;
    std::mt19937_64 rng(99);
    bool refused = false;
    if (refuse > 0) pool_fail_nth(list_pool(), refuse);
    if (shortest_queue_reset(q, 0)) {
      uint64_t taken = 0;
      for (uint64_t order = 0; order < 400; ++order) {
        const ShortestHeapEntry e{taken + rng() % (order % 3 == 0 ? 4 * kWindow : 4 * kBucket), order};
        if (shortest_queue_push(q, e)) {
          reference.insert({e.f, e.order});
        } else {
          refused = true;
        }
        if (order % 2 == 1) {
          ShortestHeapEntry top{};
          bool out_of_memory = false;
          if (!shortest_queue_pop(q, &top, &out_of_memory)) {
            EXPECT_TRUE(out_of_memory || reference.empty());
            refused |= out_of_memory;
            if (out_of_memory) break;
            continue;
          }
          EXPECT_EQ(Key(top.f, top.order), *reference.begin()) << "refused request " << refuse;
          reference.erase(reference.begin());
          taken = top.f;
        }
      }
    } else {
      refused = true;
    }
    pool_fail_nth(list_pool(), 0);
    if (requests) *requests = pool_stats(list_pool()).requests - before.requests;
    shortest_queue_free(q);
    EXPECT_EQ(pool_stats(list_pool()).live_blocks, before.live_blocks) << "refused request " << refuse;
    return refused;
  };
  uint64_t requests = 0;
  EXPECT_FALSE(run(0, &requests));
  ASSERT_GT(requests, 0u);
  for (uint64_t k = 1; k <= requests && !HasFailure(); ++k) EXPECT_TRUE(run(k, nullptr)) << "request " << k;
}

}  // namespace
