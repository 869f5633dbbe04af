// Steady state: once a search memory has run queries of some size, more
// queries of that size on it allocate nothing. Two counts: the requests of
// every pool involved (the grid library's bitmap and list pools, the heap's
// and the node table's), and, outside sanitizer builds, the calls this
// program's malloc, calloc and realloc see (a pool request served from a
// block's kept room reaches neither).
//
// What remains: the searches keep their open lists (the jump point search's
// in the search memory, A*'s in its context), which Heap_Clear sets back to
// a new heap's room after each search (for the fault sweeps' fixed request
// counts): their refills are heap-pool requests served from the room the
// block kept, with no system allocation.
#include <gtest/gtest.h>

#include <ostream>
#include <atomic>
#include <cstddef>

#include <cstdio>
#include <random>
#include <string>

#include "heap/heap_internal.h"
#include "node_table/node_table_internal.h"
#include "pathfinding/engine/grid/grid.h"
#include "tests/grid/grid_test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SYSTEM_ALLOCATIONS_COUNTED 0
#else
#define SYSTEM_ALLOCATIONS_COUNTED 1

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<uint64_t> g_system_allocations{0};
}  // namespace

extern "C" void* malloc(size_t bytes) {
  g_system_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(bytes);
}
extern "C" void* calloc(size_t count, size_t bytes) {
  g_system_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, bytes);
}
extern "C" void* realloc(void* block, size_t bytes) {
  g_system_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, bytes);
}
#endif

namespace {

// Whether this program's malloc is the one called: not under memcheck,
// which puts its own in front of it.
bool system_allocations_counted() {
#if SYSTEM_ALLOCATIONS_COUNTED
  static const bool counted = [] {
    void* (*volatile allocate)(size_t) = malloc;
    const uint64_t before = g_system_allocations.load();
    free(allocate(16));
    return g_system_allocations.load() > before;
  }();
  return counted;
#else
  return false;
#endif
}

uint64_t system_allocations() {
#if SYSTEM_ALLOCATIONS_COUNTED
  return g_system_allocations.load(std::memory_order_relaxed);
#else
  return 0;
#endif
}

struct PoolRef {
  const char* name;
  MemoryPool& (*pool)();
};

const PoolRef kPools[] = {{"bitmap", bitmap_pool},
                          {"list", list_pool},
                          {"heap", heap_pool},
                          {"heap index", heap_index_pool},
                          {"node table", node_table_pool}};

struct Requests {
  uint64_t counts[std::size(kPools)];
};

Requests requests_now() {
  Requests r{};
  for (size_t i = 0; i < std::size(kPools); ++i) r.counts[i] = pool_stats(kPools[i].pool()).requests;
  return r;
}

// "" when no pool saw a request since `before`, else which did and how often.
std::string new_requests(const Requests& before) {
  const Requests after = requests_now();
  std::string out;
  for (size_t i = 0; i < std::size(kPools); ++i)
    if (after.counts[i] != before.counts[i])
      out += std::string(kPools[i].name) + " pool: " + std::to_string(after.counts[i] - before.counts[i]) +
             " requests; ";
  return out;
}

// Where a workload may still ask for memory after warm-up.
// HeapRefill: the open list, kept empty between queries, grows again within
// the room its block kept: requests of the heap pool, no allocation.
enum class Remains { Nothing, HeapRefill };

struct Workload {
  const char* name;
  corvath_method method;  // ignored for the region calls
  int kind;               // 0 path, 1 path with cells, 2 same_region, 3 region_fill
  Remains remains;
};

const Workload kWorkloads[] = {
    {"jump point search", CORVATH_METHOD_JUMP_POINT, 0, Remains::HeapRefill},
    {"jump point search with cells", CORVATH_METHOD_JUMP_POINT, 1, Remains::HeapRefill},
    {"A*", CORVATH_METHOD_ASTAR, 0, Remains::HeapRefill},
    {"A* with cells", CORVATH_METHOD_ASTAR, 1, Remains::HeapRefill},
    {"same_region", CORVATH_METHOD_JUMP_POINT, 2, Remains::Nothing},
    {"region_fill with mask", CORVATH_METHOD_JUMP_POINT, 3, Remains::Nothing}};

// new_requests() of the pools a workload is allowed, taken out.
std::string unexpected(const std::string& requests, Remains remains) {
  std::string out;
  size_t from = 0;
  while (from < requests.size()) {
    const size_t end = requests.find("; ", from);
    const std::string item = requests.substr(from, end - from);
    from = end + 2;
    const bool heap = item.rfind("heap pool", 0) == 0;
    if (remains == Remains::HeapRefill && heap) continue;
    out += item + "; ";
  }
  return out;
}

void PrintTo(const Workload& w, std::ostream* os) { *os << w.name; }

class SteadyState : public ::testing::TestWithParam<Workload> {};

TEST_P(SteadyState, AfterWarmUpOnlyWhatIsKnownIsAskedFor) {
  const Workload& w = GetParam();
  std::mt19937 rng(testsupport::test_seed(1805));
  const gridtest::Cells c = gridtest::room_cells(150, 120, 15, 0.7, 0.03, rng);
  gridtest::GridPtr grid = gridtest::grid_of(c);
  gridtest::SearchPtr search = gridtest::new_search();
  std::vector<std::pair<corvath_point, corvath_point>> pairs;
  for (int i = 0; i < 40; ++i)
    pairs.push_back({gridtest::random_free(c, rng), gridtest::random_free(c, rng)});
  std::vector<uint8_t> mask(c.walls.size());
  auto run_all = [&] {
    for (const auto& [a, b] : pairs) {
      int32_t same = 0;
      uint64_t cells = 0;
      switch (w.kind) {
        case 0:
        case 1: {
          const corvath_query q = gridtest::query(w.method, a, b, w.kind == 1 ? CORVATH_QUERY_CELLS : 0);
          const corvath_status s = corvath_find_path(search.get(), grid.get(), &q);
          ASSERT_TRUE(s == CORVATH_OK || s == CORVATH_NO_PATH) << s;
          break;
        }
        case 2: ASSERT_EQ(corvath_same_region(grid.get(), a.x, a.y, b.x, b.y, &same), CORVATH_OK); break;
        default:
          ASSERT_EQ(corvath_region_fill(search.get(), grid.get(), a.x, a.y, mask.data(), c.width, &cells),
                    CORVATH_OK);
      }
    }
  };
  // Warm-up: twice, so that what the first round makes for good (the
  // derived maps, the labels) and what the search memory grows to are in
  // place.
  run_all();
  run_all();
  const Requests before = requests_now();
  const uint64_t system_before = system_allocations();
  run_all();
  const uint64_t system = system_allocations() - system_before;
  const std::string requests = new_requests(before);
  RecordProperty("pool_requests", requests);
  RecordProperty("system_allocations", static_cast<int>(system));
  std::printf("%s, 40 queries after warm-up: %s%llu system allocations\n", w.name,
              requests.empty() ? "no pool requests, " : requests.c_str(),
              static_cast<unsigned long long>(system));
  EXPECT_EQ(unexpected(requests, w.remains), "") << w.name;
  if (system_allocations_counted()) {
    EXPECT_EQ(system, 0u) << w.name;
  }
}

INSTANTIATE_TEST_SUITE_P(GridApi, SteadyState, ::testing::ValuesIn(kWorkloads),
                         [](const ::testing::TestParamInfo<Workload>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
