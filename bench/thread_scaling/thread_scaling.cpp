// thread_scaling: how the query rate of one grid grows with threads.
//
//   thread_scaling MAP [--threads 1,2,4,8] [--passes 40] [--runs 5] [--rule no_corner_cut|pass_corner]
//                  [--method shortest|jump_point|astar] [--cold] [--line-times FILE]
//
// MAP is a .map file with its .map.scen beside it. The grid is prepared
// once; then, for each run and each thread count (interleaved, so that the
// machine's noise falls on every count alike), every thread takes its own
// search memory and the threads share `passes` passes over the .scen lines
// in blocks of 16 queries. Without --cold each thread first runs every line
// once untimed (its search memory then holds what the map needs); with it
// the timed passes include those first queries. Prints each count's median
// rate over the runs and its ratio to the first count's median.
//
// With --line-times, one thread instead times each query alone: after the
// warm pass, `passes` passes over the lines, each query timed by itself;
// FILE gets a line per .scen line, "INDEX MICROSECONDS" (its median over
// the passes), for a caller to set beside its own times of the same
// queries (python/benchmarks/speed.py does).
#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/stats.h"
#include "grid/corvath_grid.h"

namespace {

struct Options {
  std::string map;
  std::vector<int> threads{1, 2, 4, 8};
  int passes = 40;
  int runs = 5;
  corvath_method method = CORVATH_METHOD_SHORTEST;
  corvath_move_rule rule = CORVATH_RULE_NO_CORNER_CUT;
  bool cold = false;
  std::string line_times;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "thread_scaling: %s\nusage: thread_scaling MAP [--threads 1,2,4,8] [--passes 40] [--runs 5] "
               "[--rule no_corner_cut|pass_corner] [--method shortest|jump_point|astar] [--cold] "
               "[--line-times FILE]\n",
               why);
  std::exit(2);
}

int positive(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > 4096) usage("a count must be a whole number from 1 to 4096");
  return static_cast<int>(value);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) usage((arg + " needs a value").c_str());
      return std::string(argv[++i]);
    };
    if (arg == "--threads") {
      o.threads.clear();
      std::string list = value();
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        o.threads.push_back(positive(list.substr(at, comma - at).c_str()));
        at = comma + 1;
      }
    } else if (arg == "--passes") {
      o.passes = positive(value().c_str());
    } else if (arg == "--runs") {
      o.runs = positive(value().c_str());
    } else if (arg == "--rule") {
      const std::string v = value();
      if (v == "no_corner_cut")
        o.rule = CORVATH_RULE_NO_CORNER_CUT;
      else if (v == "pass_corner")
        o.rule = CORVATH_RULE_PASS_CORNER;
      else
        usage("unknown rule");
    } else if (arg == "--method") {
      const std::string v = value();
      if (v == "shortest")
        o.method = CORVATH_METHOD_SHORTEST;
      else if (v == "jump_point")
        o.method = CORVATH_METHOD_JUMP_POINT;
      else if (v == "astar")
        o.method = CORVATH_METHOD_ASTAR;
      else
        usage("unknown method");
    } else if (arg == "--line-times") {
      o.line_times = value();
    } else if (arg == "--cold") {
      o.cold = true;
    } else if (!arg.empty() && arg[0] != '-' && o.map.empty()) {
      o.map = arg;
    } else {
      usage(("unknown argument " + arg).c_str());
    }
  }
  if (o.map.empty()) usage("no map given");
  if (o.method != CORVATH_METHOD_SHORTEST) o.rule = CORVATH_RULE_PASS_CORNER;
  return o;
}

struct Line {
  int32_t sx, sy, gx, gy;
};

corvath_query query_of(const Line& l, const Options& o) {
  corvath_query q = corvath_query_init();
  q.start_x = l.sx, q.start_y = l.sy, q.goal_x = l.gx, q.goal_y = l.gy;
  q.method = o.method;
  q.rule = o.rule;
  return q;
}

// Queries per second of `threads` threads over `passes` passes of the lines.
double run_once(const corvath_grid* grid, const std::vector<Line>& lines, const Options& o, int threads,
                uint64_t* failures) {
  std::vector<corvath_search*> searches(static_cast<size_t>(threads));
  for (auto& s : searches)
    if (corvath_search_create(&s) != CORVATH_OK) throw std::runtime_error("no memory for a search");
  const size_t total = lines.size() * static_cast<size_t>(o.passes);
  std::atomic<size_t> next{0};
  std::atomic<uint64_t> failed{0};
  std::barrier start(threads + 1), stop(threads + 1);
  const auto query = [&](corvath_search* s, const Line& l) {
    const corvath_query q = query_of(l, o);
    if (corvath_find_path(s, grid, &q) != CORVATH_OK) failed.fetch_add(1, std::memory_order_relaxed);
  };
  const auto work = [&](corvath_search* s) {
    if (!o.cold)
      for (const Line& l : lines) query(s, l);
    start.arrive_and_wait();
    constexpr size_t block = 16;
    for (;;) {
      const size_t begin = next.fetch_add(block, std::memory_order_relaxed);
      if (begin >= total) break;
      for (size_t i = begin; i < std::min(total, begin + block); ++i) query(s, lines[i % lines.size()]);
    }
    stop.arrive_and_wait();
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, searches[static_cast<size_t>(t)]);
  start.arrive_and_wait();
  const auto t0 = std::chrono::steady_clock::now();
  stop.arrive_and_wait();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto& thread : pool) thread.join();
  for (auto* s : searches) corvath_search_free(s);
  *failures += failed.load();
  return static_cast<double>(total) / seconds;
}

// Each line's median time of one query on one thread, in microseconds.
std::vector<double> line_times(const corvath_grid* grid, const std::vector<Line>& lines, const Options& o) {
  corvath_search* s = nullptr;
  if (corvath_search_create(&s) != CORVATH_OK) throw std::runtime_error("no memory for a search");
  std::vector<std::vector<double>> times(lines.size());
  for (int pass = -1; pass < o.passes; ++pass)
    for (size_t i = 0; i < lines.size(); ++i) {
      const corvath_query q = query_of(lines[i], o);
      const auto t0 = std::chrono::steady_clock::now();
      corvath_find_path(s, grid, &q);
      const auto t1 = std::chrono::steady_clock::now();
      if (pass >= 0) times[i].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  corvath_search_free(s);
  std::vector<double> medians;
  for (auto& t : times) medians.push_back(pathbench::median(t));
  return medians;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = parse(argc, argv);
  try {
    const std::string map_text = pathbench::read_text_file(o.map);
    const std::string scen_path = o.map + ".scen";
    const pathbench::BenchMap map = pathbench::parse_map(map_text, o.map);
    const std::vector<pathbench::Scenario> scenarios =
        pathbench::parse_scenarios(pathbench::read_text_file(scen_path), scen_path, map);
    corvath_grid* grid = nullptr;
    char error[256] = "";
    if (corvath_grid_load_map_text(map_text.data(), map_text.size(), &grid, error, sizeof error) !=
        CORVATH_OK)
      throw std::runtime_error(o.map + ": " + error);
    const auto p0 = std::chrono::steady_clock::now();
    corvath_grid_prepare(grid, o.method, o.rule);
    const double prepare_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - p0).count();
    std::vector<Line> lines;
    for (const auto& s : scenarios) lines.push_back({s.start_x, s.start_y, s.goal_x, s.goal_y});
    if (lines.empty()) throw std::runtime_error(scen_path + ": no lines");
    if (!o.line_times.empty()) {
      const std::vector<double> medians = line_times(grid, lines, o);
      FILE* out = std::fopen(o.line_times.c_str(), "w");
      if (!out) throw std::runtime_error("cannot write " + o.line_times);
      for (size_t i = 0; i < medians.size(); ++i) std::fprintf(out, "%zu %.4f\n", i, medians[i]);
      std::fclose(out);
      std::printf("%s: %zu lines, median of the lines' medians over %d passes: %.3f us\n",
                  map.file_name.c_str(), lines.size(), o.passes, pathbench::median(medians));
      corvath_grid_free(grid);
      return 0;
    }

    std::vector<std::vector<double>> rates(o.threads.size());
    uint64_t failures = 0;
    for (int run = 0; run < o.runs; ++run)
      for (size_t k = 0; k < o.threads.size(); ++k)
        rates[k].push_back(run_once(grid, lines, o, o.threads[k], &failures));
    std::printf("%s: %zu lines x %d passes, prepared in %.0f ms, %s, median of %d runs, %u cores\n",
                map.file_name.c_str(), lines.size(), o.passes, prepare_ms, o.cold ? "cold" : "warm", o.runs,
                std::thread::hardware_concurrency());
    const double one = pathbench::median(rates[0]);
    std::printf("%8s %14s %8s %14s %14s\n", "threads", "queries/s", "ratio", "min", "max");
    for (size_t k = 0; k < o.threads.size(); ++k) {
      const auto [lo, hi] = std::minmax_element(rates[k].begin(), rates[k].end());
      const double m = pathbench::median(rates[k]);
      std::printf("%8d %14.0f %8.2f %14.0f %14.0f\n", o.threads[k], m, m / one, *lo, *hi);
    }
    if (failures) std::printf("%llu queries found no path\n", static_cast<unsigned long long>(failures));
    corvath_grid_free(grid);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread_scaling: %s\n", e.what());
    return 1;
  }
  return 0;
}
