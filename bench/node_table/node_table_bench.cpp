// Node table costs as the searches see them, through the shared library:
// the whole life of a table in a search that ends at once, and lookups and
// inserts in the jump point search's pattern (few records, spread over the
// area) and the A* search's (a dense blob grown from the start).
//
//   node_table_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "common/node_table_imports.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;

PathNode* add(NodeTable t, int32_t x, int32_t y, PathNode* parent) {
  return Hash_Add(t, x, y, x + y, 0, x, y, 1, 1, parent, 0);
}

// Start equal to goal: the table is made, gets its start record, is
// searched once and freed.
void BM_TrivialSearch(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    NodeTable t = Hash_New(size / 10, 15, size);
    PathNode* start = add(t, size / 2, size / 3, nullptr);
    benchmark::DoNotOptimize(Hash_Search(t, size / 2, size / 3));
    benchmark::DoNotOptimize(start);
    Hash_Free(t);
  }
}
BENCHMARK(BM_TrivialSearch)->Arg(1024)->Arg(8192);
// One table per thread, all sharing the memory cache.
BENCHMARK(BM_TrivialSearch)->Arg(1024)->ThreadRange(2, 8)->UseRealTime();

// Jump points: scattered over the whole area.
Cells sparse_cells(int32_t size, int count) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> any(1, size - 2);
  Cells cells;
  for (int i = 0; i < count; ++i) cells.emplace_back(any(rng), any(rng));
  return cells;
}

// A* expansion order: a square blob grown ring by ring from the centre.
Cells dense_cells(int32_t size, int32_t radius) {
  Cells cells;
  const int32_t c = size / 2;
  cells.emplace_back(c, c);
  for (int32_t r = 1; r <= radius; ++r)
    for (int32_t d = -r; d < r; ++d) {
      cells.emplace_back(c + d, c - r);
      cells.emplace_back(c + r, c + d);
      cells.emplace_back(c - d, c + r);
      cells.emplace_back(c - r, c - d);
    }
  return cells;
}

// A search's table use: look a cell up, add it when it has no record.
void relax_all(NodeTable t, const Cells& cells) {
  PathNode* parent = nullptr;
  for (auto [x, y] : cells) {
    PathNode* n = Hash_Search(t, x, y);
    if (!n) n = add(t, x, y, parent);
    parent = n;
  }
}

// Insert throughput: a table per iteration filled with the pattern's cells.
void add_pattern(benchmark::State& state, const Cells& cells, int32_t size) {
  for (auto _ : state) {
    NodeTable t = Hash_New(size / 10, 15, size);
    relax_all(t, cells);
    Hash_Free(t);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cells.size()));
}

// Lookup throughput in a filled table: every record and as many cells
// without one, interleaved.
void search_pattern(benchmark::State& state, const Cells& cells, int32_t size) {
  NodeTable t = Hash_New(size / 10, 15, size);
  relax_all(t, cells);
  Cells probes;
  for (auto [x, y] : cells) {
    probes.emplace_back(x, y);
    probes.emplace_back((x * 7 + 3) % size, (y * 5 + 11) % size);
  }
  std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
  for (auto _ : state)
    for (auto [x, y] : probes) benchmark::DoNotOptimize(Hash_Search(t, x, y));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * probes.size()));
  Hash_Free(t);
}

void BM_SparseAdd(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  add_pattern(state, sparse_cells(size, 2000), size);
}
void BM_SparseSearch(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  search_pattern(state, sparse_cells(size, 2000), size);
}
void BM_DenseAdd(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  add_pattern(state, dense_cells(size, 128), size);
}
void BM_DenseSearch(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  search_pattern(state, dense_cells(size, 128), size);
}

// A* relaxes the eight neighbours of every cell it expands.
void BM_DenseExpand(benchmark::State& state) {
  const int32_t size = static_cast<int32_t>(state.range(0));
  const Cells order = dense_cells(size, 128);
  for (auto _ : state) {
    NodeTable t = Hash_New(size / 10, 15, size);
    PathNode* current = add(t, order[0].first, order[0].second, nullptr);
    for (auto [cx, cy] : order) {
      current = Hash_Search(t, cx, cy);
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          PathNode* n = Hash_Search(t, cx + dx, cy + dy);
          if (!n)
            add(t, cx + dx, cy + dy, current);
          else if (n->G > 5)
            n->G = 5;
        }
    }
    Hash_Free(t);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * order.size() * 8));
}

BENCHMARK(BM_SparseAdd)->Arg(1024)->Arg(8192);
BENCHMARK(BM_SparseSearch)->Arg(1024)->Arg(8192);
BENCHMARK(BM_DenseAdd)->Arg(1024)->Arg(8192);
BENCHMARK(BM_DenseSearch)->Arg(1024)->Arg(8192);
BENCHMARK(BM_DenseExpand)->Arg(1024)->Arg(8192);

}  // namespace

BENCHMARK_MAIN();
