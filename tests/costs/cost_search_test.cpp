// The least-cost search through the grid API: every move rule with and
// without costs, both cost rules, against a plain Dijkstra on seeded grids
// with wall and cost edits between queries; every path walked step by step.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/costs/cost_reference.h"

namespace {

using costtest::Model;
using costtest::near;

constexpr int32_t kRules[] = {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT, CORVATH_RULE_FOUR_WAY,
                              CORVATH_RULE_FREE_DIAGONAL};
constexpr int32_t kCostRules[] = {CORVATH_COST_MEAN, CORVATH_COST_ENTER};

corvath_query shortest_query(corvath_point s, corvath_point g, int32_t rule, int32_t cost_rule) {
  corvath_query q = corvath_query_init();
  q.start_x = s.x;
  q.start_y = s.y;
  q.goal_x = g.x;
  q.goal_y = g.y;
  q.method = CORVATH_METHOD_SHORTEST;
  q.rule = static_cast<corvath_move_rule>(rule);
  q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
  q.flags = CORVATH_QUERY_CELLS;
  return q;
}

// One query checked against the reference: status, cost, the cells walked
// under the rule, the waypoints among the cells, the length.
void check_query(corvath_search* search, const corvath_grid* grid, const Model& m, corvath_point s,
                 corvath_point g, int32_t rule, int32_t cost_rule, const std::string& where) {
  const corvath_query q = shortest_query(s, g, rule, cost_rule);
  const corvath_status status = corvath_find_path(search, grid, &q);
  const double expected = costtest::reference_cost(m, rule, cost_rule, s, g);
  double cost = -1, length = -1;
  ASSERT_EQ(corvath_path_cost(search, &cost), CORVATH_OK);
  ASSERT_EQ(corvath_path_length(search, &length), CORVATH_OK);
  if (std::isinf(expected)) {
    ASSERT_EQ(status, CORVATH_NO_PATH) << where;
    EXPECT_EQ(cost, 0.0) << where;
    return;
  }
  ASSERT_EQ(status, CORVATH_OK) << where;
  EXPECT_TRUE(near(cost, expected)) << where << ": cost " << cost << ", reference " << expected;
  const corvath_point* cells = nullptr;
  size_t count = 0;
  ASSERT_EQ(corvath_path_cells(search, &cells, &count), CORVATH_OK);
  const costtest::Walk walk = costtest::walk_cells(m, rule, cost_rule, cells, count, s, g);
  ASSERT_EQ(walk.problem, "") << where;
  EXPECT_TRUE(near(walk.cost, cost)) << where << ": walked " << walk.cost << ", answered " << cost;
  EXPECT_TRUE(near(walk.length, length)) << where;
  const corvath_point* points = nullptr;
  size_t point_count = 0;
  ASSERT_EQ(corvath_path_points(search, &points, &point_count), CORVATH_OK);
  ASSERT_GE(point_count, 1u) << where;
  size_t next = 0;
  for (size_t i = 0; i < count && next < point_count; ++i)
    if (cells[i].x == points[next].x && cells[i].y == points[next].y) ++next;
  EXPECT_EQ(next, point_count) << where << ": waypoints not in order along the cells";
  EXPECT_TRUE(points[point_count - 1].x == g.x && points[point_count - 1].y == g.y) << where;
}

enum class Terrain { kNone, kAllOne, kSmooth, kNoise, kBytes, kPlains };
const char* terrain_name(Terrain t) {
  const char* names[] = {"none", "all one", "smooth", "noise", "bytes", "plains"};
  return names[static_cast<int>(t)];
}

// Costs of one kind on the model and the grid.
void paint(corvath_grid* grid, Model& m, Terrain t, std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float fx = 0.1f + unit(rng) * 0.5f, fy = 0.1f + unit(rng) * 0.5f;
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x) {
      float& c = m.costs[static_cast<size_t>(y) * m.width + x];
      switch (t) {
        case Terrain::kNone:
        case Terrain::kAllOne: c = 1.0f; break;
        case Terrain::kSmooth: c = 1.0f + 3.5f * (2.0f + std::sin(fx * x) + std::cos(fy * y)) / 2.0f; break;
        case Terrain::kNoise: c = 1.0f + 7.0f * unit(rng); break;
        case Terrain::kBytes: c = static_cast<float>(1 + rng() % 255); break;
        case Terrain::kPlains: c = 2.0f; break;
      }
    }
  if (t == Terrain::kPlains) {  // a few roads of 1 and swamps of 9
    for (int i = 0; i < 3; ++i) {
      const int32_t row = static_cast<int32_t>(rng() % m.height), col = static_cast<int32_t>(rng() % m.width);
      for (int32_t x = 0; x < m.width; ++x) m.costs[static_cast<size_t>(row) * m.width + x] = 1.0f;
      for (int32_t y = 0; y < m.height; ++y) m.costs[static_cast<size_t>(y) * m.width + col] = 9.0f;
    }
  }
  if (t == Terrain::kNone) return;
  if (t == Terrain::kBytes) {
    std::vector<uint8_t> bytes(m.costs.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(m.costs[i]);
    ASSERT_EQ(corvath_grid_set_costs_u8(grid, bytes.data(), static_cast<size_t>(m.width)), CORVATH_OK);
    return;
  }
  if (t == Terrain::kAllOne) {  // a layer made, then every cell back to 1
    ASSERT_EQ(corvath_grid_set_cost(grid, 0, 0, 3.0f), CORVATH_OK);
    ASSERT_EQ(corvath_grid_set_cost(grid, 0, 0, 1.0f), CORVATH_OK);
  }
  ASSERT_EQ(corvath_grid_set_costs(grid, m.costs.data(), static_cast<size_t>(m.width)), CORVATH_OK);
}

corvath_point random_cell(const Model& m, std::mt19937& rng, bool free_only) {
  for (int tries = 0; tries < 64; ++tries) {
    const corvath_point p{static_cast<int32_t>(rng() % m.width), static_cast<int32_t>(rng() % m.height)};
    if (!free_only || m.free(p.x, p.y)) return p;
  }
  return {0, 0};
}

// Seeded grids of many shapes and terrains; between queries a wall or a
// cost changes, or a rectangle of costs.
TEST(CostSearch, MatchesDijkstraOnSeededGridsWithEdits) {
  const uint32_t seed = costtest::seed_or(2801);
  std::mt19937 rng(seed);
  const std::pair<int32_t, int32_t> shapes[] = {{1, 1},  {1, 19},  {23, 1},  {2, 2}, {9, 9},
                                                {17, 6}, {31, 23}, {40, 40}, {70, 5}};
  const Terrain terrains[] = {Terrain::kNone,  Terrain::kAllOne, Terrain::kSmooth,
                              Terrain::kNoise, Terrain::kBytes,  Terrain::kPlains};
  auto search = costtest::new_search();
  for (const auto& [w, h] : shapes)
    for (const Terrain terrain : terrains) {
      auto grid = costtest::new_grid(w, h);
      Model m(w, h);
      const uint32_t density = rng() % 40;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if (rng() % 100 < density) {
            m.walls[static_cast<size_t>(y) * w + x] = 1;
            ASSERT_EQ(corvath_grid_set_wall(grid.get(), x, y, 1), CORVATH_OK);
          }
      paint(grid.get(), m, terrain, rng);
      // About half the move rules have their landmarks built at once, so
      // that most of their queries run with them (the others build them a
      // flood per query and keep them for few rounds).
      for (const int32_t rule : kRules) {
        if (rng() % 2 != 0) continue;
        ASSERT_EQ(
            corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(rule)),
            CORVATH_OK);
      }
      for (int round = 0; round < 24; ++round) {
        const corvath_point s = random_cell(m, rng, round % 8 != 7);
        const corvath_point g = random_cell(m, rng, round % 8 != 6);
        for (const int32_t rule : kRules)
          for (const int32_t cost_rule : kCostRules)
            check_query(search.get(), grid.get(), m, s, g, rule, cost_rule,
                        "seed " + std::to_string(seed) + ", " + std::to_string(w) + " x " +
                            std::to_string(h) + ", " + terrain_name(terrain) + ", round " +
                            std::to_string(round) + ", " + costtest::rule_name(rule) +
                            (cost_rule ? ", enter" : ", mean"));
        const corvath_point e = random_cell(m, rng, false);
        const size_t at = static_cast<size_t>(e.y) * w + e.x;
        switch (rng() % 4) {
          case 0:
            m.walls[at] ^= 1;
            ASSERT_EQ(corvath_grid_set_wall(grid.get(), e.x, e.y, m.walls[at]), CORVATH_OK);
            break;
          case 1:
            if (terrain == Terrain::kNone) break;
            m.costs[at] = 1.0f + static_cast<float>(rng() % 300) / 10.0f;
            ASSERT_EQ(corvath_grid_set_cost(grid.get(), e.x, e.y, m.costs[at]), CORVATH_OK);
            break;
          case 2: {
            if (terrain == Terrain::kNone) break;
            const int32_t rw = 1 + static_cast<int32_t>(rng() % (w - e.x));
            const int32_t rh = 1 + static_cast<int32_t>(rng() % (h - e.y));
            const float c = rng() % 3 == 0 ? 1.0f : 1.5f + static_cast<float>(rng() % 8);
            for (int32_t y = e.y; y < e.y + rh; ++y)
              for (int32_t x = e.x; x < e.x + rw; ++x) m.costs[static_cast<size_t>(y) * w + x] = c;
            ASSERT_EQ(corvath_grid_fill_cost_rect(grid.get(), e.x, e.y, rw, rh, c), CORVATH_OK);
            break;
          }
          default: break;
        }
      }
    }
}

// Under the two rules of the jump point search, a grid whose costs are all
// 1 answers exactly as one without a layer: same points, same nodes.
TEST(CostSearch, AllOneCostsGoThroughTheOctileSearch) {
  std::mt19937 rng(costtest::seed_or(2802));
  auto plain = costtest::new_grid(48, 40);
  auto layered = costtest::new_grid(48, 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 48; ++x)
      if (rng() % 4 == 0) {
        corvath_grid_set_wall(plain.get(), x, y, 1);
        corvath_grid_set_wall(layered.get(), x, y, 1);
      }
  ASSERT_EQ(corvath_grid_fill_cost_rect(layered.get(), 0, 0, 48, 40, 4.0f), CORVATH_OK);
  ASSERT_EQ(corvath_grid_fill_cost_rect(layered.get(), 0, 0, 48, 40, 1.0f), CORVATH_OK);
  auto a = costtest::new_search();
  auto b = costtest::new_search();
  Model m(1, 1);
  for (int i = 0; i < 100; ++i) {
    const int32_t rule = i % 2 ? CORVATH_RULE_NO_CORNER_CUT : CORVATH_RULE_PASS_CORNER;
    const corvath_point s{static_cast<int32_t>(rng() % 48), static_cast<int32_t>(rng() % 40)};
    const corvath_point g{static_cast<int32_t>(rng() % 48), static_cast<int32_t>(rng() % 40)};
    const corvath_query q = shortest_query(s, g, rule, i % 3 ? CORVATH_COST_MEAN : CORVATH_COST_ENTER);
    ASSERT_EQ(corvath_find_path(a.get(), plain.get(), &q), corvath_find_path(b.get(), layered.get(), &q));
    const corvath_point *pa = nullptr, *pb = nullptr;
    size_t na = 0, nb = 0;
    corvath_path_points(a.get(), &pa, &na);
    corvath_path_points(b.get(), &pb, &nb);
    ASSERT_EQ(na, nb) << i;
    for (size_t k = 0; k < na; ++k) EXPECT_TRUE(pa[k].x == pb[k].x && pa[k].y == pb[k].y) << i;
    uint64_t ea = 0, eb = 0;
    corvath_search_expanded(a.get(), &ea);
    corvath_search_expanded(b.get(), &eb);
    EXPECT_EQ(ea, eb) << i;
    double ca = -1, la = -1;
    corvath_path_cost(a.get(), &ca);
    corvath_path_length(a.get(), &la);
    EXPECT_EQ(ca, la) << i;
  }
}

// Small fixtures where the rules part ways.
TEST(CostSearch, RulesAndCostRulesOnFixtures) {
  struct Case {
    const char* what;
    int32_t rule;
    int32_t cost_rule;
    double expected;  // NaN: no path
  };
  // 3 x 3, walls at (1, 0) and (0, 1): the step (0, 0) -> (1, 1) squeezes
  // between two walls.
  auto squeeze = costtest::new_grid(3, 3);
  corvath_grid_set_wall(squeeze.get(), 1, 0, 1);
  corvath_grid_set_wall(squeeze.get(), 0, 1, 1);
  corvath_grid_set_cost(squeeze.get(), 1, 1, 3.0f);
  const double r2 = std::sqrt(2.0), nan = std::nan("");
  const Case cases[] = {
      {"pass corner", CORVATH_RULE_PASS_CORNER, CORVATH_COST_MEAN, nan},
      {"no corner cut", CORVATH_RULE_NO_CORNER_CUT, CORVATH_COST_MEAN, nan},
      {"four way", CORVATH_RULE_FOUR_WAY, CORVATH_COST_MEAN, nan},
      {"free diagonal, mean", CORVATH_RULE_FREE_DIAGONAL, CORVATH_COST_MEAN, r2 * 2.0},
      {"free diagonal, enter", CORVATH_RULE_FREE_DIAGONAL, CORVATH_COST_ENTER, r2 * 3.0},
  };
  auto search = costtest::new_search();
  for (const Case& c : cases) {
    const corvath_query q = shortest_query({0, 0}, {1, 1}, c.rule, c.cost_rule);
    const corvath_status status = corvath_find_path(search.get(), squeeze.get(), &q);
    double cost = 0;
    corvath_path_cost(search.get(), &cost);
    if (std::isnan(c.expected)) {
      EXPECT_EQ(status, CORVATH_NO_PATH) << c.what;
    } else {
      ASSERT_EQ(status, CORVATH_OK) << c.what;
      EXPECT_NEAR(cost, c.expected, 1e-12) << c.what;
    }
  }
  // A swamp across a corridor 1 high: the way through it is forced.
  auto corridor = costtest::new_grid(5, 1);
  corvath_grid_set_cost(corridor.get(), 2, 0, 9.0f);
  const corvath_query mean = shortest_query({0, 0}, {4, 0}, CORVATH_RULE_PASS_CORNER, CORVATH_COST_MEAN);
  ASSERT_EQ(corvath_find_path(search.get(), corridor.get(), &mean), CORVATH_OK);
  double cost = 0;
  corvath_path_cost(search.get(), &cost);
  EXPECT_DOUBLE_EQ(cost, 1 + 5 + 5 + 1);
  const corvath_query enter = shortest_query({0, 0}, {4, 0}, CORVATH_RULE_PASS_CORNER, CORVATH_COST_ENTER);
  ASSERT_EQ(corvath_find_path(search.get(), corridor.get(), &enter), CORVATH_OK);
  corvath_path_cost(search.get(), &cost);
  EXPECT_DOUBLE_EQ(cost, 1 + 9 + 1 + 1);
  // Start and goal the same cell: cost 0, one point.
  const corvath_query same = shortest_query({2, 0}, {2, 0}, CORVATH_RULE_FOUR_WAY, CORVATH_COST_ENTER);
  ASSERT_EQ(corvath_find_path(search.get(), corridor.get(), &same), CORVATH_OK);
  corvath_path_cost(search.get(), &cost);
  EXPECT_EQ(cost, 0.0);
}

// Costs far above a path's usual total: the order of the open list must
// hold where f passes 2^32 and up to sums of costs near the float limit,
// before the landmarks are built, while they are, and after.
TEST(CostSearch, HugeCostsStayExact) {
  const uint32_t seed = costtest::seed_or(2805);
  std::mt19937 rng(seed);
  struct Kind {
    const char* what;
    float low, high;  // most cells
    float spike;      // one cell in five, 0: none
  };
  const Kind kinds[] = {
      {"millions", 1e6f, 2e6f, 0.0f},
      {"ones with cells of 1e12", 1.0f, 1.5f, 1e12f},
      {"around 1e30", 1e30f, 4e30f, 0.0f},
      {"ones with cells near the float limit", 1.0f, 3.0f, 3e38f},
  };
  const int32_t w = 24, h = 18;
  for (const Kind& kind : kinds) {
    for (const int32_t rule : kRules) {
      auto grid = costtest::new_grid(w, h);
      Model m(w, h);
      std::uniform_real_distribution<float> spread(kind.low, kind.high);
      for (size_t at = 0; at < m.costs.size(); ++at) {
        m.costs[at] = kind.spike > 0 && rng() % 5 == 0 ? kind.spike : spread(rng);
        m.walls[at] = rng() % 7 == 0;
      }
      ASSERT_EQ(corvath_grid_set_costs(grid.get(), m.costs.data(), w), CORVATH_OK);
      ASSERT_EQ(corvath_grid_set_cells(grid.get(), m.walls.data(), w), CORVATH_OK);
      auto search = costtest::new_search();
      for (int i = 0; i < 24; ++i)
        for (const int32_t cost_rule : kCostRules)
          check_query(search.get(), grid.get(), m, random_cell(m, rng, true), random_cell(m, rng, true), rule,
                      cost_rule,
                      std::string("seed ") + std::to_string(seed) + ", " + kind.what + ", " +
                          costtest::rule_name(rule) + ", query " + std::to_string(i));
    }
  }
}

TEST(CostSearch, QueryRecordAndOptions) {
  auto grid = costtest::new_grid(6, 6);
  corvath_grid_fill_cost_rect(grid.get(), 0, 0, 6, 6, 2.0f);
  auto search = costtest::new_search();
  corvath_query q = shortest_query({0, 0}, {5, 0}, CORVATH_RULE_FOUR_WAY, CORVATH_COST_ENTER);
  // The record's size did not grow: the cost rule took its padding.
  q.struct_size = offsetof(corvath_query, cost_rule);
  EXPECT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_BAD_ARGUMENT);
  q.struct_size = sizeof q + 16;  // a newer caller's longer record
  ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
  double cost = 0;
  corvath_path_cost(search.get(), &cost);
  EXPECT_DOUBLE_EQ(cost, 10.0);
  const corvath_query zeroed = corvath_query_init();
  EXPECT_EQ(zeroed.cost_rule, CORVATH_COST_MEAN);
  q.struct_size = sizeof q;
  const int32_t unknown = 7;  // as a C caller may store it
  std::memcpy(&q.cost_rule, &unknown, sizeof unknown);
  EXPECT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_BAD_ARGUMENT);
  q.cost_rule = CORVATH_COST_MEAN;
  for (const int32_t method : {CORVATH_METHOD_JUMP_POINT, CORVATH_METHOD_ASTAR})
    for (const int32_t rule :
         {CORVATH_RULE_NO_CORNER_CUT, CORVATH_RULE_FOUR_WAY, CORVATH_RULE_FREE_DIAGONAL}) {
      q.method = static_cast<corvath_method>(method);
      q.rule = static_cast<corvath_move_rule>(rule);
      EXPECT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_BAD_ARGUMENT)
          << method << " " << rule;
      EXPECT_EQ(corvath_grid_prepare(grid.get(), q.method, q.rule), CORVATH_BAD_ARGUMENT);
    }
  q.method = CORVATH_METHOD_SHORTEST;
  const int32_t no_rule = 4;
  std::memcpy(&q.rule, &no_rule, sizeof no_rule);
  EXPECT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_BAD_ARGUMENT);
  for (const int32_t rule : kRules)
    EXPECT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(rule)),
              CORVATH_OK);
  // The methods that ignore costs price their path as walked.
  q.method = CORVATH_METHOD_JUMP_POINT;
  q.rule = CORVATH_RULE_PASS_CORNER;
  q.cost_rule = CORVATH_COST_ENTER;
  ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
  corvath_path_cost(search.get(), &cost);
  EXPECT_DOUBLE_EQ(cost, 10.0);
}

// A traced query lists its expansions; the count matches.
TEST(CostSearch, TraceListsExpansions) {
  auto grid = costtest::new_grid(12, 9);
  corvath_grid_fill_cost_rect(grid.get(), 3, 0, 2, 8, 5.0f);
  auto search = costtest::new_search();
  corvath_query q = shortest_query({0, 0}, {11, 8}, CORVATH_RULE_FREE_DIAGONAL, CORVATH_COST_MEAN);
  q.flags |= CORVATH_QUERY_TRACE;
  ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
  const corvath_trace_event* events = nullptr;
  size_t count = 0;
  ASSERT_EQ(corvath_trace(search.get(), &events, &count), CORVATH_OK);
  uint64_t expanded = 0;
  corvath_search_expanded(search.get(), &expanded);
  EXPECT_EQ(count, expanded);
  ASSERT_GT(count, 0u);
  EXPECT_EQ(events[0].kind, CORVATH_TRACE_EXPAND);
  EXPECT_TRUE(events[0].a.x == 0 && events[0].a.y == 0);
}

}  // namespace

namespace {

// Landmark distances under costs: once built they sharpen the estimate
// (fewer nodes), stay in use through added walls, raised costs and a
// little lowering, and are dropped after a band of lowered costs or freed
// cells; the answers match the reference throughout.
TEST(CostSearch, LandmarksStayExactThroughEdits) {
  const uint32_t seed = costtest::seed_or(2803);
  std::mt19937 rng(seed);
  const int32_t w = 60, h = 44;
  auto grid = costtest::new_grid(w, h);
  Model m(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t at = static_cast<size_t>(y) * w + x;
      m.costs[at] = 1.0f + 6.0f * static_cast<float>((x / 7 + y / 5) % 4) / 3.0f +
                    static_cast<float>(rng() % 100) / 97.0f;
      if (rng() % 6 == 0 && x > 0) m.walls[at] = 1;
    }
  ASSERT_EQ(corvath_grid_set_costs(grid.get(), m.costs.data(), w), CORVATH_OK);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (m.walls[static_cast<size_t>(y) * w + x]) corvath_grid_set_wall(grid.get(), x, y, 1);
  auto search = costtest::new_search();
  const corvath_point far_start{0, 0}, far_goal{w - 1, h - 1};
  m.walls[0] = 0;
  m.walls[static_cast<size_t>(h) * w - 1] = 0;
  corvath_grid_set_wall(grid.get(), 0, 0, 0);
  corvath_grid_set_wall(grid.get(), w - 1, h - 1, 0);
  const auto expanded_of = [&](int32_t rule, int32_t cost_rule) {
    const corvath_query q = shortest_query(far_start, far_goal, rule, cost_rule);
    EXPECT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
    uint64_t expanded = 0;
    corvath_search_expanded(search.get(), &expanded);
    return expanded;
  };
  for (const int32_t rule : kRules) {
    for (const int32_t cost_rule : kCostRules) {
      const std::string where = "seed " + std::to_string(seed) + ", " + costtest::rule_name(rule) +
                                (cost_rule ? ", enter" : ", mean");
      const uint64_t before = expanded_of(rule, cost_rule);
      // The build goes one flood per query (one to choose the first landmark,
      // then one per landmark); the queries meanwhile stay exact.
      for (int i = 0; i < 66; ++i)
        check_query(search.get(), grid.get(), m, random_cell(m, rng, true), random_cell(m, rng, true), rule,
                    cost_rule, where + ", building, query " + std::to_string(i));
      const uint64_t with_marks = expanded_of(rule, cost_rule);
      EXPECT_LT(with_marks, before) << where << ": the landmarks did not sharpen the estimate";
      // A cost lowered a little keeps them, less its slack: still sharp and
      // exact. The costliest cell of the long path goes to 1,
      // so that a bound without the slack would overshoot there.
      {
        corvath_query q = shortest_query(far_start, far_goal, rule, cost_rule);
        ASSERT_EQ(corvath_find_path(search.get(), grid.get(), &q), CORVATH_OK);
        const corvath_point* cells = nullptr;
        size_t count = 0;
        corvath_path_cells(search.get(), &cells, &count);
        corvath_point low = far_start;
        for (size_t i = 0; i < count; ++i)
          if (m.cost(cells[i].x, cells[i].y) > m.cost(low.x, low.y)) low = cells[i];
        m.costs[static_cast<size_t>(low.y) * w + low.x] = 1.0f;
        ASSERT_EQ(corvath_grid_set_cost(grid.get(), low.x, low.y, 1.0f), CORVATH_OK);
      }
      EXPECT_LT(expanded_of(rule, cost_rule), before) << where << ": one lowered cost dropped the landmarks";
      check_query(search.get(), grid.get(), m, far_start, far_goal, rule, cost_rule, where + ", lowered");
      for (int i = 0; i < 4; ++i)
        check_query(search.get(), grid.get(), m, random_cell(m, rng, true), random_cell(m, rng, true), rule,
                    cost_rule, where + ", after one lowered cost, query " + std::to_string(i));
      // Edits that only lengthen paths keep the tables (rounds 0 to 19);
      // a band of lowered costs (round 20) and freed walls (round 25) drop
      // them, and the next queries rebuild them.
      for (int round = 0; round < 32; ++round) {
        const corvath_point e = random_cell(m, rng, false);
        const size_t at = static_cast<size_t>(e.y) * w + e.x;
        if (round == 20) {
          const int32_t top = static_cast<int32_t>(rng() % (h - 8));
          for (int32_t y = top; y < top + 8; ++y)
            for (int32_t x = 0; x < w; ++x) m.costs[static_cast<size_t>(y) * w + x] = 1.0f;
          ASSERT_EQ(corvath_grid_fill_cost_rect(grid.get(), 0, top, w, 8, 1.0f), CORVATH_OK);
        } else if (round == 25) {
          for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < h; y += 3) {
              m.walls[static_cast<size_t>(y) * w + x] = 0;
              corvath_grid_set_wall(grid.get(), x, y, 0);
            }
        } else if (round < 20 && rng() % 2 == 0 && !(e.x == 0 && e.y == 0) &&
                   !(e.x == w - 1 && e.y == h - 1)) {
          m.walls[at] = 1;
          corvath_grid_set_wall(grid.get(), e.x, e.y, 1);
        } else if (round < 20) {
          m.costs[at] += 5.0f;
          corvath_grid_set_cost(grid.get(), e.x, e.y, m.costs[at]);
        }
        for (int i = 0; i < 3; ++i)
          check_query(search.get(), grid.get(), m, random_cell(m, rng, true), random_cell(m, rng, true), rule,
                      cost_rule, where + ", edit round " + std::to_string(round));
      }
      // Restore the walls and costs for the next rules.
      m = Model(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const size_t at = static_cast<size_t>(y) * w + x;
          m.costs[at] = 1.0f + static_cast<float>((x * 7 + y * 3) % 9);
          m.walls[at] = (x * 5 + y * 11) % 7 == 0 && at != 0 && at != static_cast<size_t>(h) * w - 1;
        }
      ASSERT_EQ(corvath_grid_set_costs(grid.get(), m.costs.data(), w), CORVATH_OK);
      ASSERT_EQ(corvath_grid_set_cells(grid.get(), m.walls.data(), w), CORVATH_OK);
    }
    // prepare builds both cost rules' tables at once.
    ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(rule)),
              CORVATH_OK);
    for (const int32_t cost_rule : kCostRules)
      check_query(search.get(), grid.get(), m, far_start, far_goal, rule, cost_rule, "after prepare");
  }
}

// A grid of walls has nothing to bound: prepare builds nothing and says so
// as success, and once cells are freed the tables are built for them.
TEST(CostSearch, PrepareOnAGridOfWallsSucceeds) {
  const int32_t w = 6, h = 1;
  auto grid = costtest::new_grid(w, h);
  Model m(w, h);
  for (int32_t x = 0; x < w; ++x) m.costs[static_cast<size_t>(x)] = 1.0f + static_cast<float>(x);
  ASSERT_EQ(corvath_grid_set_costs(grid.get(), m.costs.data(), w), CORVATH_OK);
  ASSERT_EQ(corvath_grid_fill_rect(grid.get(), 0, 0, w, h, 1), CORVATH_OK);
  for (const int32_t rule : kRules)
    EXPECT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(rule)),
              CORVATH_OK)
        << costtest::rule_name(rule);
  ASSERT_EQ(corvath_grid_fill_rect(grid.get(), 0, 0, w, h, 0), CORVATH_OK);
  auto search = costtest::new_search();
  for (const int32_t rule : kRules) {
    ASSERT_EQ(corvath_grid_prepare(grid.get(), CORVATH_METHOD_SHORTEST, static_cast<corvath_move_rule>(rule)),
              CORVATH_OK);
    for (const int32_t cost_rule : kCostRules)
      check_query(search.get(), grid.get(), m, {0, 0}, {w - 1, 0}, rule, cost_rule, "freed after walls");
  }
}

}  // namespace
