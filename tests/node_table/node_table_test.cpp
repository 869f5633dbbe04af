// What the searches rely on: one record per cell at an address that never
// moves, found again with every change made through it, and safe answers for
// everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/node_table_imports.h"
#include "node_table/node_table_internal.h"

namespace {

uint64_t test_seed() {
  if (const char* text = std::getenv("NODE_TABLE_SEED")) return std::strtoull(text, nullptr, 10);
  return std::random_device{}();
}

// The values a record must hold for cell (x, y) in these tests.
PathNode expected_for(int32_t x, int32_t y, PathNode* parent) {
  PathNode n{};
  n.F = x * 7 + y * 3 + 1;
  n.G = x - y;
  n.X = x;
  n.Y = y;
  n.State = (x + y) % 3;
  n.Direction = (x * 31 + y) % 9;
  n.Parent = parent;
  n.Reserved = x ^ y;
  return n;
}

PathNode* add(NodeTable t, const PathNode& n) {
  return Hash_Add(t, n.X, n.Y, n.F, n.G, n.X, n.Y, n.State, n.Direction, n.Parent, n.Reserved);
}

void expect_fields(const PathNode* got, const PathNode& want) {
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->F, want.F);
  EXPECT_EQ(got->G, want.G);
  EXPECT_EQ(got->X, want.X);
  EXPECT_EQ(got->Y, want.Y);
  EXPECT_EQ(got->State, want.State);
  EXPECT_EQ(got->Direction, want.Direction);
  EXPECT_EQ(got->Parent, want.Parent);
  EXPECT_EQ(got->Reserved, want.Reserved);
}

bool padding_is_zero(const PathNode* n) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(n);
  const size_t end = offsetof(PathNode, Reserved) + sizeof(n->Reserved);
  return std::all_of(bytes + end, bytes + sizeof(PathNode), [](unsigned char b) { return b == 0; });
}

// --- filling a whole area --------------------------------------------------

class WholeArea : public ::testing::TestWithParam<int32_t> {};

// Every cell gets a record, in a shuffled order, each linked to the one
// added before it; then every record must still be where Hash_Add put it,
// hold its values, and no two records may overlap.
TEST_P(WholeArea, EveryAddressStaysStableAndDistinct) {
  const int32_t size = GetParam();
  const uint64_t seed = test_seed();
  SCOPED_TRACE("NODE_TABLE_SEED=" + std::to_string(seed));
  std::vector<std::pair<int32_t, int32_t>> cells;
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) cells.emplace_back(x, y);
  std::mt19937_64 rng(seed);
  std::shuffle(cells.begin(), cells.end(), rng);

  NodeTable t = Hash_New(size / 10, 15, size);
  ASSERT_NE(t, nullptr);
  std::vector<PathNode*> address(cells.size());
  std::vector<PathNode> want(cells.size());
  PathNode* previous = nullptr;
  for (size_t i = 0; i < cells.size(); ++i) {
    want[i] = expected_for(cells[i].first, cells[i].second, previous);
    address[i] = add(t, want[i]);
    ASSERT_NE(address[i], nullptr) << "cell " << cells[i].first << "," << cells[i].second;
    // The search writes through the address right away, as the searches do.
    address[i]->G += 1000;
    want[i].G += 1000;
    previous = address[i];
  }
  // A second record for any cell is refused.
  for (size_t i = 0; i < cells.size(); i += 97) EXPECT_EQ(add(t, want[i]), nullptr);

  std::vector<uintptr_t> sorted;
  for (size_t i = 0; i < cells.size(); ++i) {
    PathNode* found = Hash_Search(t, cells[i].first, cells[i].second);
    ASSERT_EQ(found, address[i]) << "cell " << cells[i].first << "," << cells[i].second;
    expect_fields(found, want[i]);
    EXPECT_TRUE(padding_is_zero(found));
    sorted.push_back(reinterpret_cast<uintptr_t>(found));
  }
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(sorted[i] - sorted[i - 1], sizeof(PathNode)) << "records overlap";
  Hash_Free(t);
}

// Sizes on and off the page grid, a single cell, and more records than
// one chunk.
INSTANTIATE_TEST_SUITE_P(Sizes, WholeArea, ::testing::Values(1, 7, 16, 37, 64, 100));

// --- against a reference map -------------------------------------------------

struct Reference {
  NodeTable table = nullptr;
  int32_t size = 0;
  std::unordered_map<uint64_t, std::pair<PathNode*, PathNode>> records;
};

uint64_t key(int32_t x, int32_t y) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

// Cells either anywhere in the area (the jump point search's spread) or in
// a small window that moves slowly (the A* search's growing blob).
std::pair<int32_t, int32_t> random_cell(std::mt19937_64& rng, const Reference& r, bool dense) {
  if (!dense || r.size < 64) {
    std::uniform_int_distribution<int32_t> any(0, r.size - 1);
    return {any(rng), any(rng)};
  }
  const int32_t centre = r.size / 2;
  std::uniform_int_distribution<int32_t> near(-24, 24);
  return {centre + near(rng), centre + near(rng)};
}

TEST(NodeTableOracle, RandomOperationsOnSeveralTablesMatchAMap) {
  const uint64_t seed = test_seed();
  SCOPED_TRACE("NODE_TABLE_SEED=" + std::to_string(seed));
  std::mt19937_64 rng(seed);
  const int32_t sizes[] = {8, 50, 1024, 8192};
  std::vector<Reference> tables(4);
  auto renew = [&](Reference& r) {
    if (r.table) {
      // Everything the table held must still be as the reference says.
      for (auto& [k, entry] : r.records) {
        PathNode* found = Hash_Search(r.table, entry.second.X, entry.second.Y);
        ASSERT_EQ(found, entry.first);
        expect_fields(found, entry.second);
      }
      Hash_Free(r.table);
    }
    const int32_t old_size = r.size;
    std::vector<std::pair<int32_t, int32_t>> old_cells;
    for (auto& [k, entry] : r.records) old_cells.emplace_back(entry.second.X, entry.second.Y);
    // Reuse the size now and then so that a cached memory comes back.
    r.size = (rng() % 2 && old_size) ? old_size : sizes[rng() % 4];
    r.records.clear();
    r.table = Hash_New(r.size / 10, 15, r.size);
    ASSERT_NE(r.table, nullptr);
    for (auto [x, y] : old_cells) ASSERT_EQ(Hash_Search(r.table, x, y), nullptr) << "reused table not empty";
  };
  for (auto& r : tables) renew(r);

  for (int step = 0; step < 60000; ++step) {
    Reference& r = tables[rng() % tables.size()];
    const bool dense = (&r - tables.data()) % 2 == 0;
    auto [x, y] = random_cell(rng, r, dense);
    const uint64_t k = key(x, y);
    const auto it = r.records.find(k);
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2: {
        PathNode want = expected_for(x, y, it == r.records.end() ? nullptr : it->second.first);
        PathNode* got = add(r.table, want);
        if (it != r.records.end()) {
          ASSERT_EQ(got, nullptr) << "duplicate accepted at " << x << "," << y;
        } else {
          ASSERT_NE(got, nullptr);
          r.records.emplace(k, std::make_pair(got, want));
        }
        break;
      }
      case 3:
      case 4:
      case 5: {
        PathNode* got = Hash_Search(r.table, x, y);
        ASSERT_EQ(got, it == r.records.end() ? nullptr : it->second.first) << x << "," << y;
        break;
      }
      case 6:
        if (it != r.records.end()) {
          it->second.first->G -= 3;
          it->second.second.G -= 3;
          it->second.first->State = 2;
          it->second.second.State = 2;
        }
        break;
      default:
        if (rng() % 200 == 0) renew(r);
        break;
    }
  }
  for (auto& r : tables) {
    for (auto& [k, entry] : r.records)
      expect_fields(Hash_Search(r.table, entry.second.X, entry.second.Y), entry.second);
    Hash_Free(r.table);
  }
}

// --- bad input ---------------------------------------------------------------

TEST(NodeTableInput, NewRefusesSizesOutsideOneTo65536) {
  for (int32_t size : {0, -1, -1024, INT32_MIN, 65537, INT32_MAX})
    EXPECT_EQ(Hash_New(size, 15, size), nullptr) << size;
}

TEST(NodeTableInput, HintsDoNotLimitTheTable) {
  for (int32_t hint : {0, -5, 1, INT32_MIN, INT32_MAX}) {
    NodeTable t = Hash_New(hint, hint, 32);
    ASSERT_NE(t, nullptr) << hint;
    for (int32_t y = 0; y < 32; ++y)
      for (int32_t x = 0; x < 32; ++x) ASSERT_NE(add(t, expected_for(x, y, nullptr)), nullptr) << hint;
    Hash_Free(t);
  }
}

TEST(NodeTableInput, NullTableIsRefusedEverywhere) {
  EXPECT_EQ(Hash_Add(nullptr, 1, 1, 0, 0, 1, 1, 1, 0, nullptr, 0), nullptr);
  EXPECT_EQ(Hash_Search(nullptr, 1, 1), nullptr);
  EXPECT_EQ(Hash_Free(nullptr), 0);
}

TEST(NodeTableInput, CellsOutsideTheAreaGetNoRecordAndTouchNothing) {
  for (int32_t size : {1, 16, 37, 1024}) {
    NodeTable t = Hash_New(size, 15, size);
    ASSERT_NE(t, nullptr);
    PathNode* inner = add(t, expected_for(0, 0, nullptr));
    ASSERT_NE(inner, nullptr);
    const NodeTableMemory before = node_table_memory();
    const std::pair<int32_t, int32_t> outside[] = {{-1, 0},        {0, -1},        {size, 0},
                                                   {0, size},      {size, size},   {-size, -size},
                                                   {INT32_MIN, 0}, {0, INT32_MIN}, {INT32_MAX, INT32_MAX},
                                                   {size + 15, 3}};
    for (auto [x, y] : outside) {
      EXPECT_EQ(Hash_Add(t, x, y, 1, 2, x, y, 1, 0, nullptr, 0), nullptr) << size << ": " << x << "," << y;
      EXPECT_EQ(Hash_Search(t, x, y), nullptr) << size << ": " << x << "," << y;
    }
    EXPECT_EQ(node_table_memory().live_bytes, before.live_bytes);
    EXPECT_EQ(Hash_Search(t, 0, 0), inner);
    expect_fields(inner, expected_for(0, 0, nullptr));
    Hash_Free(t);
  }
}

TEST(NodeTableInput, DuplicateAddLeavesTheFirstRecordAlone) {
  NodeTable t = Hash_New(102, 15, 1024);
  ASSERT_NE(t, nullptr);
  const PathNode want = expected_for(500, 600, nullptr);
  PathNode* first = add(t, want);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Hash_Add(t, 500, 600, 99, 99, 500, 600, 2, 5, first, 7), nullptr);
  EXPECT_EQ(Hash_Search(t, 500, 600), first);
  expect_fields(first, want);
  // Its neighbours on the same page are still free.
  EXPECT_NE(add(t, expected_for(501, 600, first)), nullptr);
  Hash_Free(t);
}

// The corners of the largest area, far apart in the directory.
TEST(NodeTableInput, LargestAreaTakesItsCorners) {
  NodeTable t = Hash_New(6553, 15, 65536);
  ASSERT_NE(t, nullptr);
  const std::pair<int32_t, int32_t> corners[] = {
      {0, 0}, {65535, 0}, {0, 65535}, {65535, 65535}, {32768, 32767}};
  std::vector<PathNode*> records;
  for (auto [x, y] : corners) {
    records.push_back(add(t, expected_for(x, y, nullptr)));
    ASSERT_NE(records.back(), nullptr);
  }
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Hash_Search(t, corners[i].first, corners[i].second), records[i]);
    expect_fields(records[i], expected_for(corners[i].first, corners[i].second, nullptr));
  }
  EXPECT_EQ(Hash_Search(t, 65535, 65534), nullptr);
  Hash_Free(t);
}

}  // namespace
