#include "bench/pathbench/run_map.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <latch>
#include <malloc.h>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "bench/pathbench/any_angle_check.h"
#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/path_check.h"
#include "bench/pathbench/reference_search.h"
#include "bench/pathbench/scaled_map.h"
#include "bench/pathbench/stats.h"
#include "pathfinding/process_grid.h"
#include "grid/corvath_grid.h"
#include "pathfinding/pathfinding_exports.h"
#if defined(PATHBENCH_LABEL_SWITCH)
#include "pathfinding/engine/regions/region_labels.h"
#endif

namespace pathbench {
namespace {

using Clock = std::chrono::steady_clock;

// Lengths agree when they differ by less than this (they are sums of 1 and
// sqrt 2 over at most a few million steps).
constexpr double kLengthTolerance = 1e-6;
// The scenario files print lengths with as few as 6 significant digits.
constexpr double kScenarioTolerance = 1e-2;
// The shortest-path search without corner cutting against the scenario
// file's optimal length, on every line: relative, since the older files
// round to 6 significant digits (0.005 on a length of 1000).
constexpr double kNoCutRelativeTolerance = 1e-4;

struct Outcome {
  double micros = 0;
  bool found = false;
  double length = -1;
  double expanded = NAN;  // nodes taken from the open list, where the search tells
};

struct Query {
  int32_t sx, sy, gx, gy;  // area cells
  const Scenario* scenario;
};

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double micros_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

void progress_show(Progress& progress, const char* search, size_t done, size_t total) {
  if (!progress.enabled) return;
  static const Clock::time_point origin = Clock::now();
  const double now = seconds_since(origin);
  if (done != 0 && done != total && now - progress.last_print_seconds < 0.2) return;
  progress.last_print_seconds = now;
  std::fprintf(stderr, "\r[%d/%d] %-16s %-12s %zu/%zu      ", progress.map_index, progress.map_count,
               progress.map_name.c_str(), search, done, total);
  std::fflush(stderr);
}

// "NAME.map.scen:LINE (...)": the scenario file and line of a problem, or
// "NAME@K pair N (...)" for a seeded pair of a scaled map.
std::string describe_problem(const std::string& map_file_name, bool generated, const Query& q) {
  const Scenario& s = *q.scenario;
  char text[320];
  std::snprintf(text, sizeof text,
                "%s%s%d (bucket %d, map cells (%d, %d) -> (%d, %d), area cells (%d, %d) -> (%d, %d))",
                map_file_name.c_str(), generated ? " pair " : ".scen:", s.line, s.bucket, s.start_x,
                s.start_y, s.goal_x, s.goal_y, q.sx, q.sy, q.gx, q.gy);
  return text;
}

int32_t call_search(int search, PathContext* context, const Query& q, PathList* list) {
  return search == kJpsFast ? JPS_Fast(q.sx, q.sy, q.gx, q.gy, list)
                            : A_pathfind(context, q.sx, q.sy, q.gx, q.gy, list);
}

// The map through the grid API: its own grid, loaded from the map's text,
// and a search memory for each grid API search, as each thread of a
// program would hold its own.
struct GridApi {
  corvath_grid* grid = nullptr;
  corvath_search* memory[kSearchCount] = {};
  GridApi() = default;
  GridApi(const GridApi&) = delete;
  GridApi& operator=(const GridApi&) = delete;
  ~GridApi() {
    for (corvath_search* m : memory) corvath_search_free(m);
    corvath_grid_free(grid);
  }
};

// Heap in use, the library's pools included (they take their blocks from
// malloc).
double heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// The grid from the map's text, or, for a scaled map (no text), from the
// area's cells inside its border; then prepared for the shortest-path
// search under each rule that runs and for the any-angle search, timed into report.prepare_ms, and the
// grid's heap per cell after that into report.grid_bytes_per_cell.
void load_grid_api(GridApi& api, const std::string& map_text, const Grid& area, int32_t width, int32_t height,
                   const bool* runs, const std::string& map_name, MapReport& report) {
  const double heap_before = heap_in_use();
  if (map_text.empty()) {
    corvath_status made = corvath_grid_create(width, height, &api.grid);
    if (made == CORVATH_OK)
      made = corvath_grid_set_cells(api.grid, area.walls.data() + area.width + 1,
                                    static_cast<size_t>(area.width));
    if (made != CORVATH_OK)
      throw std::runtime_error(map_name +
                               ": the grid API does not take the scaled map: " + corvath_status_name(made));
  } else {
    char error[160] = "";
    const corvath_status loaded =
        corvath_grid_load_map_text(map_text.data(), map_text.size(), &api.grid, error, sizeof error);
    if (loaded != CORVATH_OK)
      throw std::runtime_error(
          map_name + ": the grid API does not load the map: " + corvath_status_name(loaded) + " " + error);
  }
  // As a program would at a loading screen, so that the timed queries show
  // the steady state rather than the shortest-path search's landmark
  // distances being built over the warm-up.
  for (const corvath_move_rule rule : {CORVATH_RULE_PASS_CORNER, CORVATH_RULE_NO_CORNER_CUT}) {
    if (!runs[rule == CORVATH_RULE_PASS_CORNER ? kShortest : kShortestNoCut]) continue;
    const Clock::time_point t0 = Clock::now();
    if (corvath_grid_prepare(api.grid, CORVATH_METHOD_SHORTEST, rule) != CORVATH_OK)
      throw std::runtime_error(map_name + ": no memory to prepare the grid");
    report.prepare_ms[rule] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  if (runs[kAnyAngle]) {
    const Clock::time_point t0 = Clock::now();
    if (corvath_grid_prepare(api.grid, CORVATH_METHOD_ANY_ANGLE, CORVATH_RULE_PASS_CORNER) != CORVATH_OK)
      throw std::runtime_error(map_name + ": no memory to prepare the grid");
    report.prepare_ms[2] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  report.grid_bytes_per_cell =
      (heap_in_use() - heap_before) / (static_cast<double>(width) * static_cast<double>(height));
  for (int search = 0; search < kSearchCount; ++search)
    if (is_grid_api_search(search) && corvath_search_create(&api.memory[search]) != CORVATH_OK)
      throw std::runtime_error(map_name + ": no search memory");
}

corvath_method method_of(int search) {
  if (search == kGridJps) return CORVATH_METHOD_JUMP_POINT;
  if (search == kAnyAngle) return CORVATH_METHOD_ANY_ANGLE;
  return search == kGridAstar ? CORVATH_METHOD_ASTAR : CORVATH_METHOD_SHORTEST;
}

// A query of a grid API search, in the map's cells; 1 for a path, 0 for
// none, the negative status otherwise.
int32_t call_grid(int search, const GridApi& api, const Query& q) {
  corvath_query query = corvath_query_init();
  query.method = method_of(search);
  query.rule = search == kShortestNoCut ? CORVATH_RULE_NO_CORNER_CUT : CORVATH_RULE_PASS_CORNER;
  query.start_x = q.sx - 1;
  query.start_y = q.sy - 1;
  query.goal_x = q.gx - 1;
  query.goal_y = q.gy - 1;
  const corvath_status status = corvath_find_path(api.memory[search], api.grid, &query);
  return status == CORVATH_OK ? 1 : status == CORVATH_NO_PATH ? 0 : static_cast<int32_t>(status);
}

int32_t call_library(int search, PathContext* context, const GridApi& api, const Query& q, PathList* list) {
  return is_grid_api_search(search) ? call_grid(search, api, q) : call_search(search, context, q, list);
}

// The points of the latest answer of `search`, in area cells.
std::vector<PathPoint> answer_points(int search, const GridApi& api, const PathList& list) {
  if (!is_grid_api_search(search)) return path_points(list);
  const corvath_point* points = nullptr;
  size_t count = 0;
  corvath_path_points(api.memory[search], &points, &count);
  std::vector<PathPoint> out;
  for (size_t i = 0; i < count; ++i) out.push_back(PathPoint{points[i].x + 1, points[i].y + 1});
  return out;
}

void load_area(const Grid& area, const std::string& map_name) {
  CreateArea(area.width);
  for (int32_t y = 0; y < area.height; ++y)
    for (int32_t x = 0; x < area.width; ++x)
      if (grid_is_wall(area, x, y)) AddWall(x, y);
  for (int32_t y = 0; y < area.height; ++y)
    for (int32_t x = 0; x < area.width; ++x)
      if ((IsWall(x, y) != 0) != grid_is_wall(area, x, y))
        throw std::runtime_error(map_name + ": the area does not hold the map after loading: cell (" +
                                 std::to_string(x) + ", " + std::to_string(y) + ") differs");
}

// Median cost of a call that has nothing to search (start == goal), from
// batches so that the clock's own cost is spread out.
double start_is_goal_micros(int search, PathContext* context, const GridApi& api, const Query& q) {
  constexpr int kBatches = 101;
  constexpr int kCalls = 100;
  PathList list;
  PathList_Init(&list);
  const Query same{q.sx, q.sy, q.sx, q.sy, q.scenario};
  std::vector<double> per_call;
  for (int b = 0; b < kBatches; ++b) {
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kCalls; ++i) call_library(search, context, api, same, &list);
    per_call.push_back(micros_between(t0, Clock::now()) / kCalls);
  }
  PathList_Free(&list);
  return median(per_call);
}

// Runs every query of one library search on `threads` threads at once and
// returns queries per second over the wall time; outcomes land in `out`.
double threaded_run(int search, const std::vector<Query>& queries, const std::vector<PathContext*>& contexts,
                    int32_t threads, std::vector<Outcome>& out) {
  out.assign(queries.size(), Outcome{});
  std::latch ready(threads);
  std::latch go(1);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<size_t>(threads));
  for (int32_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      PathList list;
      PathList_Init(&list);
      ready.count_down();
      go.wait();
      // Interleaved, since later problems are the long ones.
      for (size_t i = static_cast<size_t>(t); i < queries.size(); i += static_cast<size_t>(threads)) {
        out[i].found = call_search(search, contexts[static_cast<size_t>(t)], queries[i], &list) != 0;
        out[i].length = out[i].found ? path_length(path_points(list)) : -1;
      }
      PathList_Free(&list);
    });
  }
  ready.wait();
  const Clock::time_point t0 = Clock::now();
  go.count_down();
  for (std::thread& w : workers) w.join();
  const double seconds = seconds_since(t0);
  return seconds > 0 ? static_cast<double>(queries.size()) / seconds : 0;
}

// One map's files, the problems chosen from them, and the area they run on.
struct LoadedMap {
  BenchMap map;  // a scaled map keeps its sides only; its cells are in `area`
  std::vector<Scenario> scenarios;
  std::string name;        // file name without ".map", and "@K" when scaled by K
  std::string text;        // the .map file as read; empty when scaled
  bool generated = false;  // seeded pairs of a scaled map rather than a scenario file
  Grid area;
  std::vector<Query> queries;  // point into `scenarios`
};

std::string describe(const LoadedMap& m, const Query& q) {
  return describe_problem(m.map.file_name, m.generated, q);
}

// Why a scenario file gives no problem to run.
std::string nothing_selected(const std::vector<Scenario>& scenarios, const Options& options) {
  if (scenarios.empty()) return "the file holds no problems";
  const char* source = options.scale > 0 ? "pairs'" : "file's";
  int32_t low = scenarios.front().bucket;
  int32_t high = low;
  for (const Scenario& s : scenarios) {
    low = std::min(low, s.bucket);
    high = std::max(high, s.bucket);
  }
  const std::string asked =
      options.bucket_first == options.bucket_last
          ? std::to_string(options.bucket_first)
          : std::to_string(options.bucket_first) + "-" + std::to_string(options.bucket_last);
  return "--buckets " + asked + " selects no problem; the " + source + " buckets run from " +
         std::to_string(low) + " to " + std::to_string(high);
}

// Whether the toolkit's exports can hold a map of these sides in their
// area, with its walled border; the grid API and the reference take up to
// kMaxScaledSide.
bool exports_hold(int32_t width, int32_t height) { return std::max(width, height) <= kMaxMapSide; }

LoadedMap load_map(const std::string& map_path, const Options& options, Progress& progress) {
  LoadedMap m;
  m.text = read_text_file(map_path);
  m.map = parse_map(m.text, map_path);
  m.name = m.map.file_name.substr(0, m.map.file_name.size() - (m.map.file_name.ends_with(".map") ? 4 : 0));
  std::string source = map_path + ".scen";
  if (options.scale > 0) {
    const std::string problem = scale_problem(m.map.cells, options.scale);
    if (!problem.empty()) throw std::runtime_error(map_path + ": " + problem);
    const int32_t width = m.map.cells.width * options.scale;
    const int32_t height = m.map.cells.height * options.scale;
    if (!exports_hold(width, height)) {
      const std::string past = map_path + ": scaled by " + std::to_string(options.scale) + " to " +
                               std::to_string(width) + "x" + std::to_string(height) +
                               ", past the exports' area (sides up to " + std::to_string(kMaxMapSide) +
                               " with its border): ";
      if (options.unreachable_pairs > 0) throw std::runtime_error(past + "--unreachable needs them");
      bool any = false;
      for (int search = kGridJps; search < kSearchCount; ++search) any = any || options.run_search[search];
      if (!any) throw std::runtime_error(past + "no search chosen runs without JPS_Fast and A_pathfind");
    }
    m.generated = true;
    m.name = scaled_name(m.name, options.scale);
    m.map.file_name = source = m.name;
    progress.map_name = m.name;
    m.scenarios = draw_pairs(m.map.cells, options.scale, options.pairs, options.seed);
    // Only the area keeps the scaled cells: the largest maps hold a few
    // hundred million.
    m.area = exports_hold(width, height) ? make_area_grid(scale_grid(m.map.cells, options.scale))
                                         : make_rectangle_area_grid(scale_grid(m.map.cells, options.scale));
    m.map.cells = Grid{m.map.cells.width * options.scale, m.map.cells.height * options.scale, {}};
    m.text.clear();
    m.text.shrink_to_fit();
    measure_pairs(m.area, m.scenarios,
                  [&](size_t done) { progress_show(progress, "optimum", done, m.scenarios.size()); });
  } else {
    m.scenarios = parse_scenarios(read_text_file(source), source, m.map);
    m.area = make_area_grid(m.map.cells);
  }
  for (const Scenario& s : m.scenarios)
    if (s.bucket >= options.bucket_first && s.bucket <= options.bucket_last)
      m.queries.push_back({s.start_x + 1, s.start_y + 1, s.goal_x + 1, s.goal_y + 1, &s});
  if (m.queries.empty()) throw std::runtime_error(source + ": " + nothing_selected(m.scenarios, options));
  return m;
}

// One A* context per thread of the largest thread count.
std::vector<PathContext*> make_contexts(const Options& options, const std::string& file_name) {
  int32_t context_count = 1;
  for (int32_t t : options.thread_counts) context_count = std::max(context_count, t);
  std::vector<PathContext*> contexts;
  for (int32_t i = 0; i < context_count; ++i) {
    contexts.push_back(A_NewPath());
    if (!contexts.back()) throw std::runtime_error(file_name + ": A_NewPath gave no context");
  }
  return contexts;
}

// Untimed rounds: page faults, cold caches and what the library derives
// from the walls belong to no query. The jump point searches, the
// shortest-path search among them, run every problem once, as the maps
// they leap over are completed over the first searches after a load; the
// slow searches run one.
void warm_up(const bool* runs, PathContext* context, const GridApi& api, ReferenceSearch& reference,
             const std::vector<Query>& queries, PathList* list) {
  for (int search = 0; search < kReference; ++search) {
    if (!runs[search]) continue;
    const bool every_problem = kExportOf[search] == kJpsFast;
    for (size_t i = 0; i < (every_problem ? queries.size() : 1); ++i)
      call_library(search, context, api, queries[i], list);
  }
  if (runs[kReference])
    reference_distance(reference, queries[0].sx, queries[0].sy, queries[0].gx, queries[0].gy);
}

// The length of a library search's answer (-1 without a path); every fault
// of the answer adds a line to `problems`.
double validate_answer(int search, const LoadedMap& m, const Query& q, int32_t found,
                       const std::vector<PathPoint>& points, std::vector<std::string>& problems) {
  if (found != 0 && found != 1)
    problems.push_back(describe(m, q) + ": " + kSearchNames[search] + " returned " + std::to_string(found));
  if (found == 0) {
    if (!points.empty())
      problems.push_back(describe(m, q) + ": " + kSearchNames[search] + " found no path but left " +
                         std::to_string(points.size()) + " points in the list");
    return -1;
  }
  const PathShape shape = kExportOf[search] == kJpsFast ? PathShape::Waypoints : PathShape::EveryCell;
  const StepRule rule = search == kShortestNoCut ? StepRule::NoCornerCut : StepRule::PassCorner;
  const std::string problem = path_problem(m.area, points, {q.sx, q.sy}, {q.gx, q.gy}, shape, rule);
  if (!problem.empty())
    problems.push_back(describe(m, q) + ": invalid " + kSearchNames[search] + " path: " + problem);
  return path_length(points);
}

// The any-angle search's answer, checked against the rules; its length
// (-1 without a path).
double validate_any_angle(const LoadedMap& m, const Query& q, int32_t found, const GridApi& api,
                          std::vector<std::string>& problems) {
  const corvath_real_point* points = nullptr;
  size_t count = 0;
  corvath_path_real_points(api.memory[kAnyAngle], &points, &count);
  if (found != 0 && found != 1)
    problems.push_back(describe(m, q) + ": any_angle returned " + std::to_string(found));
  if (found != 1) return -1;
  // The area's points: the caller's plus the ring.
  std::vector<RealPoint> path;
  for (size_t i = 0; i < count; ++i) path.push_back({points[i].x + 1, points[i].y + 1});
  const std::string problem =
      any_angle_problem(m.area, path, {static_cast<double>(q.sx), static_cast<double>(q.sy)},
                        {static_cast<double>(q.gx), static_cast<double>(q.gy)});
  if (!problem.empty()) problems.push_back(describe(m, q) + ": invalid any_angle path: " + problem);
  return any_angle_length(path);
}

// A grid API search's own length must be its path's.
void check_reported_length(int search, const LoadedMap& m, const Query& q, const GridApi& api,
                           double path_octile, std::vector<std::string>& problems) {
  double reported = -1;
  corvath_path_length(api.memory[search], &reported);
  if (std::fabs(reported - path_octile) > kLengthTolerance)
    problems.push_back(describe(m, q) + ": " + kSearchNames[search] + " reports length " +
                       std::to_string(reported) + " for a path of length " + std::to_string(path_octile));
}

double expanded_of(int search, const GridApi& api) {
  uint64_t expanded = 0;
  if (!is_grid_api_search(search) || corvath_search_expanded(api.memory[search], &expanded) != CORVATH_OK)
    return NAN;
  return static_cast<double>(expanded);
}

// Queries [from, to) of one search, one at a time on this thread, timed
// into `micros` (one per query); in the first round the answers are kept
// in `out` and the library's validated.
void time_block(int search, const LoadedMap& m, PathContext* context, const GridApi& api,
                ReferenceSearch& reference, PathList* list, size_t from, size_t to, bool first_round,
                std::vector<Outcome>& out, double* micros, std::vector<std::string>& problems) {
  for (size_t i = from; i < to; ++i) {
    const Query& q = m.queries[i];
    if (search == kReference) {
      const Clock::time_point t0 = Clock::now();
      const double distance = reference_distance(reference, q.sx, q.sy, q.gx, q.gy);
      micros[i] = micros_between(t0, Clock::now());
      if (!first_round) continue;
      out[i].found = distance >= 0;
      out[i].length = distance;
      out[i].expanded = static_cast<double>(reference.expanded);
      continue;
    }
    const Clock::time_point t0 = Clock::now();
    const int32_t found = call_library(search, context, api, q, list);
    micros[i] = micros_between(t0, Clock::now());
    if (!first_round) continue;
    out[i].found = found == 1;
    out[i].length = search == kAnyAngle
                        ? validate_any_angle(m, q, found, api, problems)
                        : validate_answer(search, m, q, found, answer_points(search, api, *list), problems);
    out[i].expanded = expanded_of(search, api);
    if (out[i].found && is_grid_api_search(search))
      check_reported_length(search, m, q, api, out[i].length, problems);
  }
}

// Every search on every query, taking turns in blocks of kBlock queries,
// so that a change in the machine's load falls on all of them alike; every
// other block runs them in the opposite order, so that none always runs
// with the caches the one before it left.
void time_searches(const LoadedMap& m, const bool* runs, PathContext* context, const GridApi& api,
                   ReferenceSearch& reference, PathList* list, Progress& progress, int32_t rounds,
                   std::vector<Outcome> (&outcomes)[kSearchCount], std::vector<std::string>& problems) {
  constexpr size_t kBlock = 50;
  const size_t n = m.queries.size();
  std::vector<std::vector<double>> micros[kSearchCount];
  for (int search = 0; search < kSearchCount; ++search) {
    outcomes[search].assign(n, Outcome{});
    micros[search].assign(static_cast<size_t>(rounds), std::vector<double>(n, 0.0));
  }
  for (int32_t round = 0; round < rounds; ++round)
    for (size_t from = 0; from < n; from += kBlock) {
      const size_t to = std::min(n, from + kBlock);
      const bool backwards = (from / kBlock) % 2 == 1;
      for (int turn = 0; turn < kSearchCount; ++turn) {
        const int search = backwards ? kSearchCount - 1 - turn : turn;
        if (!runs[search]) continue;
        progress_show(progress, kSearchNames[search], from + static_cast<size_t>(round) * n,
                      n * static_cast<size_t>(rounds));
        time_block(search, m, context, api, reference, list, from, to, round == 0, outcomes[search],
                   micros[search][static_cast<size_t>(round)].data(), problems);
      }
    }
  // A problem's time is its median over the rounds.
  std::vector<double> samples(static_cast<size_t>(rounds));
  for (int search = 0; search < kSearchCount; ++search)
    for (size_t i = 0; i < n; ++i) {
      for (int32_t round = 0; round < rounds; ++round)
        samples[static_cast<size_t>(round)] = micros[search][static_cast<size_t>(round)][i];
      outcomes[search][i].micros = median(samples);
    }
  progress_show(progress, "all", n, n);
}

// The shortest-path search without corner cutting against the scenario
// file's optimal length (computed under that rule): every line, 1e-4
// relative. "" when it agrees.
std::string scenario_disagreement(const Outcome& o, double optimum, const std::string& source) {
  if (!o.found) return "found no path where " + source + " gives optimal length " + std::to_string(optimum);
  const double difference = std::fabs(o.length - optimum);
  if (difference <= kNoCutRelativeTolerance * std::max(o.length, optimum) + 1e-9) return "";
  char text[200];
  std::snprintf(
      text, sizeof text,
      "path of length %.8f differs from %s's optimal length %.8f by %.3g (relative), more than %.0e",
      o.length, source.c_str(), optimum, difference / std::max(o.length, optimum), kNoCutRelativeTolerance);
  return text;
}

// Holds the reference's answers against the scenario file, the library
// searches' against the reference (the shortest-path search's to its exact
// length), and the one without corner cutting against the scenario file;
// fills the scenario ratios.
void judge(const LoadedMap& m, const bool* runs, const std::vector<Outcome> (&outcomes)[kSearchCount],
           MapReport& report, std::vector<std::string>& problems) {
  const std::vector<Outcome>& best = outcomes[kReference];
  std::vector<double> scenario_ratios;
  // The generated pairs' optima come from the reference without corner
  // cutting, computed before the timed runs.
  const std::string source = m.generated ? "the generated pair" : "the scenario file";
  for (size_t i = 0; i < m.queries.size(); ++i) {
    const Query& q = m.queries[i];
    const std::string where = describe(m, q);
    if (runs[kShortestNoCut]) {
      const std::string fault =
          scenario_disagreement(outcomes[kShortestNoCut][i], q.scenario->optimal_length, source);
      if (!fault.empty()) problems.push_back(where + ": " + kSearchNames[kShortestNoCut] + " " + fault);
    }
    if (runs[kAnyAngle]) {
      // Between the straight line and the octile optimum without corner
      // cutting, which no-corner-cut paths are any-angle paths too.
      const Outcome& o = outcomes[kAnyAngle][i];
      const double straight = std::hypot(q.gx - q.sx, q.gy - q.sy);
      if (!o.found)
        problems.push_back(where + ": any_angle found no path where " + source + " gives one");
      else if (o.length < straight - kLengthTolerance ||
               o.length > q.scenario->optimal_length * (1 + kNoCutRelativeTolerance) + 1e-9)
        problems.push_back(where + ": any_angle path of length " + std::to_string(o.length) +
                           " lies outside [straight line " + std::to_string(straight) + ", " + source +
                           "'s " + std::to_string(q.scenario->optimal_length) + "]");
    }
    if (!runs[kReference]) continue;
    const double optimum = best[i].length;
    if (!best[i].found) {
      problems.push_back(where + ": the reference finds no path, but " + source + " gives length " +
                         std::to_string(q.scenario->optimal_length));
    } else {
      if (optimum > q.scenario->optimal_length + kScenarioTolerance)
        problems.push_back(where + ": the reference length " + std::to_string(optimum) + " exceeds " +
                           source + "'s " + std::to_string(q.scenario->optimal_length));
      // A wrong length still counts in the figure: leaving it out would
      // make the figure look better, or 0 when every length is wrong.
      if (optimum > 0) scenario_ratios.push_back(q.scenario->optimal_length / optimum);
    }
    for (int search = 0; search < kReference; ++search) {
      const Outcome& o = outcomes[search][i];
      if (!runs[search] || search == kAnyAngle) continue;
      // Both rules join the same cells: a diagonal step either rule takes
      // has a free side cell, so a path exists under both or neither.
      if (o.found != best[i].found)
        problems.push_back(
            where + ": " + kSearchNames[search] +
            (o.found ? " found a path where the reference finds none"
                     : " found no path where the reference finds one of length " + std::to_string(optimum)));
      else if (o.found && o.length < optimum - kLengthTolerance)
        problems.push_back(where + ": " + kSearchNames[search] + " path of length " +
                           std::to_string(o.length) + " is shorter than the optimum " +
                           std::to_string(optimum));
      else if (o.found && search == kShortest && o.length > optimum + kLengthTolerance)
        problems.push_back(where + ": " + kSearchNames[search] + " path of length " +
                           std::to_string(o.length) + " is longer than the optimum " +
                           std::to_string(optimum));
    }
  }
  report.scenario_ratio_mean = scenario_ratios.empty() ? NAN : mean(scenario_ratios);
  report.scenario_ratio_max =
      scenario_ratios.empty() ? NAN : *std::max_element(scenario_ratios.begin(), scenario_ratios.end());
}

// Length over the optimum of the search's own rule: the scenario file's
// without corner cutting, the reference's otherwise; false when there is
// none to hand.
bool quality_ratio(int search, const bool* runs, const Outcome& o, const Outcome& best, const Query& q,
                   double& ratio) {
  if (!o.found) return false;
  double optimum = 0;
  if (search == kShortestNoCut || search == kAnyAngle) {
    optimum = q.scenario->optimal_length;
  } else {
    if (!runs[kReference] || !best.found) return false;
    optimum = best.length;
  }
  ratio = optimum > 0 ? o.length / optimum : (o.length > 0 ? INFINITY : 1.0);
  return true;
}

// Per-search figures of the timed runs.
void summarise_searches(const LoadedMap& m, const bool* runs,
                        const std::vector<Outcome> (&outcomes)[kSearchCount], MapReport& report) {
  const std::vector<Outcome>& best = outcomes[kReference];
  for (int search = 0; search < kSearchCount; ++search) {
    if (!runs[search]) continue;
    SearchStats& st = report.search[search];
    std::vector<double> micros;
    std::vector<double> ratios;
    std::vector<double> expanded;
    int64_t straight = 0;
    for (size_t i = 0; i < m.queries.size(); ++i) {
      const Outcome& o = outcomes[search][i];
      straight += o.found && o.expanded == 0;
      micros.push_back(o.micros);
      st.found += o.found;
      double ratio = 0;
      if (quality_ratio(search, runs, o, best[i], m.queries[i], ratio)) ratios.push_back(ratio);
      if (std::isfinite(o.expanded)) expanded.push_back(o.expanded);
    }
    st.queries = static_cast<int64_t>(m.queries.size());
    st.median_us = median(micros);
    st.mean_us = mean(micros);
    const double total = st.mean_us * static_cast<double>(micros.size());
    st.queries_per_second = total > 0 ? static_cast<double>(micros.size()) * 1e6 / total : 0;
    st.ratio_mean = mean(ratios);
    st.ratio_max = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    st.expanded_mean = expanded.size() == micros.size() ? mean(expanded) : NAN;
    if (search == kAnyAngle && st.queries > 0)
      st.straight_share = static_cast<double>(straight) / static_cast<double>(st.queries);
  }
}

// The timed runs' medians per bucket of the scenario file.
void summarise_buckets(const LoadedMap& m, const std::vector<Outcome> (&outcomes)[kSearchCount],
                       MapReport& report) {
  std::map<int32_t, std::vector<size_t>> by_bucket;
  for (size_t i = 0; i < m.queries.size(); ++i) by_bucket[m.queries[i].scenario->bucket].push_back(i);
  for (const auto& [bucket, members] : by_bucket) {
    BucketMedian b;
    b.bucket = bucket;
    for (int search = 0; search < kSearchCount; ++search) {
      std::vector<double> micros;
      for (size_t i : members) micros.push_back(outcomes[search][i].micros);
      b.median_us[search] = median(micros);
    }
    report.buckets.push_back(b);
  }
}

// Throughput of the library searches at each thread count; a result that
// differs from the single-threaded one is a problem.
void measure_threads(const LoadedMap& m, const Options& options, const bool* runs,
                     const std::vector<PathContext*>& contexts,
                     const std::vector<Outcome> (&outcomes)[kSearchCount], MapReport& report,
                     Progress& progress, std::vector<std::string>& problems) {
  for (int32_t threads : options.thread_counts) {
    ThreadFigure figure;
    figure.threads = threads;
    for (int search = kJpsFast; search <= kAPathfind; ++search) {
      if (!runs[search]) continue;
      progress_show(progress, (std::string(kSearchNames[search]) + " x" + std::to_string(threads)).c_str(), 0,
                    1);
      std::vector<Outcome> out;
      figure.queries_per_second[search] = threaded_run(search, m.queries, contexts, threads, out);
      for (size_t i = 0; i < m.queries.size(); ++i) {
        const Outcome& single = outcomes[search][i];
        if (out[i].found != single.found || std::fabs(out[i].length - single.length) > kLengthTolerance) {
          problems.push_back(describe(m, m.queries[i]) + ": " + kSearchNames[search] + " on " +
                             std::to_string(threads) + " threads gives another result than on one");
          break;
        }
      }
    }
    report.threads.push_back(figure);
  }
}

// Turns the region labels on or off; false when this build links the
// shared library, whose labels cannot be switched.
bool switch_labels(bool on) {
#if defined(PATHBENCH_LABEL_SWITCH)
  region_labels_set_mode(g_grid, on ? RegionLabelMode::Lazy : RegionLabelMode::Off);
  return true;
#else
  (void)on;
  return false;
#endif
}

// 4-connected region of every free cell of the area (-1 for walls).
std::vector<int32_t> regions_of(const Grid& area) {
  std::vector<int32_t> id(static_cast<size_t>(area.width) * static_cast<size_t>(area.height), -1);
  auto at = [&](int32_t x, int32_t y) -> int32_t& {
    return id[static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x)];
  };
  std::vector<std::pair<int32_t, int32_t>> stack;
  int32_t next = 0;
  for (int32_t y = 0; y < area.height; ++y)
    for (int32_t x = 0; x < area.width; ++x) {
      if (grid_is_wall(area, x, y) || at(x, y) >= 0) continue;
      at(x, y) = next;
      stack.push_back({x, y});
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        const int32_t around[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto& n : around)
          if (!grid_is_wall(area, n[0], n[1]) && at(n[0], n[1]) < 0) {
            at(n[0], n[1]) = next;
            stack.push_back({n[0], n[1]});
          }
      }
      ++next;
    }
  return id;
}

// Seeded pairs of free cells in different regions; none when the map has a
// single region.
std::vector<Query> unreachable_pairs(const LoadedMap& m, int32_t count) {
  const std::vector<int32_t> id = regions_of(m.area);
  std::vector<std::pair<int32_t, int32_t>> free_cells;
  int32_t regions = 0;
  for (int32_t y = 0; y < m.area.height; ++y)
    for (int32_t x = 0; x < m.area.width; ++x) {
      const int32_t r =
          id[static_cast<size_t>(y) * static_cast<size_t>(m.area.width) + static_cast<size_t>(x)];
      if (r < 0) continue;
      free_cells.push_back({x, y});
      regions = std::max(regions, r + 1);
    }
  std::vector<Query> pairs;
  if (regions < 2) return pairs;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> members(static_cast<size_t>(regions));
  for (const auto& c : free_cells)
    members[static_cast<size_t>(id[static_cast<size_t>(c.second) * static_cast<size_t>(m.area.width) +
                                   static_cast<size_t>(c.first)])]
        .push_back(c);
  // A start anywhere, a goal in another region chosen evenly among them, so
  // that small islands get their share.
  std::mt19937 rng(14);
  while (static_cast<int32_t>(pairs.size()) < count) {
    const auto s = free_cells[rng() % free_cells.size()];
    const uint32_t own = static_cast<uint32_t>(
        id[static_cast<size_t>(s.second) * static_cast<size_t>(m.area.width) + static_cast<size_t>(s.first)]);
    uint32_t other = static_cast<uint32_t>(rng() % static_cast<uint32_t>(regions - 1));
    if (other >= own) ++other;
    const auto& cells = members[other];
    const auto g = cells[rng() % cells.size()];
    pairs.push_back({s.first, s.second, g.first, g.second, nullptr});
  }
  return pairs;
}

// One call of JPS_Fast, A_pathfind or the fill on pair q; the fill aims at
// the cell above the goal, so that it asks about the goal's region.
int32_t call_unreachable(int call, PathContext* context, const Query& q, PathList* list) {
  if (call == 2) return HPA_ScanLineFill(q.sx, q.sy, q.gx, q.gy - 1);
  return call_search(call == 0 ? kJpsFast : kAPathfind, context, q, list);
}

// Median per call over the pairs; every call must answer 0 with an empty
// list. Fast calls are timed in batches, so that the clock's cost spreads.
double time_unreachable(int call, const std::vector<Query>& pairs, PathContext* context, int batch,
                        const std::string& map_file_name, std::vector<std::string>& problems) {
  PathList list;
  PathList_Init(&list);
  std::vector<double> per_call;
  for (const Query& q : pairs) {
    const Clock::time_point t0 = Clock::now();
    int32_t found = 0;
    for (int i = 0; i < batch; ++i) found |= call_unreachable(call, context, q, &list);
    per_call.push_back(micros_between(t0, Clock::now()) / batch);
    if (found != 0 || PathList_Size(&list) != 0) {
      problems.push_back(map_file_name + ": " + kUnreachableNames[call] + " (" + std::to_string(q.sx) + ", " +
                         std::to_string(q.sy) + ") -> (" + std::to_string(q.gx) + ", " +
                         std::to_string(q.gy) + ") in different regions did not answer 0 with an empty list");
      break;
    }
  }
  PathList_Free(&list);
  return median(per_call);
}

void measure_unreachable(const LoadedMap& m, int32_t count, PathContext* context, MapReport& report,
                         Progress& progress, std::vector<std::string>& problems) {
  const std::vector<Query> pairs = unreachable_pairs(m, count);
  UnreachableFigures& u = report.unreachable;
  u.asked = true;
  u.pairs = static_cast<int32_t>(pairs.size());
  progress_show(progress, "unreachable", 0, 1);
  // A fill brings the labels up to date whenever they are not.
  HPA_ScanLineFill(m.queries[0].sx, m.queries[0].sy, m.queries[0].gx, m.queries[0].gy - 1);
#if defined(PATHBENCH_LABEL_SWITCH)
  u.label_bits_per_cell = 8.0 * static_cast<double>(region_labels_stats(g_grid).bytes) /
                          (static_cast<double>(m.area.width) * static_cast<double>(m.area.height));
#endif
  // Upkeep, asked for by a fill that follows each edit (a fill brings the
  // labels up to date at once and then answers from them): a wall added on
  // a free cell, rebuilt; the same wall deleted, joined in place. The walls
  // end as they began.
  std::mt19937 rng(41);
  std::vector<double> build, join;
  const Query& q = pairs.empty() ? m.queries[0] : pairs[0];
  for (int sample = 0; sample < 31; ++sample) {
    int32_t x, y;
    do {
      x = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.area.width));
      y = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.area.height));
    } while (grid_is_wall(m.area, x, y) || (x == q.sx && y == q.sy) || (x == q.gx && y == q.gy));
    AddWall(x, y);
    Clock::time_point t0 = Clock::now();
    HPA_ScanLineFill(q.sx, q.sy, q.gx, q.gy - 1);
    build.push_back(micros_between(t0, Clock::now()));
    DeleteWall(x, y);
    t0 = Clock::now();
    HPA_ScanLineFill(q.sx, q.sy, q.gx, q.gy - 1);
    join.push_back(micros_between(t0, Clock::now()));
  }
  u.build_us = median(build);
  u.join_us = median(join);
  if (pairs.empty()) return;
  constexpr int kBatch = 32;
  for (int call = 0; call < kUnreachableCalls; ++call)
    u.labels_on_us[call] = time_unreachable(call, pairs, context, kBatch, m.map.file_name, problems);
  if (switch_labels(false)) {
    for (int call = 0; call < kUnreachableCalls; ++call)
      u.labels_off_us[call] = time_unreachable(call, pairs, context, 1, m.map.file_name, problems);
    switch_labels(true);
  } else {
    for (double& us : u.labels_off_us) us = NAN;
  }
}

}  // namespace

void progress_done(Progress& progress) {
  if (!progress.enabled) return;
  std::fprintf(stderr, "\r%78s\r", "");
  std::fflush(stderr);
}

MapReport run_map(const std::string& map_path, const Options& options, Progress& progress,
                  std::vector<std::string>& problems) {
  progress.map_name = base_name(map_path);
  const LoadedMap m = load_map(map_path, options, progress);
  MapReport report;
  report.name = m.name;
  report.scale = std::max(1, options.scale);
  report.width = m.map.cells.width;
  report.height = m.map.cells.height;
  report.area_side = m.area.width;
  progress.map_name = m.name;

  bool runs[kSearchCount];
  std::copy(std::begin(options.run_search), std::end(options.run_search), runs);
  std::vector<PathContext*> contexts(1, nullptr);
  if (exports_hold(m.map.cells.width, m.map.cells.height)) {
    load_area(m.area, m.map.file_name);
    contexts = make_contexts(options, m.map.file_name);
  } else {
    // A scaled map of 16383 or 16384 cells a side: the grid API's searches
    // and the reference only.
    runs[kJpsFast] = runs[kAPathfind] = false;
    progress_done(progress);
    std::fprintf(stderr, "pathbench: %s: %dx%d is past the exports' area; JPS_Fast and A_pathfind left out\n",
                 m.name.c_str(), m.map.cells.width, m.map.cells.height);
  }
  GridApi api;
  load_grid_api(api, m.text, m.area, m.map.cells.width, m.map.cells.height, runs, m.map.file_name, report);
  ReferenceSearch reference;
  reference_init(reference, m.area);

  PathList list;
  PathList_Init(&list);
  warm_up(runs, contexts[0], api, reference, m.queries, &list);
  std::vector<Outcome> outcomes[kSearchCount];
  time_searches(m, runs, contexts[0], api, reference, &list, progress, options.rounds, outcomes, problems);
  judge(m, runs, outcomes, report, problems);
  summarise_searches(m, runs, outcomes, report);
  summarise_buckets(m, outcomes, report);

  progress_show(progress, "start = goal", 0, 1);
  for (int search = 0; search < kReference; ++search)
    if (runs[search])
      report.start_is_goal_us[search] = start_is_goal_micros(search, contexts[0], api, m.queries[0]);
  if (options.unreachable_pairs > 0)
    measure_unreachable(m, options.unreachable_pairs, contexts[0], report, progress, problems);
  measure_threads(m, options, runs, contexts, outcomes, report, progress, problems);
  PathList_Free(&list);
  return report;
}

}  // namespace pathbench
