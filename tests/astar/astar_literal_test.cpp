// A_pathfind against a literal A* written from the definitions: a plain
// array heap with the same tie rules (sift-up on equal keys, left child
// first, Heapify only sifting down after a linear scan) and records in a
// map. Every result, path and goal cost must agree, so that no speed-up of
// the search, the heap or the node table can change a path unnoticed.
#include <gtest/gtest.h>

#include <map>

#include "astar_run.h"

namespace {

using astar_test::Cell;
using astar_test::format_path;
using astar_test::Outcome;
using astar_test::search;

struct LiteralNode {
  int32_t f, g, x, y, state;
  int32_t parent;  // index, -1 for the start
};

struct LiteralHeap {
  std::vector<int32_t> slot{0};  // slot[0] unused; elements are node indices
  const std::vector<LiteralNode>* nodes = nullptr;
  uint32_t key(int32_t e) const { return static_cast<uint32_t>((*nodes)[static_cast<size_t>(e)].f); }
  int32_t signed_key(int32_t e) const { return (*nodes)[static_cast<size_t>(e)].f; }
  size_t size() const { return slot.size() - 1; }

  void add(int32_t e) {
    slot.push_back(e);
    for (size_t b = size(); b > 1;) {
      size_t p = b >> 1;
      if (key(slot[p]) < key(slot[b])) break;
      std::swap(slot[p], slot[b]);
      b = p;
    }
  }
  template <typename Key>
  void sift_down(size_t i, size_t m, Key k) {
    for (;;) {
      size_t s = i;
      if (2 * i <= m && k(slot[2 * i]) < k(slot[i])) s = 2 * i;
      if (2 * i + 1 <= m && k(slot[2 * i + 1]) < k(slot[s])) s = 2 * i + 1;
      if (s == i) return;
      std::swap(slot[i], slot[s]);
      i = s;
    }
  }
  int32_t get_min() {
    int32_t r = slot[1];
    slot[1] = slot.back();
    slot.pop_back();
    if (size() > 0) sift_down(1, size(), [this](int32_t e) { return key(e); });
    return r;
  }
  void heapify(int32_t e) {
    size_t i = 1;
    while (i <= size() && slot[i] != e) ++i;
    if (i <= size()) sift_down(i, size(), [this](int32_t x) { return signed_key(x); });
  }
};

int32_t h(int32_t x, int32_t y, Cell goal) { return 10 * (std::abs(goal.x - x) + std::abs(goal.y - y)); }

Outcome literal_astar(Cell start, Cell goal) {
  std::vector<LiteralNode> nodes;
  nodes.reserve(1 << 16);
  std::map<std::pair<int32_t, int32_t>, int32_t> table;
  LiteralHeap heap;
  heap.nodes = &nodes;
  nodes.push_back({h(start.x, start.y, goal), 0, start.x, start.y, 0, -1});
  table[{start.x, start.y}] = 0;
  heap.add(0);
  int32_t found = -1;
  while (heap.size() > 0) {
    const int32_t c = heap.get_min();
    const int32_t cx = nodes[static_cast<size_t>(c)].x, cy = nodes[static_cast<size_t>(c)].y;
    if (cx == goal.x && cy == goal.y) {
      found = c;
      break;
    }
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const int32_t nx = cx + dx, ny = cy + dy;
        if (IsWall(nx, ny)) continue;
        const bool diagonal = dx != 0 && dy != 0;
        if (diagonal && IsWall(cx, ny) && IsWall(nx, cy)) continue;
        const int32_t g = nodes[static_cast<size_t>(c)].g + (diagonal ? 14 : 10);
        auto it = table.find({nx, ny});
        if (it != table.end()) {
          LiteralNode& n = nodes[static_cast<size_t>(it->second)];
          if (n.state == 1 && g < n.g) {
            n.g = g;
            n.f = g + h(nx, ny, goal);
            n.parent = c;
            heap.heapify(it->second);
          } else if (n.state == 2 && g < n.g) {
            n.g = g;
            n.f = g + h(nx, ny, goal);
            n.state = 1;
            n.parent = c;
            heap.add(it->second);
          }
        } else {
          nodes.push_back({g + h(nx, ny, goal), g, nx, ny, 1, c});
          const int32_t id = static_cast<int32_t>(nodes.size() - 1);
          table[{nx, ny}] = id;
          heap.add(id);
        }
      }
    nodes[static_cast<size_t>(c)].state = 2;
  }
  Outcome o;
  if (found < 0) return o;
  o.found = 1;
  o.goal_g = nodes[static_cast<size_t>(found)].g;
  for (int32_t r = found; r >= 0; r = nodes[static_cast<size_t>(r)].parent)
    o.path.insert(o.path.begin(),
                  PathPoint{nodes[static_cast<size_t>(r)].x, nodes[static_cast<size_t>(r)].y});
  return o;
}

TEST(AstarLiteral, SamePathsAndCostsAsTheDefinition) {
  const uint32_t seed = testsupport::test_seed(8086);
  std::mt19937 rng(seed);
  const int32_t sizes[] = {16, 24, 32, 48, 64, 128};
  const double densities[] = {0.0, 0.1, 0.2, 0.3, 0.4};
  int32_t found = 0;
  for (int32_t round = 0; round < 600; ++round) {
    const int32_t size = sizes[round % 6];
    testsupport::build_random(size, densities[(round / 6) % 5], rng);
    PathContext* context = A_NewPath();
    ASSERT_NE(context, nullptr);
    std::uniform_int_distribution<int32_t> coord(1, size - 2);
    for (int32_t q = 0; q < 4; ++q) {
      Cell start{coord(rng), coord(rng)};
      Cell goal{coord(rng), coord(rng)};
      Outcome want = literal_astar(start, goal);
      Outcome got = search(context, start, goal);
      ASSERT_EQ(got, want) << "seed " << seed << " round " << round << " size " << size << " from ("
                           << start.x << ", " << start.y << ") to (" << goal.x << ", " << goal.y << ")\n got "
                           << format_path(got.path) << "\nwant " << format_path(want.path);
      found += got.found;
    }
  }
  EXPECT_GT(found, 1000);
}

}  // namespace
