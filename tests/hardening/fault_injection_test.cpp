// Every allocation request a call makes, made to fail in turn: for each
// call (CreateArea, A_NewPath, both searches, the fill) and each pool it
// draws on, the call is measured once, then run again with its k-th request
// failing, for every k. It must end cleanly (0 and an empty list, or the
// full answer when the failed request was optional), hold no memory beyond
// what it held before, and leave the library as usable as it was: the next
// call gives the same answer and the same memory levels as a call that
// never saw a failure. Runs with the node table's cache off (every table
// asks the pool) and on (the cache dropped first, so the count is fixed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "test_support/memory_levels.h"
#include "test_support/grid_builders.h"
#include "test_support/grid_reference.h"

namespace {

struct Outcome {
  int32_t result = 0;
  std::vector<PathPoint> path;
  bool operator==(const Outcome& o) const {
    if (result != o.result || path.size() != o.path.size()) return false;
    for (size_t i = 0; i < path.size(); ++i)
      if (path[i].X != o.path[i].X || path[i].Y != o.path[i].Y) return false;
    return true;
  }
};

// What a failed call may leave behind, compared with before it: nothing at
// all, or less (a context may lose its table and heap until its next search).
enum class AfterFailure { Same, NoMore };

struct Scenario {
  const char* name;
  AfterFailure after_failure;
  std::function<void()> setup;  // state the call starts from, rebuilt each run
  std::function<Outcome()> call;
};

// Test names and failure messages show the scenario's name, not its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

PathContext* g_context = nullptr;

constexpr int32_t kSide = 48;

// A maze with a wall across it near the right side: the cells beyond the
// wall are out of reach from the top-left corner.
constexpr int32_t kCut = kSide - 10;

void maze_area() {
  std::mt19937 rng(testsupport::test_seed(6));
  testsupport::build_maze(kSide, 2, 0.15, rng);
  for (int32_t y = 1; y < kSide - 1; ++y) AddWall(kCut, y);
}

struct Targets {
  testsupport::Cell far;  // reachable from (1, 1), far from it
  testsupport::Cell cut;  // free, beyond the cut
};

const Targets& targets() {
  static const Targets t = [] {
    maze_area();
    const testsupport::GridView g = testsupport::snapshot_area(kSide);
    Targets found{{1, 1}, {0, 0}};
    for (int32_t y = 1; y < kSide - 1; ++y)
      for (int32_t x = 1; x < kCut; ++x)
        if (!g.wall(x, y) && x + y > found.far.x + found.far.y && testsupport::reachable(g, {1, 1}, {x, y}))
          found.far = {x, y};
    for (int32_t y = kSide - 2; y > 0 && found.cut.x == 0; --y)
      for (int32_t x = kCut + 1; x < kSide - 1; ++x)
        if (!g.wall(x, y)) {
          found.cut = {x, y};
          break;
        }
    return found;
  }();
  return t;
}

void maze_with_labels_at_the_call() {
  maze_area();
  hardening::settle_derived_maps();
  region_labels_set_mode(g_grid, RegionLabelMode::Eager);
}

// JPS_Fast builds the walks' event maps on its first search after edits and
// keeps them: built here, so that the sweep counts the search's own requests.
void maze_area_with_event_maps() {
  maze_area();
  hardening::settle_derived_maps();
}

void maze_with_context() {
  maze_area();
  // CreateArea has just given the old context's table back: a new one.
  node_table_drop_cache();
  g_context = A_NewPath();
  ASSERT_NE(g_context, nullptr);
}

Outcome list_outcome(int32_t result, PathList* list) {
  Outcome o{result, testsupport::points_of(list)};
  PathList_Free(list);
  return o;
}

Outcome run_jps(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, -1, -1);
  const int32_t r = JPS_Fast(sx, sy, gx, gy, &list);
  return list_outcome(r, &list);
}

Outcome run_astar(int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
  PathList list;
  PathList_Init(&list);
  PathList_Insert(&list, -1, -1);
  const int32_t r = A_pathfind(g_context, sx, sy, gx, gy, &list);
  return list_outcome(r, &list);
}

// 1 with the area usable; 0 with every export behaving as with no area.
Outcome run_create(int32_t size) {
  CreateArea(size);
  if (IsWall(1, 1) == 0 && IsWall(0, 0) == 1 && IsWall(size - 1, size - 1) == 1) return Outcome{1, {}};
  EXPECT_EQ(IsWall(1, 1), 1);
  EXPECT_EQ(A_NewPath(), nullptr);
  EXPECT_EQ(run_jps(1, 1, 3, 3).result, 0);
  EXPECT_EQ(HPA_ScanLineFill(1, 1, 1, 1), 0);
  return Outcome{0, {}};
}

const Scenario kScenarios[] = {
    {"CreateArea(32) over an area with a context", AfterFailure::NoMore,
     [] {
       CreateArea(16);
       ASSERT_NE(A_NewPath(), nullptr);
     },
     [] { return run_create(32); }},
    {"CreateArea(1024)", AfterFailure::NoMore, [] { CreateArea(8); }, [] { return run_create(1024); }},
    {"A_NewPath", AfterFailure::Same, maze_area,
     [] {
       return Outcome{A_NewPath() != nullptr ? 1 : 0, {}};
     }},
    {"A_pathfind across the maze", AfterFailure::NoMore, maze_with_context,
     [] { return run_astar(1, 1, targets().far.x, targets().far.y); }},
    {"A_pathfind to a cell out of reach", AfterFailure::NoMore, maze_with_context,
     [] { return run_astar(1, 1, targets().cut.x, targets().cut.y); }},
    {"A_pathfind from the border", AfterFailure::NoMore, maze_with_context,
     [] { return run_astar(0, 1, targets().far.x, targets().far.y); }},
    {"JPS_Fast across the maze", AfterFailure::Same, maze_area_with_event_maps,
     [] { return run_jps(1, 1, targets().far.x, targets().far.y); }},
    {"JPS_Fast to a cell out of reach", AfterFailure::Same, maze_area_with_event_maps,
     [] { return run_jps(1, 1, targets().cut.x, targets().cut.y); }},
    {"HPA_ScanLineFill meeting its target", AfterFailure::Same, maze_area,
     [] {
       return Outcome{HPA_ScanLineFill(1, 1, targets().far.x, targets().far.y - 1), {}};
     }},
    {"HPA_ScanLineFill of the whole region", AfterFailure::Same, maze_area,
     [] {
       return Outcome{HPA_ScanLineFill(1, 1, targets().cut.x, targets().cut.y - 1), {}};
     }},
    {"A_pathfind out of reach, labels built at the call", AfterFailure::NoMore,
     [] {
       maze_with_context();
       // A search first, so that the context holds its heap's slot index
       // whether or not the labels spare the call its search.
       run_astar(1, 1, targets().far.x, targets().far.y);
       region_labels_set_mode(g_grid, RegionLabelMode::Eager);
     },
     [] { return run_astar(1, 1, targets().cut.x, targets().cut.y); }},
    {"JPS_Fast out of reach, labels built at the call", AfterFailure::Same, maze_with_labels_at_the_call,
     [] { return run_jps(1, 1, targets().cut.x, targets().cut.y); }},
    {"HPA_ScanLineFill of the whole region, labels built at the call", AfterFailure::Same,
     maze_with_labels_at_the_call,
     [] {
       return Outcome{HPA_ScanLineFill(1, 1, targets().cut.x, targets().cut.y - 1), {}};
     }},
};

struct PoolRef {
  const char* name;
  MemoryPool& (*pool)();
};

const PoolRef kPools[] = {{"bitmap", bitmap_pool},
                          {"list", list_pool},
                          {"heap", heap_pool},
                          {"heap index", heap_index_pool},
                          {"node table", node_table_pool}};

uint64_t g_faults_injected = 0;
uint64_t g_calls_measured = 0;

// "" when a failed call holds no more in any pool than the call held
// before it or holds after a clean run (a context's heap keeps the slot
// index a search built, failed or not).
std::string no_more_than(const hardening::Levels& before, const hardening::Levels& clean,
                         const hardening::Levels& after) {
  std::string out;
  auto pool = [&out](const char* name, const PoolStats& a, const PoolStats& b, const PoolStats& c) {
    if (c.live_blocks > std::max(a.live_blocks, b.live_blocks) ||
        c.live_bytes > std::max(a.live_bytes, b.live_bytes))
      out += std::string(name) + " pool holds more than before and than after a clean call; ";
  };
  pool("bitmap", before.bitmaps, clean.bitmaps, after.bitmaps);
  pool("list", before.lists, clean.lists, after.lists);
  pool("heap", before.heaps, clean.heaps, after.heaps);
  pool("heap index", before.heap_indexes, clean.heap_indexes, after.heap_indexes);
  if (after.tables.live_tables > std::max(before.tables.live_tables, clean.tables.live_tables))
    out += "more node tables live than before; ";
  return out;
}

// The same start every run: the cache empty both before the setup (so the
// tables it makes are new) and after it (so the call's requests are fixed).
void prepare(const Scenario& s, bool caching) {
  targets();  // builds an area of its own the first time: before the setup
  node_table_set_caching(caching);
  node_table_drop_cache();
  region_labels_set_mode(g_grid, RegionLabelMode::Off);
  s.setup();
  node_table_drop_cache();
}

// Adds to `lost` how many of the failures cost the answer.
void sweep(const Scenario& s, const PoolRef& p, bool caching, uint64_t& lost) {
  SCOPED_TRACE(::testing::Message() << s.name << ", " << p.name << " pool, cache "
                                    << (caching ? "on" : "off"));
  MemoryPool& pool = p.pool();
  // The cache keeps freed table memory: with it on, a context's renewed
  // table may hold more than a new one would.
  const hardening::Compare exact = caching ? hardening::Compare::KeptMemory : hardening::Compare::Exact;

  prepare(s, caching);
  const hardening::Levels before = hardening::current_levels();
  const uint64_t first = pool_stats(pool).requests;
  ::testing::internal::CaptureStderr();
  const Outcome want = s.call();
  const std::string clean_messages = ::testing::internal::GetCapturedStderr();
  const uint64_t requests = pool_stats(pool).requests - first;
  const hardening::Levels after_ok = hardening::current_levels();
  EXPECT_EQ(clean_messages, "");
  ++g_calls_measured;

  for (uint64_t k = 1; k <= requests; ++k) {
    SCOPED_TRACE(::testing::Message() << "request " << k << " of " << requests << " fails");
    prepare(s, caching);
    ASSERT_EQ(hardening::compare_levels(before, hardening::current_levels(), exact), "");
    pool_fail_nth(pool, k);
    ::testing::internal::CaptureStderr();
    const Outcome got = s.call();
    const std::string messages = ::testing::internal::GetCapturedStderr();
    const bool fired = pool.fail_at == 0;
    pool_fail_nth(pool, 0);
    ASSERT_TRUE(fired) << "the call made fewer requests than when measured";
    ++g_faults_injected;

    if (got.result == 0) {
      lost += want.result != 0;
      EXPECT_TRUE(got.path.empty());
    } else {
      EXPECT_TRUE(got == want) << "a call that answers despite the failure must answer right";
    }
    if (std::string(s.name).rfind("CreateArea", 0) == 0 && got.result == 0) {
      EXPECT_NE(messages.find("error: can't allocate memory to CreateArea"), std::string::npos);
    }
    const hardening::Levels failed = hardening::current_levels();
    if (s.after_failure == AfterFailure::Same) {
      EXPECT_EQ(hardening::compare_levels(before, failed, exact), "");
    } else {
      EXPECT_EQ(no_more_than(before, after_ok, failed), "");
    }

    // Usable afterwards: the same call answers as it did without failures
    // and leaves the memory where a clean call leaves it.
    ::testing::internal::CaptureStderr();
    const Outcome again = s.call();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(again == want) << "the call after the failure answers differently";
    EXPECT_EQ(hardening::compare_levels(after_ok, hardening::current_levels(), exact), "");
  }
  node_table_set_caching(true);
  region_labels_set_mode(g_grid, RegionLabelMode::Lazy);
}

class FaultInjection : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultInjection, EveryRequestOfEveryPoolFails) {
  const Scenario& s = GetParam();
  prepare(s, false);
  const uint64_t builds = region_labels_stats(g_grid).builds;
  const Outcome want = s.call();
  if (std::string(s.name).find("labels built") != std::string::npos) {
    ASSERT_EQ(region_labels_stats(g_grid).builds, builds + 1) << "the call did not build the labels";
  }
  // The scenarios are built to have an answer worth losing.
  if (std::string(s.name).find("out of reach") == std::string::npos &&
      std::string(s.name).find("whole region") == std::string::npos) {
    ASSERT_EQ(want.result, 1);
  }
  uint64_t lost = 0;
  for (const PoolRef& p : kPools)
    for (bool caching : {false, true}) sweep(s, p, caching, lost);
  // A failure somewhere must cost an answer, or the sweep reached nothing.
  if (want.result == 1) {
    EXPECT_GT(lost, 0u);
  }
}

std::string test_name(const ::testing::TestParamInfo<Scenario>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Hardening, FaultInjection, ::testing::ValuesIn(kScenarios), test_name);

class Figures : public ::testing::Environment {
 public:
  void TearDown() override {
    std::printf("fault injection: %llu faults injected over %llu measured calls\n",
                static_cast<unsigned long long>(g_faults_injected),
                static_cast<unsigned long long>(g_calls_measured));
  }
};

const auto* const g_figures = ::testing::AddGlobalTestEnvironment(new Figures);

}  // namespace
