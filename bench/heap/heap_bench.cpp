// Heap costs through the shared library, next to the plain algorithm
// (linear-scan Heapify, swaps, a vector as the block) in the same run:
// an insertion plus a removal at a steady size, Heapify after a key fell
// (what both searches do) or grew, and the life of an empty heap.
//
//   heap_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "common/path_node.h"
#include "heap/heap_exports.h"
#include "test_support/reference_heap.h"

namespace {

struct Records {
  std::vector<PathNode> nodes;
  std::vector<uint32_t> rises;  // key growth of the next insertions
  std::vector<size_t> picks;    // which record the next Heapify takes
};

// Keys as in a search: spread over a band above the smallest one.
Records make_records(size_t n) {
  std::mt19937 rng(12345);
  Records r;
  r.nodes.resize(n + 1);
  for (PathNode& node : r.nodes) node.F = static_cast<int32_t>(rng() % 100000);
  r.rises.resize(4096);
  for (uint32_t& rise : r.rises) rise = rng() % 1000;
  r.picks.resize(4096);
  for (size_t& pick : r.picks) pick = rng() % n;
  return r;
}

// Inserting and removing one record at a steady size. Arg 1: whether a
// Heapify came first, so that the heap keeps its slot index up to date.
void BM_AddGetMin(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Records r = make_records(n);
  NodeHeap heap = Heap_New();
  for (size_t i = 0; i < n; ++i) heap = Heap_AddElement(heap, &r.nodes[i]);
  if (state.range(1)) Heap_Heapify(heap, &r.nodes[0]);
  PathNode* next = &r.nodes[n];
  size_t i = 0;
  for (auto _ : state) {
    heap = Heap_AddElement(heap, next);
    next = static_cast<PathNode*>(Heap_GetMin(heap));
    next->F += static_cast<int32_t>(r.rises[i++ & 4095]);
  }
  Heap_Free(heap);
}
BENCHMARK(BM_AddGetMin)->ArgsProduct({{100, 10000, 1000000}, {0, 1}});
// One heap per thread: they share only the library's pool.
BENCHMARK(BM_AddGetMin)->Args({100, 1})->ThreadRange(2, 4)->UseRealTime();

void BM_PlainAddGetMin(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Records r = make_records(n);
  reference::Heap heap;
  for (size_t i = 0; i < n; ++i) reference::add(heap, reinterpret_cast<uintptr_t>(&r.nodes[i]));
  auto next = reinterpret_cast<uintptr_t>(&r.nodes[n]);
  size_t i = 0;
  for (auto _ : state) {
    reference::add(heap, next);
    next = reference::get_min(heap);
    reinterpret_cast<PathNode*>(next)->F += static_cast<int32_t>(r.rises[i++ & 4095]);
  }
}
BENCHMARK(BM_PlainAddGetMin)->Arg(100)->Arg(10000)->Arg(1000000);

// Heapify of a record anywhere in the heap whose key just fell (nothing
// moves: finding the record is the whole cost) or grew (it sinks).
void BM_Heapify(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool fell = state.range(1) == 0;
  Records r = make_records(n);
  NodeHeap heap = Heap_New();
  for (size_t i = 0; i < n; ++i) heap = Heap_AddElement(heap, &r.nodes[i]);
  Heap_Heapify(heap, &r.nodes[0]);
  size_t i = 0;
  for (auto _ : state) {
    PathNode* node = &r.nodes[r.picks[i & 4095]];
    node->F += fell ? -1 : static_cast<int32_t>(r.rises[i & 4095]);
    ++i;
    benchmark::DoNotOptimize(Heap_Heapify(heap, node));
  }
  Heap_Free(heap);
}
BENCHMARK(BM_Heapify)->ArgsProduct({{100, 10000, 1000000}, {0, 1}});

void BM_PlainHeapify(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const bool fell = state.range(1) == 0;
  Records r = make_records(n);
  reference::Heap heap;
  for (size_t i = 0; i < n; ++i) reference::add(heap, reinterpret_cast<uintptr_t>(&r.nodes[i]));
  size_t i = 0;
  for (auto _ : state) {
    PathNode* node = &r.nodes[r.picks[i & 4095]];
    node->F += fell ? -1 : static_cast<int32_t>(r.rises[i & 4095]);
    ++i;
    reference::heapify(heap, reinterpret_cast<uintptr_t>(node));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainHeapify)->ArgsProduct({{100, 10000, 1000000}, {0, 1}});

// What a search that ends at once pays for its heap.
void BM_NewFree(benchmark::State& state) {
  for (auto _ : state) {
    NodeHeap heap = Heap_New();
    benchmark::DoNotOptimize(heap);
    Heap_Free(heap);
  }
}
BENCHMARK(BM_NewFree);

// A search context's heap: one record in and out, then cleared.
void BM_AddGetMinClear(benchmark::State& state) {
  PathNode node{};
  NodeHeap heap = Heap_New();
  for (auto _ : state) {
    heap = Heap_AddElement(heap, &node);
    benchmark::DoNotOptimize(Heap_GetMin(heap));
    heap = Heap_Clear(heap);
  }
  Heap_Free(heap);
}
BENCHMARK(BM_AddGetMinClear);

}  // namespace

BENCHMARK_MAIN();
