// The grid API driven by random operation sequences across several grids
// and search memories: create (any sizes), free, copy, single-cell,
// rectangle and whole-buffer edits of walls and of costs, .map text loads (well-formed and
// broken), the three searches (the shortest-path search under every move
// rule, with and without the closest-cell flag), distance fields and their
// flow, the nearest of many goals, same_region and region_fill, with
// hostile arguments mixed in.
// Each grid has a model (a byte per cell): every read must match it, a
// query must answer OK exactly when a breadth-first search on the model
// finds a path under the query's rule, with a path valid under that rule;
// no path may be shorter than a Dijkstra's on the model, and the
// shortest-path search's must be exactly as long; a refused call must
// change nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "grid/corvath_grid.h"
#include "test_support/c_caller.h"
#include "tests/any_angle/any_angle_reference.h"

namespace {

constexpr int kGrids = 3;
constexpr int kSearches = 2;
constexpr int32_t kMaxSide = 96;                          // the sides most inputs pick; larger ones are rarer
constexpr int64_t kMostPreparedCells = int64_t{1} << 15;  // summed over an input's whole builds
constexpr size_t kMaxReferenceCells = 128 * 128;
constexpr int64_t kMaxShortestCells = int64_t{2048} * 2048;

struct Model {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> walls;
  bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool wall(int32_t x, int32_t y) const {
    return !inside(x, y) || walls[static_cast<size_t>(y) * width + x] != 0;
  }
  void set(int32_t x, int32_t y, bool w) { walls[static_cast<size_t>(y) * width + x] = w ? 1 : 0; }
  // The cost layer: empty while every cell costs 1.
  std::vector<float> costs;
  float cost(int32_t x, int32_t y) const {
    return costs.empty() ? 1.0f : costs[static_cast<size_t>(y) * width + x];
  }
  bool has_costs() const {
    return std::any_of(costs.begin(), costs.end(), [](float c) { return c != 1.0f; });
  }
};

struct Slot {
  corvath_grid* grid = nullptr;
  Model model;
  uint64_t edits = 0;
};

struct Session {
  Slot grids[kGrids];
  corvath_search* searches[kSearches] = {};
  int64_t prepared_cells = 0;
};

// Whether the step from (x, y) by (dx, dy) keeps the rule: into a free
// cell, and diagonally never between two walls (toolkit rule) or past any
// wall (no corner cutting).
bool step_allowed(const Model& m, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t rule) {
  if (m.wall(x + dx, y + dy)) return false;
  if (dx == 0 || dy == 0) return true;
  if (rule == CORVATH_RULE_FOUR_WAY) return false;
  if (rule == CORVATH_RULE_FREE_DIAGONAL) return true;
  const bool a = m.wall(x + dx, y), b = m.wall(x, y + dy);
  return rule == CORVATH_RULE_NO_CORNER_CUT ? !a && !b : !(a && b);
}

// What a step costs under the cost rule: its length (1 or sqrt 2) times the
// mean of its cells' costs, or times the cost of the cell it enters.
double step_cost(const Model& m, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t cost_rule) {
  const double length = dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
  const double there = m.cost(x + dx, y + dy);
  return cost_rule == CORVATH_COST_ENTER ? length * there : length * ((m.cost(x, y) + there) * 0.5);
}

// The least cost from the nearest of `sources` to every cell under the
// rule and the mean cost rule (the fields' default; symmetric, so the
// direction does not matter); +infinity where none reaches.
std::vector<double> field_reference(const Model& m, const std::vector<corvath_point>& sources, int32_t rule) {
  std::vector<double> best(m.walls.size(), INFINITY);
  using Item = std::pair<double, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  for (const corvath_point p : sources)
    if (!m.wall(p.x, p.y)) {
      best[static_cast<size_t>(p.y) * m.width + p.x] = 0;
      open.push({0.0, p.y * m.width + p.x});
    }
  while (!open.empty()) {
    const auto [cost, cell] = open.top();
    open.pop();
    if (cost > best[static_cast<size_t>(cell)]) continue;
    const int32_t x = cell % m.width, y = cell / m.width;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || !step_allowed(m, x, y, dx, dy, rule)) continue;
        const int32_t next = (y + dy) * m.width + x + dx;
        const double through = cost + step_cost(m, x, y, dx, dy, CORVATH_COST_MEAN);
        if (through < best[static_cast<size_t>(next)]) {
          best[static_cast<size_t>(next)] = through;
          open.push({through, next});
        }
      }
  }
  return best;
}

bool reachable(const Model& m, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t rule) {
  if (m.wall(ax, ay) || m.wall(bx, by)) return false;
  std::vector<uint8_t> seen(m.walls.size(), 0);
  std::deque<std::pair<int32_t, int32_t>> queue{{ax, ay}};
  seen[static_cast<size_t>(ay) * m.width + ax] = 1;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    if (x == bx && y == by) return true;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t nx = x + dx, ny = y + dy;
        if ((dx == 0 && dy == 0) || !step_allowed(m, x, y, dx, dy, rule)) continue;
        uint8_t& s = seen[static_cast<size_t>(ny) * m.width + nx];
        if (s) continue;
        s = 1;
        queue.push_back({nx, ny});
      }
  }
  return false;
}

// Length of a shortest path under the rule (1 straight, sqrt 2 diagonal),
// or with `costs` its least cost under the cost rule: Dijkstra on the
// model, cell by cell; -1 without a path.
double shortest_length(const Model& m, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t rule,
                       bool costs = false, int32_t cost_rule = CORVATH_COST_MEAN) {
  if (m.wall(ax, ay) || m.wall(bx, by)) return -1;
  std::vector<double> best(m.walls.size(), INFINITY);
  using Item = std::pair<double, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  best[static_cast<size_t>(ay) * m.width + ax] = 0;
  open.push({0.0, ay * m.width + ax});
  while (!open.empty()) {
    const auto [cost, cell] = open.top();
    open.pop();
    if (cost > best[static_cast<size_t>(cell)]) continue;
    const int32_t x = cell % m.width, y = cell / m.width;
    if (x == bx && y == by) return cost;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || !step_allowed(m, x, y, dx, dy, rule)) continue;
        const int32_t next = (y + dy) * m.width + x + dx;
        const double through = cost + (costs ? step_cost(m, x, y, dx, dy, cost_rule)
                                             : (dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0));
        if (through < best[static_cast<size_t>(next)]) {
          best[static_cast<size_t>(next)] = through;
          open.push({through, next});
        }
      }
  }
  return -1;
}

// The cells of the 4-connected region of a free cell.
uint64_t region_size(const Model& m, int32_t x0, int32_t y0, std::vector<uint8_t>* inside) {
  inside->assign(m.walls.size(), 0);
  if (m.wall(x0, y0)) return 0;
  std::deque<std::pair<int32_t, int32_t>> queue{{x0, y0}};
  (*inside)[static_cast<size_t>(y0) * m.width + x0] = 1;
  uint64_t n = 0;
  while (!queue.empty()) {
    const auto [x, y] = queue.front();
    queue.pop_front();
    ++n;
    const int32_t d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : d) {
      const int32_t nx = x + s[0], ny = y + s[1];
      if (m.wall(nx, ny) || (*inside)[static_cast<size_t>(ny) * m.width + nx]) continue;
      (*inside)[static_cast<size_t>(ny) * m.width + nx] = 1;
      queue.push_back({nx, ny});
    }
  }
  return n;
}

// The whole grid against its model, and the edit counter: it grows exactly
// when cells changed (`changed`), and never goes back.
void check_grid(Slot& s, bool changed) {
  if (!s.grid) return;
  int32_t w = 0, h = 0;
  FUZZ_CHECK(corvath_grid_size(s.grid, &w, &h) == CORVATH_OK);
  FUZZ_CHECK(w == s.model.width && h == s.model.height);
  std::vector<uint8_t> cells(static_cast<size_t>(w) * h + 1, 0xee);
  FUZZ_CHECK(corvath_grid_get_cells(s.grid, cells.data(), static_cast<size_t>(w)) == CORVATH_OK);
  FUZZ_CHECK(std::memcmp(cells.data(), s.model.walls.data(), s.model.walls.size()) == 0);
  FUZZ_CHECK(cells.back() == 0xee);
  std::vector<float> costs(static_cast<size_t>(w) * h, -1.0f);
  FUZZ_CHECK(corvath_grid_get_costs(s.grid, costs.data(), static_cast<size_t>(w)) == CORVATH_OK);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      FUZZ_CHECK_MSG(costs[static_cast<size_t>(y) * w + x] == s.model.cost(x, y),
                     "a cost differs from the model");
  int32_t has = -1;
  FUZZ_CHECK(corvath_grid_has_costs(s.grid, &has) == CORVATH_OK && has == (s.model.has_costs() ? 1 : 0));
  uint64_t edits = 0;
  FUZZ_CHECK(corvath_grid_edit_count(s.grid, &edits) == CORVATH_OK);
  FUZZ_CHECK_MSG(changed ? edits > s.edits : edits == s.edits,
                 changed ? "counter stood still" : "counter moved");
  s.edits = edits;
}

void adopt(Slot& s, corvath_grid* grid, int32_t w, int32_t h) {
  corvath_grid_free(s.grid);
  s.grid = grid;
  s.model.width = w;
  s.model.height = h;
  s.model.walls.assign(static_cast<size_t>(w) * h, 0);
  s.model.costs.clear();
  s.edits = 0;
  if (grid) FUZZ_CHECK(corvath_grid_edit_count(grid, &s.edits) == CORVATH_OK);
}

int32_t take_side(fuzzing::Input& in) {
  const uint8_t how = fuzzing::take_u8(in);
  if (how < 200) return 1 + how % kMaxSide;
  if (how < 250) return fuzzing::take_range(in, 1, 300);
  return fuzzing::take_any_i32(in);
}

// A coordinate: mostly inside the grid, sometimes just outside or anywhere.
int32_t take_coordinate(fuzzing::Input& in, int32_t side) {
  const uint8_t how = fuzzing::take_u8(in);
  if (how < 16) return fuzzing::take_any_i32(in);
  if (how < 40) return fuzzing::take_range(in, -2, side + 1);
  return fuzzing::take_range(in, 0, side > 0 ? side - 1 : 0);
}

// .map text of the model's size from the input: well-formed mostly, with
// line-end styles and some damage now and then. `broken` tells whether
// the damage makes it malformed.
std::string take_map_text(fuzzing::Input& in, int32_t w, int32_t h, Model* cells, bool* broken) {
  const bool crlf = fuzzing::take_u8(in) & 1;
  const char* end = crlf ? "\r\n" : "\n";
  std::string text = std::string("type octile") + end + "height " + std::to_string(h) + end + "width " +
                     std::to_string(w) + end + "map" + end;
  cells->width = w;
  cells->height = h;
  cells->walls.assign(static_cast<size_t>(w) * h, 0);
  static const char kChars[] = ".@TGSW.";
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const char c = kChars[fuzzing::take_u8(in) % 7];
      text += c;
      cells->set(x, y, c != '.' && c != 'G' && c != 'S');
    }
    text += end;
  }
  *broken = false;
  const uint8_t damage = fuzzing::take_u8(in);
  if (damage < 32 && !text.empty()) {
    // Cut the text short somewhere after the header or overwrite a byte.
    const size_t at = fuzzing::take_range(in, 0, static_cast<int32_t>(text.size() - 1));
    if (damage & 1) {
      text.resize(at);
    } else {
      text[at] = static_cast<char>(fuzzing::take_u8(in));
    }
    *broken = true;  // maybe: the check below asks the model only when loading worked
  } else if (damage < 48) {
    text += end;
    text += "  ";
    text += end;  // blank lines after the rows are fine
  }
  return text;
}

void check_path(corvath_search* search, const Model& m, const corvath_query& q, int32_t method, int32_t rule,
                corvath_status status) {
  const bool astar = method == CORVATH_METHOD_ASTAR;
  const bool reach = reachable(m, q.start_x, q.start_y, q.goal_x, q.goal_y, rule);
  FUZZ_CHECK_MSG(status == (reach ? CORVATH_OK : CORVATH_NO_PATH),
                 reach ? "missed a path" : "path through walls");
  const corvath_point* points = nullptr;
  size_t count = 0;
  FUZZ_CHECK(corvath_path_points(search, &points, &count) == CORVATH_OK);
  double length = -1;
  FUZZ_CHECK(corvath_path_length(search, &length) == CORVATH_OK);
  if (!reach) {
    FUZZ_CHECK(count == 0 && points == nullptr && length == 0);
    return;
  }
  FUZZ_CHECK(count >= 1 && points);
  FUZZ_CHECK(points[0].x == q.start_x && points[0].y == q.start_y);
  FUZZ_CHECK(points[count - 1].x == q.goal_x && points[count - 1].y == q.goal_y);
  double octile = 0;
  size_t steps = 1;
  for (size_t i = 1; i < count; ++i) {
    const int32_t dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
    const int32_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    FUZZ_CHECK_MSG((ax || ay) && (ax == 0 || ay == 0 || ax == ay), "segment neither straight nor diagonal");
    if (astar) FUZZ_CHECK(ax <= 1 && ay <= 1);
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    for (int32_t x = points[i - 1].x, y = points[i - 1].y; x != points[i].x || y != points[i].y; ++steps) {
      FUZZ_CHECK_MSG(!m.wall(x + sx, y + sy), "path enters a wall");
      FUZZ_CHECK_MSG(step_allowed(m, x, y, sx, sy, rule), rule == CORVATH_RULE_NO_CORNER_CUT
                                                              ? "cuts a wall corner"
                                                              : "squeezes between two walls");
      x += sx;
      y += sy;
    }
    const int32_t d = ax < ay ? ax : ay;
    octile += (ax + ay - 2 * d) + d * std::sqrt(2.0);
  }
  FUZZ_CHECK(std::fabs(octile - length) < 1e-6);
  const corvath_point* cells = nullptr;
  size_t cell_count = 0;
  FUZZ_CHECK(corvath_path_cells(search, &cells, &cell_count) == CORVATH_OK);
  FUZZ_CHECK(cell_count == ((q.flags & CORVATH_QUERY_CELLS) ? steps : 0));
  size_t needed = 0;
  FUZZ_CHECK(corvath_path_copy(search, nullptr, 0, &needed) == CORVATH_BUFFER_TOO_SMALL && needed == count);
  // Lengths against the reference on the small grids most inputs make; the
  // rare large ones would make a run take seconds.
  if (m.walls.size() > kMaxReferenceCells) return;
  const double optimum = shortest_length(m, q.start_x, q.start_y, q.goal_x, q.goal_y, rule);
  FUZZ_CHECK_MSG(optimum >= 0, "the reference finds no path");
  FUZZ_CHECK_MSG(length >= optimum - 1e-9 * (1 + optimum), "path shorter than the shortest");
  double cost = -1, walked = 0;
  FUZZ_CHECK(corvath_path_cost(search, &cost) == CORVATH_OK);
  for (size_t i = 1; i < count; ++i) {
    const int32_t sx = (points[i].x > points[i - 1].x) - (points[i].x < points[i - 1].x);
    const int32_t sy = (points[i].y > points[i - 1].y) - (points[i].y < points[i - 1].y);
    for (int32_t x = points[i - 1].x, y = points[i - 1].y; x != points[i].x || y != points[i].y;
         x += sx, y += sy)
      walked += step_cost(m, x, y, sx, sy, q.cost_rule);
  }
  FUZZ_CHECK_MSG(std::fabs(walked - cost) <= 1e-9 * (1 + cost), "the path's cost is not its steps' sum");
  if (method != CORVATH_METHOD_SHORTEST) return;
  if (!m.has_costs()) {
    FUZZ_CHECK_MSG(length <= optimum + 1e-9 * (1 + optimum), "shortest path longer than the reference's");
    return;
  }
  const double least = shortest_length(m, q.start_x, q.start_y, q.goal_x, q.goal_y, rule, true, q.cost_rule);
  FUZZ_CHECK_MSG(std::fabs(cost - least) <= 1e-9 * (1 + least),
                 "the least cost differs from the reference's");
}

// Cost edits, hostile values among them: one cell, a rectangle, every cell
// from floats or bytes, or the layer dropped. A refused call changes
// nothing; an accepted one counts as an edit when a cost changed.
void do_costs(fuzzing::Input& in, Slot& g) {
  const uint8_t how = fuzzing::take_u8(in);
  const auto take_cost = [&]() -> float {
    switch (fuzzing::take_u8(in) % 8) {
      case 0: return NAN;
      case 1: return INFINITY;
      case 2: return 0.5f;
      case 3: return 1.0f;
      default: return 1.0f + static_cast<float>(fuzzing::take_u8(in)) / 8.0f;
    }
  };
  Model next = g.model;
  if (next.costs.empty()) next.costs.assign(next.walls.size(), 1.0f);
  corvath_status st = CORVATH_OK, want = CORVATH_OK;
  switch (how % 5) {
    case 0:
    case 1: {
      const int32_t x = take_coordinate(in, g.model.width), y = take_coordinate(in, g.model.height);
      const float c = take_cost();
      st = corvath_grid_set_cost(g.grid, x, y, c);
      if (!g.model.inside(x, y) || !(c >= 1.0f) || std::isinf(c))
        want = CORVATH_OUT_OF_RANGE;
      else
        next.costs[static_cast<size_t>(y) * next.width + x] = c;
      break;
    }
    case 2: {
      const int32_t x = take_coordinate(in, g.model.width), y = take_coordinate(in, g.model.height);
      const int32_t w = take_coordinate(in, g.model.width + 1), h = take_coordinate(in, g.model.height + 1);
      const float c = take_cost();
      st = corvath_grid_fill_cost_rect(g.grid, x, y, w, h, c);
      const bool fits = x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= g.model.width &&
                        int64_t{y} + h <= g.model.height;
      if (!fits || !(c >= 1.0f) || std::isinf(c)) {
        want = CORVATH_OUT_OF_RANGE;
      } else {
        for (int32_t j = y; j < y + h; ++j)
          for (int32_t i = x; i < x + w; ++i) next.costs[static_cast<size_t>(j) * next.width + i] = c;
      }
      break;
    }
    case 3: {
      const size_t stride = static_cast<size_t>(g.model.width) + fuzzing::take_u8(in) % 3;
      const bool bytes = how & 0x10;
      std::vector<float> floats(stride * g.model.height + 1, 2.0f);
      std::vector<uint8_t> small(stride * g.model.height + 1, 2);
      bool bad = false;
      for (int32_t y = 0; y < g.model.height; ++y)
        for (int32_t x = 0; x < g.model.width; ++x) {
          const size_t at = static_cast<size_t>(y) * stride + x;
          const uint8_t b = fuzzing::take_u8(in);
          small[at] = b % 9 == 8 ? 0 : static_cast<uint8_t>(1 + b % 9);
          floats[at] = b == 0xff ? NAN : 1.0f + static_cast<float>(b % 9) * 0.75f;
          const float c = bytes ? static_cast<float>(small[at]) : floats[at];
          bad = bad || !(c >= 1.0f);
          next.costs[static_cast<size_t>(y) * next.width + x] = c;
        }
      st = bytes ? corvath_grid_set_costs_u8(g.grid, small.data(), stride)
                 : corvath_grid_set_costs(g.grid, floats.data(), stride);
      if (bad) want = CORVATH_OUT_OF_RANGE;
      break;
    }
    default:
      st = corvath_grid_clear_costs(g.grid);
      next.costs.clear();
      break;
  }
  if (!g.grid) {
    FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
    return;
  }
  FUZZ_CHECK_MSG(st == want, "a cost edit answered an unexpected status");
  if (st != CORVATH_OK) {
    check_grid(g, false);
    return;
  }
  // Counted when some cell's cost changed, a dropped layer included.
  const std::vector<float> ones(next.walls.size(), 1.0f);
  const std::vector<float>& before = g.model.costs.empty() ? ones : g.model.costs;
  const std::vector<float>& after = next.costs.empty() ? ones : next.costs;
  const bool changed = before != after;
  g.model.costs = next.has_costs() ? next.costs : std::vector<float>{};
  check_grid(g, changed);
}

// A partial path: it must end at a cell the start reaches, no farther from
// the goal than any other such cell, and be a valid path to that cell.
void check_closest(corvath_search* search, const Model& m, const corvath_query& q, int32_t method,
                   int32_t rule, corvath_status status) {
  FUZZ_CHECK_MSG(status == CORVATH_PARTIAL_PATH, "an unreachable goal without a partial path");
  const corvath_point* points = nullptr;
  size_t count = 0;
  FUZZ_CHECK(corvath_path_points(search, &points, &count) == CORVATH_OK && count >= 1);
  const corvath_point end = points[count - 1];
  corvath_query to_end = q;
  to_end.goal_x = end.x;
  to_end.goal_y = end.y;
  check_path(search, m, to_end, method, rule, CORVATH_OK);
  if (m.walls.size() > kMaxReferenceCells) return;
  const std::vector<double> reach = field_reference(m, {{q.start_x, q.start_y}}, rule);
  const auto squared = [&](int32_t x, int32_t y) {
    return int64_t{x - q.goal_x} * (x - q.goal_x) + int64_t{y - q.goal_y} * (y - q.goal_y);
  };
  for (int32_t y = 0; y < m.height; ++y)
    for (int32_t x = 0; x < m.width; ++x)
      if (!std::isinf(reach[static_cast<size_t>(y) * m.width + x]))
        FUZZ_CHECK_MSG(squared(x, y) >= squared(end.x, end.y),
                       "a reachable cell nearer than the partial path's end");
}

// An any-angle answer: every segment legal under the rules, the length
// its segments' sum, and on small grids the reference's length.
void check_any_angle(corvath_search* search, const Model& m, const corvath_query& q, corvath_status status) {
  const bool centres = (q.flags & CORVATH_QUERY_CENTRES) != 0;
  anyref::Walls walls;
  walls.width = m.width;
  walls.height = m.height;
  walls.cells = m.walls;
  const int64_t o = centres ? 1 : 0;
  const anyref::Point a{2 * q.start_x + o, 2 * q.start_y + o}, b{2 * q.goal_x + o, 2 * q.goal_y + o};
  const corvath_real_point* points = nullptr;
  size_t count = 0;
  FUZZ_CHECK(corvath_path_real_points(search, &points, &count) == CORVATH_OK);
  if (m.wall(q.start_x, q.start_y) || m.wall(q.goal_x, q.goal_y)) {
    FUZZ_CHECK(status == CORVATH_NO_PATH && count == 0);
    return;
  }
  const bool small = m.walls.size() <= 16 * 16;
  const double optimum = small ? anyref::shortest(walls, a, b) : 0;
  if (status == CORVATH_NO_PATH) {
    FUZZ_CHECK_MSG(!small || optimum < 0, "any-angle: no path where the reference finds one");
    FUZZ_CHECK(count == 0);
    return;
  }
  FUZZ_CHECK(status == CORVATH_OK && count >= 1);
  double length = 0, sum = 0;
  FUZZ_CHECK(corvath_path_length(search, &length) == CORVATH_OK);
  const auto doubled = [](corvath_real_point p) {
    return anyref::Point{static_cast<int64_t>(std::llround(p.x * 2)),
                         static_cast<int64_t>(std::llround(p.y * 2))};
  };
  FUZZ_CHECK(doubled(points[0]) == a && doubled(points[count - 1]) == b);
  for (size_t i = 1; i < count; ++i) {
    FUZZ_CHECK_MSG(anyref::legal(walls, doubled(points[i - 1]), doubled(points[i])),
                   "any-angle: an illegal segment");
    sum += anyref::distance(doubled(points[i - 1]), doubled(points[i]));
  }
  FUZZ_CHECK(std::fabs(sum - length) <= 1e-9 * (1 + length));
  if (small) FUZZ_CHECK_MSG(std::fabs(length - optimum) <= 1e-9 * (1 + optimum), "any-angle: not shortest");
}

void do_query(fuzzing::Input& in, Session& s) {
  Slot& g = s.grids[fuzzing::take_u8(in) % kGrids];
  corvath_search* search = s.searches[fuzzing::take_u8(in) % kSearches];
  corvath_query q = corvath_query_init();
  const uint8_t how = fuzzing::take_u8(in);
  // Method and rule as a C caller may store them: any int. Bits 2-3 at 10
  // ask for the shortest-path search, bit 0 then for no corner cutting.
  int32_t method = (how & 1) ? CORVATH_METHOD_ASTAR : CORVATH_METHOD_JUMP_POINT;
  int32_t rule = CORVATH_RULE_PASS_CORNER;
  if ((how & 0xc) == 0x8) {
    method = CORVATH_METHOD_SHORTEST;
    rule = (how & 1) ? CORVATH_RULE_NO_CORNER_CUT : CORVATH_RULE_PASS_CORNER;
  }
  // Bits 0 and 2 at 1 (and 3 at 0) ask for the any-angle search, bit 1
  // then for the centre convention.
  const bool any_angle = (how & 0xd) == 0x5;
  if (any_angle) method = CORVATH_METHOD_ANY_ANGLE;
  if ((how & 0xf0) == 0xf0) method = fuzzing::take_any_i32(in);
  if ((how & 0xe) == 0xe) rule = fuzzing::take_range(in, -1, 4);
  c_caller_set_options(&q, method, rule);
  q.flags = ((how & 2) ? (any_angle ? CORVATH_QUERY_CENTRES : CORVATH_QUERY_CELLS) : 0) |
            ((how & 0x30) == 0x20 && !any_angle ? CORVATH_QUERY_CLOSEST : 0);
  if ((how & 0x70) == 0x70) q.flags = fuzzing::take_u32(in);
  if ((how & 0xc0) == 0x80) q.struct_size = fuzzing::take_range(in, 0, sizeof q + 8);
  // Mostly the two cost rules; now and then a value no rule has.
  // Stored as a C caller may (an enum field holds any int), read back as an int.
  const uint8_t cost_draw = fuzzing::take_u8(in) % 9;
  const int32_t cost_rule = cost_draw < 8 ? cost_draw % 2 : 2;
  std::memcpy(&q.cost_rule, &cost_rule, sizeof cost_rule);
  q.start_x = take_coordinate(in, g.model.width);
  q.start_y = take_coordinate(in, g.model.height);
  q.goal_x = take_coordinate(in, g.model.width);
  q.goal_y = take_coordinate(in, g.model.height);
  // The shortest-path search's node store takes 16 bytes a cell: 4 GB for
  // a 16384 x 16384 grid, past the fuzzer's memory limit. Such grids get no
  // such query; long narrow ones do.
  if ((method == CORVATH_METHOD_SHORTEST || method == CORVATH_METHOD_ANY_ANGLE) &&
      int64_t{g.model.width} * g.model.height > kMaxShortestCells)
    return;
  const corvath_status status = corvath_find_path(search, g.grid, &q);
  if (!search || !g.grid || q.struct_size < sizeof q) {
    FUZZ_CHECK(status == CORVATH_BAD_ARGUMENT);
    return;
  }
  if (method == CORVATH_METHOD_ANY_ANGLE) {
    // Passing corners only, no cells; any other flag it takes.
    const bool takes =
        rule == CORVATH_RULE_PASS_CORNER && cost_rule <= CORVATH_COST_ENTER &&
        (q.flags & ~(CORVATH_QUERY_TRACE | CORVATH_QUERY_CLOSEST | CORVATH_QUERY_CENTRES)) == 0;
    if (!takes) {
      FUZZ_CHECK(status == CORVATH_BAD_ARGUMENT);
    } else if (!g.model.inside(q.start_x, q.start_y) || !g.model.inside(q.goal_x, q.goal_y)) {
      FUZZ_CHECK(status == CORVATH_OUT_OF_RANGE);
    } else if ((q.flags & CORVATH_QUERY_CLOSEST) == 0) {
      check_any_angle(search, g.model, q, status);
    }
    return;
  }
  const bool known_method = method == CORVATH_METHOD_JUMP_POINT || method == CORVATH_METHOD_ASTAR ||
                            method == CORVATH_METHOD_SHORTEST;
  // Every rule but passing corners is the shortest-path search's alone.
  const bool known_rule = rule == CORVATH_RULE_PASS_CORNER ||
                          (rule >= CORVATH_RULE_NO_CORNER_CUT && rule <= CORVATH_RULE_FREE_DIAGONAL &&
                           method == CORVATH_METHOD_SHORTEST);
  const bool known = known_method && known_rule && cost_rule <= CORVATH_COST_ENTER &&
                     (q.flags & ~(CORVATH_QUERY_CELLS | CORVATH_QUERY_TRACE | CORVATH_QUERY_CLOSEST)) == 0;
  if (!known) {
    FUZZ_CHECK(status == CORVATH_BAD_ARGUMENT);
    const corvath_point* points = nullptr;
    size_t count = 1;
    FUZZ_CHECK(corvath_path_points(search, &points, &count) == CORVATH_OK && count == 0);
    return;
  }
  if (!g.model.inside(q.start_x, q.start_y) || !g.model.inside(q.goal_x, q.goal_y)) {
    FUZZ_CHECK(status == CORVATH_OUT_OF_RANGE);
    return;
  }
  if ((q.flags & CORVATH_QUERY_CLOSEST) && !g.model.wall(q.start_x, q.start_y) &&
      !reachable(g.model, q.start_x, q.start_y, q.goal_x, q.goal_y, rule)) {
    check_closest(search, g.model, q, method, rule, status);
    return;
  }
  check_path(search, g.model, q, method, rule, status);
}

// A distance field from a few sources (hostile ones mixed in) under any
// rule and budget: every cell against the reference, and the flow walked
// from one cell back to a source at the field's cost.
void do_fields(fuzzing::Input& in, Session& s) {
  Slot& g = s.grids[fuzzing::take_u8(in) % kGrids];
  corvath_search* search = s.searches[fuzzing::take_u8(in) % kSearches];
  std::vector<corvath_point> sources(fuzzing::take_range(in, 0, 3));
  for (corvath_point& p : sources)
    p = {take_coordinate(in, g.model.width), take_coordinate(in, g.model.height)};
  corvath_field_query q = corvath_field_query_init();
  q.sources = sources.empty() ? nullptr : sources.data();
  q.source_count = sources.size();
  const uint8_t how = fuzzing::take_u8(in);
  int32_t rule = how & 3;
  if ((how & 0x1c) == 0x1c) rule = fuzzing::take_range(in, -1, 5);
  c_caller_set_rule(&q.rule, rule);
  q.budget = (how & 0x20) ? fuzzing::take_range(in, -2, 60) * 0.5 : INFINITY;
  if ((how & 0xc0) == 0xc0) q.budget = NAN;
  const corvath_status st = corvath_distance_field(search, g.grid, &q, nullptr, 0);
  double cost = 0;
  if (!search || !g.grid || sources.empty() || rule < 0 || rule > 3 || !(q.budget >= 0)) {
    FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
    FUZZ_CHECK(search == nullptr || corvath_field_cost(search, 0, 0, &cost) == CORVATH_BAD_ARGUMENT);
    return;
  }
  for (const corvath_point p : sources)
    if (!g.model.inside(p.x, p.y)) {
      FUZZ_CHECK(st == CORVATH_OUT_OF_RANGE);
      return;
    }
  FUZZ_CHECK(st == CORVATH_OK);
  if (g.model.walls.size() > kMaxReferenceCells) return;
  const std::vector<double> want = field_reference(g.model, sources, rule);
  for (int32_t y = 0; y < g.model.height; ++y)
    for (int32_t x = 0; x < g.model.width; ++x) {
      const double w = want[static_cast<size_t>(y) * g.model.width + x];
      FUZZ_CHECK(corvath_field_cost(search, x, y, &cost) == CORVATH_OK);
      if (std::isinf(w) || w > q.budget) {
        FUZZ_CHECK_MSG(std::isinf(cost), "a cell beyond the budget or out of reach has a cost");
      } else {
        FUZZ_CHECK_MSG(std::fabs(cost - w) <= 1e-9 * (1 + w), "a field cost differs from the reference");
      }
    }
  const corvath_point from{take_coordinate(in, g.model.width), take_coordinate(in, g.model.height)};
  const corvath_status walked = corvath_flow_path(search, from.x, from.y, CORVATH_QUERY_CELLS);
  if (!g.model.inside(from.x, from.y)) {
    FUZZ_CHECK(walked == CORVATH_OUT_OF_RANGE);
    return;
  }
  const double w = want[static_cast<size_t>(from.y) * g.model.width + from.x];
  FUZZ_CHECK(walked == (!std::isinf(w) && w <= q.budget ? CORVATH_OK : CORVATH_NO_PATH));
  if (walked != CORVATH_OK) return;
  const corvath_point* cells = nullptr;
  size_t count = 0;
  FUZZ_CHECK(corvath_path_cells(search, &cells, &count) == CORVATH_OK && count >= 1);
  double sum = 0;
  for (size_t i = 1; i < count; ++i) {
    const int32_t dx = cells[i].x - cells[i - 1].x, dy = cells[i].y - cells[i - 1].y;
    FUZZ_CHECK_MSG(step_allowed(g.model, cells[i - 1].x, cells[i - 1].y, dx, dy, rule),
                   "an illegal flow step");
    sum += step_cost(g.model, cells[i - 1].x, cells[i - 1].y, dx, dy, CORVATH_COST_MEAN);
  }
  FUZZ_CHECK_MSG(want[static_cast<size_t>(cells[count - 1].y) * g.model.width + cells[count - 1].x] == 0,
                 "the flow ends off a source");
  FUZZ_CHECK_MSG(std::fabs(sum - w) <= 1e-9 * (1 + w), "the flow walks a path dearer than the field");
}

// The nearest of a few goals from a few starts, against the reference.
void do_nearest(fuzzing::Input& in, Session& s) {
  Slot& g = s.grids[fuzzing::take_u8(in) % kGrids];
  corvath_search* search = s.searches[fuzzing::take_u8(in) % kSearches];
  std::vector<corvath_point> starts(fuzzing::take_range(in, 1, 2)), goals(fuzzing::take_range(in, 0, 5));
  for (corvath_point& p : starts)
    p = {take_coordinate(in, g.model.width), take_coordinate(in, g.model.height)};
  for (corvath_point& p : goals)
    p = {take_coordinate(in, g.model.width), take_coordinate(in, g.model.height)};
  corvath_nearest_query q = corvath_nearest_query_init();
  q.starts = starts.data();
  q.start_count = starts.size();
  q.goals = goals.empty() ? nullptr : goals.data();
  q.goal_count = goals.size();
  const int32_t rule = fuzzing::take_u8(in) & 3;
  c_caller_set_rule(&q.rule, rule);
  size_t goal = 99;
  const corvath_status st = corvath_find_nearest(search, g.grid, &q, &goal, nullptr);
  if (!search || !g.grid || goals.empty()) {
    FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
    return;
  }
  for (const auto* list : {&starts, &goals})
    for (const corvath_point p : *list)
      if (!g.model.inside(p.x, p.y)) {
        FUZZ_CHECK(st == CORVATH_OUT_OF_RANGE);
        return;
      }
  if (g.model.walls.size() > kMaxReferenceCells) return;
  const std::vector<double> from = field_reference(g.model, starts, rule);
  double want = INFINITY;
  for (const corvath_point p : goals)
    want = std::min(want, from[static_cast<size_t>(p.y) * g.model.width + p.x]);
  if (std::isinf(want)) {
    FUZZ_CHECK_MSG(st == CORVATH_NO_PATH, "a nearest goal where none is reachable");
    return;
  }
  FUZZ_CHECK_MSG(st == CORVATH_OK, "no nearest goal where one is reachable");
  double cost = 0;
  FUZZ_CHECK(corvath_path_cost(search, &cost) == CORVATH_OK);
  FUZZ_CHECK_MSG(std::fabs(cost - want) <= 1e-9 * (1 + want),
                 "the nearest goal's cost differs from the reference");
  FUZZ_CHECK(goal < goals.size());
  FUZZ_CHECK(std::fabs(from[static_cast<size_t>(goals[goal].y) * g.model.width + goals[goal].x] - want) <=
             1e-9 * (1 + want));
}

void do_regions(fuzzing::Input& in, Session& s) {
  Slot& g = s.grids[fuzzing::take_u8(in) % kGrids];
  const int32_t ax = take_coordinate(in, g.model.width), ay = take_coordinate(in, g.model.height);
  const int32_t bx = take_coordinate(in, g.model.width), by = take_coordinate(in, g.model.height);
  int32_t same = -1;
  const corvath_status st = corvath_same_region(g.grid, ax, ay, bx, by, &same);
  if (!g.grid) {
    FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
  } else if (!g.model.inside(ax, ay) || !g.model.inside(bx, by)) {
    FUZZ_CHECK(st == CORVATH_OUT_OF_RANGE && same == 0);
  } else {
    FUZZ_CHECK(st == CORVATH_OK);
    // A region is what either move rule reaches: no diagonal step joins two.
    const bool joined = reachable(g.model, ax, ay, bx, by, CORVATH_RULE_PASS_CORNER);
    FUZZ_CHECK(joined == reachable(g.model, ax, ay, bx, by, CORVATH_RULE_NO_CORNER_CUT));
    FUZZ_CHECK(same == (joined ? 1 : 0));
  }
  corvath_search* search = s.searches[fuzzing::take_u8(in) % kSearches];
  const bool with_mask = fuzzing::take_u8(in) & 1;
  std::vector<uint8_t> mask(g.model.walls.size() + 1, 0xee);
  uint64_t cells = 99;
  const corvath_status fill = corvath_region_fill(search, g.grid, ax, ay, with_mask ? mask.data() : nullptr,
                                                  static_cast<size_t>(g.model.width), &cells);
  if (!search || !g.grid) {
    FUZZ_CHECK(fill == CORVATH_BAD_ARGUMENT);
  } else if (!g.model.inside(ax, ay)) {
    FUZZ_CHECK(fill == CORVATH_OUT_OF_RANGE && cells == 0);
  } else {
    FUZZ_CHECK(fill == CORVATH_OK);
    std::vector<uint8_t> inside;
    FUZZ_CHECK(cells == region_size(g.model, ax, ay, &inside));
    if (with_mask) {
      FUZZ_CHECK(std::memcmp(mask.data(), inside.data(), inside.size()) == 0);
      FUZZ_CHECK(mask.back() == 0xee);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input in{data, size};
  Session s;
  for (corvath_search*& search : s.searches) FUZZ_CHECK(corvath_search_create(&search) == CORVATH_OK);
  for (int step = 0; step < 64 && !fuzzing::exhausted(in); ++step) {
    const uint8_t op = fuzzing::take_u8(in) % 15;
    Slot& g = s.grids[fuzzing::take_u8(in) % kGrids];
    switch (op) {
      case 0: {  // create, any size
        const int32_t w = take_side(in), h = take_side(in);
        corvath_grid* made = reinterpret_cast<corvath_grid*>(uintptr_t{1});
        const corvath_status st = corvath_grid_create(w, h, &made);
        const bool fits = w >= 1 && h >= 1 && w <= CORVATH_GRID_MAX_SIDE && h <= CORVATH_GRID_MAX_SIDE;
        FUZZ_CHECK(st == (fits ? CORVATH_OK : CORVATH_OUT_OF_RANGE));
        FUZZ_CHECK((made != nullptr) == fits);
        // Grids too large to model cheaply are made and freed at once.
        if (fits && int64_t{w} * h > (int64_t{1} << 20)) {
          int32_t wall = -1;
          FUZZ_CHECK(corvath_grid_is_wall(made, w - 1, h - 1, &wall) == CORVATH_OK && wall == 0);
          corvath_grid_free(made);
          break;
        }
        if (fits) adopt(g, made, w, h);
        check_grid(g, false);
        break;
      }
      case 1:  // free
        adopt(g, nullptr, 0, 0);
        break;
      case 2: {  // copy into another slot
        Slot& to = s.grids[fuzzing::take_u8(in) % kGrids];
        if (&to == &g) break;
        corvath_grid* made = nullptr;
        const corvath_status st = corvath_grid_copy(g.grid, &made);
        FUZZ_CHECK(st == (g.grid ? CORVATH_OK : CORVATH_BAD_ARGUMENT));
        if (!made) break;
        const Model m = g.model;
        adopt(to, made, m.width, m.height);
        to.model = m;
        check_grid(to, false);
        break;
      }
      case 3:
      case 4: {  // one cell
        const int32_t x = take_coordinate(in, g.model.width), y = take_coordinate(in, g.model.height);
        const int32_t wall = fuzzing::take_u8(in) % 3;  // 2 is a wall too
        const corvath_status st = corvath_grid_set_wall(g.grid, x, y, wall);
        if (!g.grid) {
          FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
          break;
        }
        const bool inside = g.model.inside(x, y);
        FUZZ_CHECK(st == (inside ? CORVATH_OK : CORVATH_OUT_OF_RANGE));
        const bool changed = inside && g.model.wall(x, y) != (wall != 0);
        if (inside) g.model.set(x, y, wall != 0);
        check_grid(g, changed);
        break;
      }
      case 5: {  // a rectangle
        const int32_t x = take_coordinate(in, g.model.width), y = take_coordinate(in, g.model.height);
        const int32_t w = take_coordinate(in, g.model.width + 1), h = take_coordinate(in, g.model.height + 1);
        const bool wall = fuzzing::take_u8(in) & 1;
        const corvath_status st = corvath_grid_fill_rect(g.grid, x, y, w, h, wall);
        if (!g.grid) {
          FUZZ_CHECK(st == CORVATH_BAD_ARGUMENT);
          break;
        }
        const bool fits = x >= 0 && y >= 0 && w >= 0 && h >= 0 && int64_t{x} + w <= g.model.width &&
                          int64_t{y} + h <= g.model.height;
        FUZZ_CHECK(st == (fits ? CORVATH_OK : CORVATH_OUT_OF_RANGE));
        bool changed = false;
        if (fits)
          for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) {
              changed |= g.model.wall(i, j) != wall;
              g.model.set(i, j, wall);
            }
        check_grid(g, changed);
        break;
      }
      case 6: {  // a whole buffer with a stride
        if (!g.grid) break;
        const size_t stride = static_cast<size_t>(g.model.width) + fuzzing::take_u8(in) % 4;
        std::vector<uint8_t> buffer(stride * g.model.height, 0xff);
        const uint8_t density = fuzzing::take_u8(in);
        Model next = g.model;
        for (int32_t y = 0; y < g.model.height; ++y)
          for (int32_t x = 0; x < g.model.width; ++x) {
            const bool wall = fuzzing::take_u8(in) < density;
            buffer[y * stride + x] = wall ? 0x80 : 0;
            next.set(x, y, wall);
          }
        FUZZ_CHECK(corvath_grid_set_cells(g.grid, buffer.data(), stride) == CORVATH_OK);
        const bool changed = next.walls != g.model.walls;
        g.model = next;
        check_grid(g, changed);
        break;
      }
      case 7: {  // .map text: a new grid, or over this one
        const bool over = fuzzing::take_u8(in) & 1;
        const int32_t w = over && g.grid ? g.model.width : 1 + fuzzing::take_u8(in) % 40;
        const int32_t h = over && g.grid ? g.model.height : 1 + fuzzing::take_u8(in) % 40;
        Model cells;
        bool damaged = false;
        const std::string text = take_map_text(in, w, h, &cells, &damaged);
        char error[64];
        if (over && g.grid) {
          const corvath_status st =
              corvath_grid_set_map_text(g.grid, text.data(), text.size(), error, sizeof error);
          FUZZ_CHECK(st == CORVATH_OK || (damaged && (st == CORVATH_BAD_MAP || st == CORVATH_OUT_OF_RANGE)));
          if (st == CORVATH_BAD_MAP) FUZZ_CHECK(std::strncmp(error, "line ", 5) == 0);
          // A damaged byte may still leave a good map of other cells: read them back.
          if (st == CORVATH_OK && damaged) {
            FUZZ_CHECK(corvath_grid_get_cells(g.grid, cells.walls.data(), static_cast<size_t>(w)) ==
                       CORVATH_OK);
          }
          const bool changed = st == CORVATH_OK && cells.walls != g.model.walls;
          if (st == CORVATH_OK) {
            cells.costs = g.model.costs;  // map text sets walls only
            g.model = cells;
          }
          check_grid(g, changed);
        } else {
          corvath_grid* made = nullptr;
          const corvath_status st =
              corvath_grid_load_map_text(text.data(), text.size(), &made, error, sizeof error);
          FUZZ_CHECK(st == CORVATH_OK || (damaged && st == CORVATH_BAD_MAP));
          FUZZ_CHECK((made != nullptr) == (st == CORVATH_OK));
          if (st == CORVATH_BAD_MAP) FUZZ_CHECK(std::strncmp(error, "line ", 5) == 0);
          if (!made) break;
          int32_t mw = 0, mh = 0;
          FUZZ_CHECK(corvath_grid_size(made, &mw, &mh) == CORVATH_OK);
          if (damaged) {
            // A damaged size line may have loaded another size.
            cells.width = mw;
            cells.height = mh;
            cells.walls.assign(static_cast<size_t>(mw) * mh, 0);
            FUZZ_CHECK(corvath_grid_get_cells(made, cells.walls.data(), static_cast<size_t>(mw)) ==
                       CORVATH_OK);
          }
          adopt(g, made, mw, mh);
          g.model = cells;
          check_grid(g, false);
        }
        break;
      }
      case 8:
      case 9:
      case 10: do_query(in, s); break;
      case 12: {  // derived maps built ahead of the queries, any method and rule
        // A whole build floods the grid once per landmark (up to 64 per cost
        // rule): one on 65536 cells took 5-12 s under the fuzzer's
        // instrumentation, near its hang limit, so an input's builds share a
        // budget of cells; queries still build the rest in steps.
        int64_t cells = 0;
        if (g.grid) cells = int64_t{g.model.width} * g.model.height;
        if (s.prepared_cells + cells > kMostPreparedCells) break;
        s.prepared_cells += cells;
        const int32_t method = static_cast<int32_t>(fuzzing::take_u8(in) % 5);
        const int32_t rule = static_cast<int32_t>(fuzzing::take_u8(in) % 3);
        const corvath_status status = corvath_grid_prepare(g.grid, static_cast<corvath_method>(method),
                                                           static_cast<corvath_move_rule>(rule));
        const bool takes = method <= CORVATH_METHOD_ANY_ANGLE &&
                           (rule == CORVATH_RULE_PASS_CORNER || method == CORVATH_METHOD_SHORTEST);
        FUZZ_CHECK(status == (g.grid && takes ? CORVATH_OK : CORVATH_BAD_ARGUMENT));
        check_grid(g, false);
        break;
      }
      case 11: do_costs(in, g); break;
      case 13: do_fields(in, s); break;
      case 14: do_nearest(in, s); break;
      default: do_regions(in, s); break;
    }
  }
  for (Slot& g : s.grids) {
    check_grid(g, false);
    corvath_grid_free(g.grid);
  }
  for (corvath_search* search : s.searches) corvath_search_free(search);
  return 0;
}
