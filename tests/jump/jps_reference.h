// A slow jump point search written directly from its definition, for exact
// comparison with JPS_Fast: cell-by-cell scans, a std::map node table, and
// the reference heap (brenic's ordering rules: strict unsigned comparisons
// on insertion and removal, the left child winning a tie, and a re-sift
// after a fall in F that only ever moves toward the leaves).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "common/path_list.h"
#include "test_support/scan_reference.h"
#include "test_support/grid_reference.h"
#include "test_support/reference_heap.h"

namespace jpsref {

struct Options {
  // The design keeps a record's first Direction; false re-labels it on every
  // improvement, to show that the choice is observable.
  bool keep_first_direction = true;
};

struct Result {
  bool found = false;
  std::vector<PathPoint> path;
  int64_t expansions = 0;
};

// F first: the heap reads a record's first 32-bit field as its key.
struct Node {
  int32_t F, G, X, Y, State, Direction;
  Node* Parent;
};

inline Result search(const testsupport::GridView& g, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                     Options options = {}) {
  using scanref::Frame;
  using scanref::Way;
  Result result;
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Node>> table;
  reference::Heap heap;
  auto h = [&](int32_t x, int32_t y) { return 10 * (std::abs(gx - x) + std::abs(gy - y)); };
  auto row = [&](Way way, int32_t x, int32_t y) {
    return scanref::scan(g, Frame::Rows, {way, x, y, gx, gy});
  };
  auto col = [&](Way way, int32_t x, int32_t y) {
    return scanref::scan(g, Frame::Columns, {way, y, x, gy, gx});
  };
  auto relax = [&](Node* n, int32_t x, int32_t y, int32_t code) {
    int32_t cost = n->G + 10 * (std::abs(x - n->X) + std::abs(y - n->Y));
    auto it = table.find({x, y});
    if (it == table.end()) {
      auto node = std::make_unique<Node>(Node{cost + h(x, y), cost, x, y, 1, code, n});
      reference::add(heap, reference::element(node.get()));
      table.emplace(std::make_pair(x, y), std::move(node));
      return;
    }
    Node* r = it->second.get();
    if (r->G <= cost) return;
    r->G = cost;
    r->F = cost + h(x, y);
    r->Parent = n;
    if (!options.keep_first_direction) r->Direction = code;
    if (r->State == 1) {
      reference::heapify(heap, reference::element(r));
    } else {
      r->State = 1;
      reference::add(heap, reference::element(r));
    }
  };
  {
    auto start = std::make_unique<Node>(Node{h(sx, sy), 0, sx, sy, 1, 0, nullptr});
    reference::add(heap, reference::element(start.get()));
    table.emplace(std::make_pair(sx, sy), std::move(start));
  }
  // What a row scan (a column scan) answers for a start on a wall.
  const int32_t row_wall = g.width, column_wall = g.height;
  while (Node* n = reference::record<Node>(reference::get_min(heap))) {
    if (n->X == gx && n->Y == gy) {
      result.found = true;
      std::vector<PathPoint> chain;
      for (Node* p = n; p; p = p->Parent) chain.push_back({p->X, p->Y});
      PathPoint prev{sx, sy};
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        int32_t dx = it->X - prev.X, dy = it->Y - prev.Y;
        if (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy)) {
          int32_t b = (dx > 0) == (dy > 0) ? 1 : -1;
          if (std::abs(dx) < std::abs(dy))
            result.path.push_back({prev.X + dx, prev.Y + dx * b});
          else
            result.path.push_back({prev.X + dy * b, prev.Y + dy});
        }
        result.path.push_back(*it);
        prev = *it;
      }
      return result;
    }
    ++result.expansions;
    const int32_t x = n->X, y = n->Y, dir = n->Direction;
    int32_t r;
    if (dir != 2 && (r = row(Way::Higher, x + 1, y)) != 0 && r != row_wall) relax(n, r, y, 1);
    if (dir != 1 && (r = row(Way::Lower, x - 1, y)) != 0 && r != row_wall) relax(n, r, y, 2);
    if (dir != 4 && (r = col(Way::Higher, x, y + 1)) != 0 && r != column_wall) relax(n, x, r, 3);
    if (dir != 3 && (r = col(Way::Lower, x, y - 1)) != 0 && r != column_wall) relax(n, x, r, 4);
    const int32_t walks[4][4] = {{1, 1, 5, 8}, {1, -1, 6, 7}, {-1, 1, 7, 6}, {-1, -1, 8, 5}};
    for (const auto& w : walks) {
      if (dir == w[3]) continue;
      int32_t cx = x, cy = y;
      for (;;) {
        if (g.wall(cx + w[0], cy) && g.wall(cx, cy + w[1])) break;
        cx += w[0];
        cy += w[1];
        r = row(w[0] > 0 ? Way::Higher : Way::Lower, cx, cy);
        if (r == row_wall) break;
        if (r != 0) relax(n, r, cy, w[2]);
        r = col(w[1] > 0 ? Way::Higher : Way::Lower, cx, cy);
        if (r != 0) relax(n, cx, r, w[2]);
      }
    }
    n->State = 2;
  }
  return result;
}

}  // namespace jpsref
