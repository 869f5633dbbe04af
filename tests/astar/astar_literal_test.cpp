// A_pathfind against a literal A* written from the definitions: the
// reference heap (brenic's tie rules: sift-up on equal keys, left child
// first, Heapify only sifting down after a linear scan) and records in a
// map. Every result, path and goal cost must agree, so that no speed-up of
// the search, the heap or the node table can change a path unnoticed.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "test_support/reference_heap.h"
#include "tests/astar/astar_run.h"

namespace {

using astar_test::Cell;
using astar_test::format_path;
using astar_test::Outcome;
using astar_test::search;

// f first: the heap reads a record's first 32-bit field as its key.
struct LiteralNode {
  int32_t f, g, x, y, state;
  const LiteralNode* parent;  // null for the start
};

int32_t h(int32_t x, int32_t y, Cell goal) { return 10 * (std::abs(goal.x - x) + std::abs(goal.y - y)); }

Outcome literal_astar(Cell start, Cell goal) {
  std::deque<LiteralNode> nodes;  // never moves a record the heap points at
  std::map<std::pair<int32_t, int32_t>, LiteralNode*> table;
  reference::Heap heap;
  nodes.push_back({h(start.x, start.y, goal), 0, start.x, start.y, 0, nullptr});
  table[{start.x, start.y}] = &nodes.back();
  reference::add(heap, reference::element(&nodes.back()));
  const LiteralNode* found = nullptr;
  while (heap.count > 0) {
    LiteralNode* c = reference::record<LiteralNode>(reference::get_min(heap));
    if (c->x == goal.x && c->y == goal.y) {
      found = c;
      break;
    }
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const int32_t nx = c->x + dx, ny = c->y + dy;
        if (IsWall(nx, ny)) continue;
        const bool diagonal = dx != 0 && dy != 0;
        if (diagonal && IsWall(c->x, ny) && IsWall(nx, c->y)) continue;
        const int32_t g = c->g + (diagonal ? 14 : 10);
        auto it = table.find({nx, ny});
        if (it != table.end()) {
          LiteralNode& n = *it->second;
          if (n.state == 1 && g < n.g) {
            n.g = g;
            n.f = g + h(nx, ny, goal);
            n.parent = c;
            reference::heapify(heap, reference::element(&n));
          } else if (n.state == 2 && g < n.g) {
            n.g = g;
            n.f = g + h(nx, ny, goal);
            n.state = 1;
            n.parent = c;
            reference::add(heap, reference::element(&n));
          }
        } else {
          nodes.push_back({g + h(nx, ny, goal), g, nx, ny, 1, c});
          table[{nx, ny}] = &nodes.back();
          reference::add(heap, reference::element(&nodes.back()));
        }
      }
    c->state = 2;
  }
  Outcome o;
  if (!found) return o;
  o.found = 1;
  o.goal_g = found->g;
  for (const LiteralNode* r = found; r; r = r->parent) o.path.insert(o.path.begin(), PathPoint{r->x, r->y});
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
