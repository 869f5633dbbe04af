/* corvath grid API for C++20: the C API of corvath_grid.h with owning
 * handles, spans and vectors, and codes as an enum class.
 *
 * Header-only: every function here is inline over the C calls, so that it
 * adds no symbol to the library and links against libcorvath_grid alone.
 *
 * corvath::Grid and corvath::Search own one C handle each and free it when
 * they go; they move and never copy (Grid::copy() makes a second grid).
 * A moved-from or failed handle is empty: every call on it answers
 * Status::bad_argument (or an empty span, a zero) and touches nothing.
 *
 * Errors come back as a Status, or as a Result<T> that holds either a
 * value or the Status that stopped it. Nothing here throws, except
 * value_or_throw(), which says so in its name.
 *
 * Paths: Search::points(), cells() and trace() are views into the search
 * memory, valid until its next query or its end; path() copies the points
 * into a vector of the caller's.
 *
 * Threads: as for the C API (see corvath_grid.h): many Searches may query
 * one Grid at once from many threads while no edit runs on it; one Search
 * serves one thread at a time. */
#ifndef CORVATH_GRID_HPP
#define CORVATH_GRID_HPP

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/corvath_grid.h"

namespace corvath {

enum class Status : int32_t {
  ok = CORVATH_OK,
  no_path = CORVATH_NO_PATH,
  partial_path = CORVATH_PARTIAL_PATH,
  bad_argument = CORVATH_BAD_ARGUMENT,
  out_of_range = CORVATH_OUT_OF_RANGE,
  no_memory = CORVATH_NO_MEMORY,
  buffer_too_small = CORVATH_BUFFER_TOO_SMALL,
  bad_map = CORVATH_BAD_MAP,
};

/* The library's name of a code: "ok", "no path", ...; never null. */
inline const char* status_name(Status status) noexcept {
  return corvath_status_name(static_cast<corvath_status>(status));
}

using Point = corvath_point;
using TraceEvent = corvath_trace_event;
using RealPoint = corvath_real_point;

/* The version this header was built with, and the one of the library
 * loaded; a program may refuse to run when their majors differ. */
inline constexpr int32_t header_version = CORVATH_GRID_VERSION_NUMBER;
inline int32_t library_version() noexcept { return corvath_version_number(); }
inline bool library_matches_header() noexcept { return library_version() / 10000 == header_version / 10000; }

/* A value, or the Status that kept it from being made. */
template <class T>
class Result {
 public:
  Result(T value) : status_(Status::ok), value_(std::move(value)) {}
  Result(Status failure) : status_(failure) { assert(failure != Status::ok); }

  Status status() const noexcept { return status_; }
  bool ok() const noexcept { return value_.has_value(); }
  explicit operator bool() const noexcept { return ok(); }

  /* The value; only when ok(). */
  T& value() & noexcept { return checked(*this); }
  const T& value() const& noexcept { return checked(*this); }
  T&& value() && noexcept { return std::move(checked(*this)); }
  T& operator*() & noexcept { return checked(*this); }
  const T& operator*() const& noexcept { return checked(*this); }
  T* operator->() noexcept { return &checked(*this); }
  const T* operator->() const noexcept { return &checked(*this); }

  T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }

 private:
  template <class Self>
  static auto& checked(Self& self) noexcept {
    assert(self.value_.has_value() && "Result::value() of a failed result");
    return *self.value_;
  }
  Status status_;
  std::optional<T> value_;
};

/* The value of `result`, or a std::runtime_error naming its code, for
 * callers that prefer exceptions. */
template <class T>
T value_or_throw(Result<T> result) {
  if (!result) throw std::runtime_error(std::string("corvath: ") + status_name(result.status()));
  return std::move(result).value();
}

namespace detail {
inline Status status_of(corvath_status status) noexcept { return static_cast<Status>(status); }
struct GridFree {
  void operator()(corvath_grid* grid) const noexcept { corvath_grid_free(grid); }
};
struct SearchFree {
  void operator()(corvath_search* search) const noexcept { corvath_search_free(search); }
};
// Room a byte-per-cell buffer needs: `height` rows of `stride` bytes, the
// last of them only `width` long.
inline bool buffer_holds(size_t size, int32_t width, int32_t height, size_t stride) noexcept {
  if (width <= 0 || height <= 0) return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (stride < w) return false;
  return size >= w && (size - w) / stride >= h - 1;
}
// A span over what a C getter hands out; empty when it answers a code.
template <class T, class Handle>
std::span<const T> view(corvath_status (*getter)(Handle, const T**, size_t*), Handle handle) noexcept {
  const T* items = nullptr;
  size_t count = 0;
  if (getter(handle, &items, &count) != CORVATH_OK || items == nullptr) return {};
  return {items, count};
}
}  // namespace detail

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

/* A grid of free and wall cells; see corvath_grid.h for what each call does. */
class Grid {
 public:
  Grid() = default;
  explicit Grid(corvath_grid* owned) noexcept : handle_(owned) {}

  /* width x height free cells, 1 to CORVATH_GRID_MAX_SIDE on each axis. */
  static Result<Grid> create(int32_t width, int32_t height) {
    corvath_grid* made = nullptr;
    const corvath_status status = corvath_grid_create(width, height, &made);
    if (status != CORVATH_OK) return detail::status_of(status);
    return Grid(made);
  }

  /* A grid from .map text. On Status::bad_map, *error (when given) gets
   * "line N: what is wrong". */
  static Result<Grid> load_map_text(std::string_view text, std::string* error = nullptr) {
    char message[256] = "";
    corvath_grid* made = nullptr;
    const corvath_status status =
        corvath_grid_load_map_text(text.data(), text.size(), &made, message, sizeof message);
    if (error) *error = message;
    if (status != CORVATH_OK) return detail::status_of(status);
    return Grid(made);
  }

  /* A second grid with the same size and walls. */
  Result<Grid> copy() const {
    corvath_grid* made = nullptr;
    const corvath_status status = corvath_grid_copy(get(), &made);
    if (status != CORVATH_OK) return detail::status_of(status);
    return Grid(made);
  }

  corvath_grid* get() noexcept { return handle_.get(); }
  const corvath_grid* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  /* Hands the C handle over; the caller frees it with corvath_grid_free. */
  corvath_grid* release() noexcept { return handle_.release(); }

  /* {0, 0} for an empty handle. */
  Size size() const noexcept {
    Size s;
    if (corvath_grid_size(get(), &s.width, &s.height) != CORVATH_OK) return {};
    return s;
  }

  /* Grows with every call that changes a cell; 0 for an empty handle. */
  uint64_t edit_count() const noexcept {
    uint64_t count = 0;
    return corvath_grid_edit_count(get(), &count) == CORVATH_OK ? count : 0;
  }

  Status set_wall(int32_t x, int32_t y, bool wall = true) noexcept {
    return detail::status_of(corvath_grid_set_wall(get(), x, y, wall ? 1 : 0));
  }

  Status fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, bool wall = true) noexcept {
    return detail::status_of(corvath_grid_fill_rect(get(), x, y, w, h, wall ? 1 : 0));
  }

  /* Every cell from a byte per cell (nonzero: wall), row y at
   * cells[y * stride]; stride 0 means the grid's width. Status::out_of_range
   * when `cells` is too short for the grid. */
  Status set_cells(std::span<const uint8_t> cells, size_t stride = 0) noexcept {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(cells.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_grid_set_cells(get(), cells.data(), stride));
  }

  /* Every cell from .map text of this grid's size. */
  Status set_map_text(std::string_view text, std::string* error = nullptr) {
    char message[256] = "";
    const corvath_status status =
        corvath_grid_set_map_text(get(), text.data(), text.size(), message, sizeof message);
    if (error) *error = message;
    return detail::status_of(status);
  }

  Result<bool> is_wall(int32_t x, int32_t y) const noexcept {
    int32_t wall = 0;
    const corvath_status status = corvath_grid_is_wall(get(), x, y, &wall);
    if (status != CORVATH_OK) return detail::status_of(status);
    return wall != 0;
  }

  /* Writes every cell as a byte (1 wall, 0 free), row y at cells[y * stride];
   * stride 0 means the grid's width. */
  Status get_cells(std::span<uint8_t> cells, size_t stride = 0) const noexcept {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(cells.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_grid_get_cells(get(), cells.data(), stride));
  }

  /* Every cell, row by row, width bytes a row. */
  Result<std::vector<uint8_t>> cells() const {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    std::vector<uint8_t> out(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    const Status status = get_cells(out);
    if (status != Status::ok) return status;
    return out;
  }

  /* --- terrain costs: finite, at least 1 (see corvath_grid.h) --- */

  Status set_cost(int32_t x, int32_t y, float cost) noexcept {
    return detail::status_of(corvath_grid_set_cost(get(), x, y, cost));
  }

  Status fill_cost_rect(int32_t x, int32_t y, int32_t w, int32_t h, float cost) noexcept {
    return detail::status_of(corvath_grid_fill_cost_rect(get(), x, y, w, h, cost));
  }

  /* Every cell's cost, row y at costs[y * stride] (stride 0: the width);
   * Status::out_of_range when `costs` is too short or holds a bad cost. */
  Status set_costs(std::span<const float> costs, size_t stride = 0) noexcept {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(costs.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_grid_set_costs(get(), costs.data(), stride));
  }

  /* As above from a byte per cell, 1 to 255. */
  Status set_costs(std::span<const uint8_t> costs, size_t stride = 0) noexcept {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(costs.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_grid_set_costs_u8(get(), costs.data(), stride));
  }

  Result<float> cost(int32_t x, int32_t y) const noexcept {
    float cost = 0;
    const corvath_status status = corvath_grid_get_cost(get(), x, y, &cost);
    if (status != CORVATH_OK) return detail::status_of(status);
    return cost;
  }

  /* Writes every cell's cost, row y at costs[y * stride] (stride 0: the width). */
  Status get_costs(std::span<float> costs, size_t stride = 0) const noexcept {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(costs.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_grid_get_costs(get(), costs.data(), stride));
  }

  /* Every cell's cost, row by row, width floats a row. */
  Result<std::vector<float>> costs() const {
    if (!*this) return Status::bad_argument;
    const Size s = size();
    std::vector<float> out(static_cast<size_t>(s.width) * static_cast<size_t>(s.height));
    const Status status = get_costs(out);
    if (status != Status::ok) return status;
    return out;
  }

  /* Drops the cost layer: every cell costs 1. */
  Status clear_costs() noexcept { return detail::status_of(corvath_grid_clear_costs(get())); }

  /* True when some cell costs more than 1; false for an empty handle. */
  bool has_costs() const noexcept {
    int32_t has = 0;
    return corvath_grid_has_costs(get(), &has) == CORVATH_OK && has != 0;
  }

  /* True when both cells are free and a path joins them. */
  Result<bool> same_region(Point a, Point b) const noexcept {
    int32_t same = 0;
    const corvath_status status = corvath_same_region(get(), a.x, a.y, b.x, b.y, &same);
    if (status != CORVATH_OK) return detail::status_of(status);
    return same != 0;
  }

 private:
  std::unique_ptr<corvath_grid, detail::GridFree> handle_;
};

enum class Method : int32_t {
  jump_point = CORVATH_METHOD_JUMP_POINT,
  astar = CORVATH_METHOD_ASTAR,
  shortest = CORVATH_METHOD_SHORTEST,
  any_angle = CORVATH_METHOD_ANY_ANGLE,
};

enum class MoveRule : int32_t {
  pass_corner = CORVATH_RULE_PASS_CORNER,
  no_corner_cut = CORVATH_RULE_NO_CORNER_CUT,
  four_way = CORVATH_RULE_FOUR_WAY,
  free_diagonal = CORVATH_RULE_FREE_DIAGONAL,
};

enum class CostRule : int32_t {
  mean = CORVATH_COST_MEAN,
  enter = CORVATH_COST_ENTER,
};

/* Builds the grid's derived maps for queries of this method and rule now
 * (corvath_grid_prepare), rather than over the queries that follow. */
inline Status prepare(const Grid& grid, Method method, MoveRule rule = MoveRule::pass_corner) noexcept {
  return detail::status_of(corvath_grid_prepare(grid.get(), static_cast<corvath_method>(method),
                                                static_cast<corvath_move_rule>(rule)));
}

/* One query: start, goal, method, move rule, and what to record beside
 * the points. */
struct Query {
  Point start{0, 0};
  Point goal{0, 0};
  Method method = Method::jump_point;
  MoveRule rule = MoveRule::pass_corner;
  CostRule cost_rule = CostRule::mean; /* on a grid with costs, for Method::shortest */
  bool with_cells = false;             /* every cell of the path, in Search::cells() */
  bool with_trace = false;             /* what the search looked at, in Search::trace() */
  bool closest = false;                /* an unreachable goal: go to the closest reachable cell */
  bool centres = false;                /* Method::any_angle: start and goal at their cells' centres */

  corvath_query to_c() const noexcept {
    corvath_query q = corvath_query_init();
    q.start_x = start.x;
    q.start_y = start.y;
    q.goal_x = goal.x;
    q.goal_y = goal.y;
    q.method = static_cast<corvath_method>(method);
    q.rule = static_cast<corvath_move_rule>(rule);
    q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
    q.flags = (with_cells ? CORVATH_QUERY_CELLS : 0u) | (with_trace ? CORVATH_QUERY_TRACE : 0u) |
              (closest ? CORVATH_QUERY_CLOSEST : 0u) | (centres ? CORVATH_QUERY_CENTRES : 0u);
    return q;
  }
};

/* A distance field's sources, move rule, cost rule and budget
 * (corvath_distance_field). */
struct FieldQuery {
  std::span<const Point> sources;
  MoveRule rule = MoveRule::pass_corner;
  CostRule cost_rule = CostRule::mean;
  double budget = std::numeric_limits<double>::infinity(); /* settle only cells of at most this cost */

  corvath_field_query to_c() const noexcept {
    corvath_field_query q = corvath_field_query_init();
    q.sources = sources.data();
    q.source_count = sources.size();
    q.rule = static_cast<corvath_move_rule>(rule);
    q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
    q.budget = budget;
    return q;
  }
};

/* The nearest of many goals from any of the starts (corvath_find_nearest). */
struct NearestQuery {
  std::span<const Point> starts;
  std::span<const Point> goals;
  MoveRule rule = MoveRule::pass_corner;
  CostRule cost_rule = CostRule::mean;
  bool with_cells = false;

  corvath_nearest_query to_c() const noexcept {
    corvath_nearest_query q = corvath_nearest_query_init();
    q.starts = starts.data();
    q.start_count = starts.size();
    q.goals = goals.data();
    q.goal_count = goals.size();
    q.rule = static_cast<corvath_move_rule>(rule);
    q.cost_rule = static_cast<corvath_cost_rule>(cost_rule);
    q.flags = with_cells ? CORVATH_QUERY_CELLS : 0u;
    return q;
  }
};

/* Which goal a nearest-goal query reached, and from which start. */
struct NearestFound {
  size_t goal = 0;
  size_t start = 0;
};

/* A flow direction's step; (0, 0) for CORVATH_FLOW_NONE or a bad value. */
inline Point flow_offset(int32_t direction) noexcept {
  Point step{0, 0};
  if (corvath_flow_offset(direction, &step.x, &step.y) != CORVATH_OK) return Point{0, 0};
  return step;
}

/* The working memory of queries and the latest path, for one thread at a
 * time. */
class Search {
 public:
  Search() = default;
  explicit Search(corvath_search* owned) noexcept : handle_(owned) {}

  static Result<Search> create() {
    corvath_search* made = nullptr;
    const corvath_status status = corvath_search_create(&made);
    if (status != CORVATH_OK) return detail::status_of(status);
    return Search(made);
  }

  corvath_search* get() noexcept { return handle_.get(); }
  const corvath_search* get() const noexcept { return handle_.get(); }
  explicit operator bool() const noexcept { return handle_ != nullptr; }
  corvath_search* release() noexcept { return handle_.release(); }

  /* Status::ok with a path, Status::no_path without one; see
   * corvath_find_path for the other codes. */
  Status find_path(const Grid& grid, const Query& query) noexcept {
    const corvath_query q = query.to_c();
    return detail::status_of(corvath_find_path(get(), grid.get(), &q));
  }

  Status find_path(const Grid& grid, Point start, Point goal, Method method = Method::jump_point) noexcept {
    Query query;
    query.start = start;
    query.goal = goal;
    query.method = method;
    return find_path(grid, query);
  }

  /* The latest path's points, start first; valid until the next query. */
  std::span<const Point> points() const noexcept { return detail::view(corvath_path_points, get()); }

  /* The same points, copied. */
  std::vector<Point> path() const {
    const std::span<const Point> view = points();
    return {view.begin(), view.end()};
  }

  /* The latest path's waypoints as points of the plane: the any-angle
   * search's start, bends and goal, or the other methods' cell centres.
   * Empty when they cannot be had (no path, or no memory to list them). */
  std::span<const RealPoint> real_points() const noexcept {
    return detail::view(corvath_path_real_points, get());
  }

  /* The same, copied. */
  std::vector<RealPoint> real_path() const {
    const std::span<const RealPoint> view = real_points();
    return {view.begin(), view.end()};
  }

  /* Every cell of the latest path when its query had with_cells. */
  std::span<const Point> cells() const noexcept { return detail::view(corvath_path_cells, get()); }

  std::span<const TraceEvent> trace() const noexcept { return detail::view(corvath_trace, get()); }

  /* Octile length of the latest path (Euclidean for Method::any_angle); 0
   * without one. */
  double length() const noexcept {
    double length = 0;
    return corvath_path_length(get(), &length) == CORVATH_OK ? length : 0;
  }

  /* Cost of the latest path under its query's cost rule; 0 without one. */
  double cost() const noexcept {
    double cost = 0;
    return corvath_path_cost(get(), &cost) == CORVATH_OK ? cost : 0;
  }

  uint64_t expanded() const noexcept {
    uint64_t expanded = 0;
    return corvath_search_expanded(get(), &expanded) == CORVATH_OK ? expanded : 0;
  }

  /* Grows a distance field into this search memory; with `costs`, every
   * cell's cost is written there as a float (stride 0: the grid's width). */
  Status distance_field(const Grid& grid, const FieldQuery& query, std::span<float> costs = {},
                        size_t stride = 0) noexcept {
    float* out = nullptr;
    if (!costs.empty()) {
      if (!grid) return Status::bad_argument;
      const Size s = grid.size();
      if (stride == 0) stride = static_cast<size_t>(s.width);
      if (!detail::buffer_holds(costs.size(), s.width, s.height, stride)) return Status::out_of_range;
      out = costs.data();
    }
    const corvath_field_query q = query.to_c();
    return detail::status_of(corvath_distance_field(get(), grid.get(), &q, out, stride));
  }

  /* The latest field's cost at a cell (+infinity beyond it). */
  Result<double> field_cost(Point cell) const noexcept {
    double cost = 0;
    const corvath_status status = corvath_field_cost(get(), cell.x, cell.y, &cost);
    if (status != CORVATH_OK) return detail::status_of(status);
    return cost;
  }

  /* The cells the latest field settled, by whole units of cost; valid until
   * the next query or field. Empty without a field. */
  std::span<const Point> field_reached() noexcept {
    const Point* cells = nullptr;
    size_t count = 0;
    if (corvath_field_reached(get(), &cells, &count) != CORVATH_OK || count == 0) return {};
    return {cells, count};
  }

  /* The latest field's flow: a CORVATH_FLOW_* byte per cell (stride 0: the
   * width of the field's grid, which `grid` must be). */
  Status flow_field(const Grid& grid, std::span<uint8_t> directions, size_t stride = 0) const noexcept {
    if (!grid) return Status::bad_argument;
    const Size s = grid.size();
    if (stride == 0) stride = static_cast<size_t>(s.width);
    if (!detail::buffer_holds(directions.size(), s.width, s.height, stride)) return Status::out_of_range;
    return detail::status_of(corvath_flow_field(get(), directions.data(), stride));
  }

  /* One cell's next step toward its source, a CORVATH_FLOW_*. */
  Result<int32_t> flow_step(Point cell) const noexcept {
    int32_t direction = CORVATH_FLOW_NONE;
    const corvath_status status = corvath_flow_step(get(), cell.x, cell.y, &direction);
    if (status != CORVATH_OK) return detail::status_of(status);
    return direction;
  }

  /* The path from a cell along the field to its source, as the latest path
   * (points(), cells() with `with_cells`, cost()); the field stays. */
  Status flow_path(Point from, bool with_cells = false) noexcept {
    return detail::status_of(corvath_flow_path(get(), from.x, from.y, with_cells ? CORVATH_QUERY_CELLS : 0u));
  }

  /* The nearest goal's path as the latest path, and which goal and start. */
  Result<NearestFound> find_nearest(const Grid& grid, const NearestQuery& query) noexcept {
    const corvath_nearest_query q = query.to_c();
    NearestFound found;
    const corvath_status status = corvath_find_nearest(get(), grid.get(), &q, &found.goal, &found.start);
    if (status != CORVATH_OK) return detail::status_of(status);
    return found;
  }

  /* The number of cells in the region around `cell` (0 for a wall); with a
   * mask (laid out like Grid::set_cells, stride 0: the grid's width), its
   * bytes become 1 inside the region and 0 elsewhere. */
  Result<uint64_t> region_fill(const Grid& grid, Point cell, std::span<uint8_t> mask = {},
                               size_t stride = 0) noexcept {
    uint8_t* mask_data = nullptr;
    if (!mask.empty()) {
      if (!grid) return Status::bad_argument;
      const Size s = grid.size();
      if (stride == 0) stride = static_cast<size_t>(s.width);
      if (!detail::buffer_holds(mask.size(), s.width, s.height, stride)) return Status::out_of_range;
      mask_data = mask.data();
    }
    uint64_t cells = 0;
    const corvath_status status =
        corvath_region_fill(get(), grid.get(), cell.x, cell.y, mask_data, stride, &cells);
    if (status != CORVATH_OK) return detail::status_of(status);
    return cells;
  }

 private:
  std::unique_ptr<corvath_search, detail::SearchFree> handle_;
};

}  // namespace corvath

#endif
