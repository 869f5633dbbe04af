// instruction_probe: one search over the problems of a .map/.scen pair, for
// counting its instructions under callgrind.
//
//   instruction_probe --search jps|astar|shortest-pass|shortest-nocut
//                     [--first N | --last N] MAP SCEN
//
//   jps             JPS_Fast on the process-wide area
//   astar           A_pathfind on the same area, one context
//   shortest-pass   corvath_find_path, CORVATH_METHOD_SHORTEST, PASS_CORNER
//   shortest-nocut  the same under CORVATH_RULE_NO_CORNER_CUT
//
// The area is the smallest multiple of 8 that holds the map and a walled
// border ring around it (map cell (x, y) is area cell (x + 1, y + 1), and
// every area cell outside the map is a wall); the
// grid API's searches run on a grid of the map's own width and height.
//
// Every chosen problem (all, the first N or the last N lines of the .scen)
// runs once to warm up, so that whatever the searches build lazily exists
// (the shortest-path searches get corvath_grid_prepare first, see Runner),
// and then once more between CALLGRIND_START_INSTRUMENTATION and
// CALLGRIND_STOP_INSTRUMENTATION, collecting (CALLGRIND_TOGGLE_COLLECT)
// only inside the search calls, not while the probe reads the paths off.
// Run it as
//
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no
//     --callgrind-out-file=/dev/null instruction_probe --search jps MAP SCEN
//
// (one command line) and read the "Collected" total; count.sh does that.
// Both switches are needed: without --collect-atstart=no the toggles
// count the wrong parts, and without --instr-atstart=no the warm-up runs
// at callgrind's full slowness. Outside valgrind the marks do nothing.
// The checksum covers, for every problem of the second pass, whether a path
// was found and its numbers of straight and diagonal steps, so that two
// builds giving the same checksum gave paths of the same lengths.
//
// It uses only the two public headers and the shared libraries, so that the
// same source builds against older trees of the toolkit. Without valgrind's
// header (a machine set up only to build) it still builds, unmarked, and
// says so when run.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define PROBE_MARKS_COUNTS 1
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_TOGGLE_COLLECT
#define PROBE_MARKS_COUNTS 0
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "grid/corvath_grid.h"
#include "pathfinding/pathfinding_exports.h"

namespace {

constexpr const char* kUsage =
    "usage: instruction_probe --search jps|astar|shortest-pass|shortest-nocut\n"
    "                         [--first N | --last N] MAP SCEN";

enum class Search { kJps, kAstar, kShortestPass, kShortestNoCut };

struct Problem {
  int32_t sx, sy, gx, gy;
  double optimal;
  long line;  // in the .scen file, 1-based
};

// What one search answered: a path or not, and its steps.
struct Answer {
  bool found = false;
  uint64_t straight = 0;
  uint64_t diagonal = 0;
};

struct Options {
  Search search = Search::kJps;
  long first = -1;  // -1: not given
  long last = -1;
  std::string map_path;
  std::string scen_path;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "instruction_probe: %s\n", message.c_str());
  std::exit(1);
}

std::optional<long> parse_count(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  bool have_search = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--search" && has_value) {
      const std::string_view name = argv[++i];
      if (name == "jps") {
        options.search = Search::kJps;
      } else if (name == "astar") {
        options.search = Search::kAstar;
      } else if (name == "shortest-pass") {
        options.search = Search::kShortestPass;
      } else if (name == "shortest-nocut") {
        options.search = Search::kShortestNoCut;
      } else {
        fail("unknown search '" + std::string(name) + "'\n" + kUsage);
      }
      have_search = true;
    } else if ((arg == "--first" || arg == "--last") && has_value) {
      const auto count = parse_count(argv[++i]);
      if (!count) fail(std::string(arg) + " needs a positive whole number\n" + kUsage);
      (arg == "--first" ? options.first : options.last) = *count;
    } else if (arg.starts_with("--")) {
      fail("unknown or incomplete option '" + std::string(arg) + "'\n" + kUsage);
    } else {
      files.emplace_back(arg);
    }
  }
  if (!have_search) fail(std::string("no --search given\n") + kUsage);
  if (options.first > 0 && options.last > 0) fail(std::string("give --first or --last, not both\n") + kUsage);
  if (files.size() != 2) fail(std::string("give one .map file and its .scen file\n") + kUsage);
  options.map_path = files[0];
  options.scen_path = files[1];
  return options;
}

std::string read_file(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) fail("no file '" + path + "'");
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open '" + path + "'");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) fail("cannot read '" + path + "'");
  return text.str();
}

// The map's cells, a byte per cell (1 wall), row by row.
struct MapCells {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> walls;
};

MapCells load_map(const std::string& path) {
  const std::string text = read_file(path);
  corvath_grid* grid = nullptr;
  char error[256] = {0};
  const corvath_status status =
      corvath_grid_load_map_text(text.data(), text.size(), &grid, error, sizeof error);
  if (status != CORVATH_OK) {
    fail("'" + path + "' is not a usable .map file: " +
         (status == CORVATH_BAD_MAP ? std::string(error) : std::string(corvath_status_name(status))));
  }
  MapCells map;
  corvath_grid_size(grid, &map.width, &map.height);
  map.walls.resize(static_cast<size_t>(map.width) * static_cast<size_t>(map.height));
  corvath_grid_get_cells(grid, map.walls.data(), static_cast<size_t>(map.width));
  corvath_grid_free(grid);
  return map;
}

// The problems of a .scen file ("version N", then lines of nine fields:
// bucket, map file, width, height, start x, start y, goal x, goal y, length).
std::vector<Problem> load_scen(const std::string& path, const MapCells& map) {
  std::istringstream in(read_file(path));
  std::vector<Problem> problems;
  std::string line;
  long number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    if (number == 1 && line.starts_with("version")) continue;
    std::istringstream fields(line);
    std::string bucket, map_file;
    int32_t width = 0, height = 0;
    Problem p{};
    p.line = number;
    std::string rest;
    if (!(fields >> bucket >> map_file >> width >> height >> p.sx >> p.sy >> p.gx >> p.gy >> p.optimal) ||
        (fields >> rest)) {
      fail(path + ":" + std::to_string(number) + ": not a scenario line of nine fields");
    }
    if (width != map.width || height != map.height) {
      fail(path + ":" + std::to_string(number) + ": the line is for a " + std::to_string(width) + " x " +
           std::to_string(height) + " map, the map is " + std::to_string(map.width) + " x " +
           std::to_string(map.height));
    }
    const auto inside = [&](int32_t x, int32_t y) {
      return x >= 0 && y >= 0 && x < map.width && y < map.height;
    };
    if (!inside(p.sx, p.sy) || !inside(p.gx, p.gy)) {
      fail(path + ":" + std::to_string(number) + ": start or goal outside the map");
    }
    problems.push_back(p);
  }
  if (problems.empty()) fail("'" + path + "' has no scenario lines");
  return problems;
}

// Adds the steps from a to b: the octile split of the segment (a straight
// or 45-degree segment is exactly that many steps).
void add_segment(Answer& answer, int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  const uint64_t dx = static_cast<uint64_t>(std::abs(bx - ax));
  const uint64_t dy = static_cast<uint64_t>(std::abs(by - ay));
  const uint64_t diagonal = dx < dy ? dx : dy;
  answer.diagonal += diagonal;
  answer.straight += (dx > dy ? dx : dy) - diagonal;
}

// Runs the chosen problems with one search; `answers` gets one entry each.
class Runner {
 public:
  Runner(Search search, const MapCells& map) : search_(search) {
    if (search_ == Search::kJps || search_ == Search::kAstar) {
      const int32_t side = ((std::max(map.width, map.height) + 2 + 7) / 8) * 8;
      if (side > 16384) fail("the map does not fit an area of at most 16384 cells a side");
      CreateArea(side);
      // Area cell (x, y) holds map cell (x - 1, y - 1); every area cell
      // outside the map is a wall, so that the map is ringed by walls
      // whatever the margin the multiple of 8 leaves.
      for (int32_t y = 1; y + 1 < side; ++y) {
        for (int32_t x = 1; x + 1 < side; ++x) {
          const bool in_map = x <= map.width && y <= map.height;
          if (!in_map || map.walls[static_cast<size_t>(y - 1) * static_cast<size_t>(map.width) +
                                   static_cast<size_t>(x - 1)]) {
            AddWall(x, y);
          }
        }
      }
      if (search_ == Search::kAstar) {
        context_ = A_NewPath();
        if (!context_) fail("A_NewPath failed");
      }
      PathList_Init(&path_);
    } else {
      if (corvath_grid_create(map.width, map.height, &grid_) != CORVATH_OK)
        fail("corvath_grid_create failed");
      if (corvath_grid_set_cells(grid_, map.walls.data(), static_cast<size_t>(map.width)) != CORVATH_OK) {
        fail("corvath_grid_set_cells failed");
      }
      if (corvath_search_create(&memory_) != CORVATH_OK) fail("corvath_search_create failed");
      query_ = corvath_query_init();
      query_.method = CORVATH_METHOD_SHORTEST;
      query_.rule = search_ == Search::kShortestPass ? CORVATH_RULE_PASS_CORNER : CORVATH_RULE_NO_CORNER_CUT;
      // Queries would build the landmark distances in steps bounded in
      // time, so that how much of them the counted pass finds built, and
      // with it the count, would vary from run to run (more so under
      // valgrind's slowness): built in full here. The jump point search's
      // maps, which the area has no call to build, are complete after the
      // warm-up pass on these maps: its counts repeat exactly.
      const corvath_status prepared = corvath_grid_prepare(grid_, query_.method, query_.rule);
      if (prepared != CORVATH_OK) fail(std::string("corvath_grid_prepare: ") + corvath_status_name(prepared));
    }
  }

  ~Runner() {
    PathList_Free(&path_);
    corvath_search_free(memory_);
    corvath_grid_free(grid_);
  }

  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // One pass over the problems. With `counted`, callgrind collects only
  // while a search runs, not while the path is read off.
  void run(const std::vector<Problem>& problems, std::vector<Answer>& answers, bool counted) {
    for (size_t i = 0; i < problems.size(); ++i) {
      if (counted) CALLGRIND_TOGGLE_COLLECT;
      const bool found = search(problems[i]);
      if (counted) CALLGRIND_TOGGLE_COLLECT;
      if (status_ != CORVATH_OK && status_ != CORVATH_NO_PATH) {
        fail(std::string("corvath_find_path: ") + corvath_status_name(status_));
      }
      answers[i] = found ? read_path() : Answer{};
    }
  }

 private:
  bool search(const Problem& p) {
    switch (search_) {
      case Search::kJps: return JPS_Fast(p.sx + 1, p.sy + 1, p.gx + 1, p.gy + 1, &path_) != 0;
      case Search::kAstar: return A_pathfind(context_, p.sx + 1, p.sy + 1, p.gx + 1, p.gy + 1, &path_) != 0;
      case Search::kShortestPass:
      case Search::kShortestNoCut:
        query_.start_x = p.sx, query_.start_y = p.sy, query_.goal_x = p.gx, query_.goal_y = p.gy;
        status_ = corvath_find_path(memory_, grid_, &query_);
        return status_ == CORVATH_OK;
    }
    return false;
  }

  // The steps of the path the latest search found.
  Answer read_path() {
    Answer answer;
    answer.found = true;
    if (search_ == Search::kJps || search_ == Search::kAstar) {
      PathList_Reset(&path_);
      PathPoint previous, point;
      if (!PathList_Next(&path_, &previous)) return answer;
      while (PathList_Next(&path_, &point)) {
        add_segment(answer, previous.X, previous.Y, point.X, point.Y);
        previous = point;
      }
      return answer;
    }
    const corvath_point* points = nullptr;
    size_t count = 0;
    corvath_path_points(memory_, &points, &count);
    for (size_t k = 1; k < count; ++k)
      add_segment(answer, points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
    return answer;
  }

  Search search_;
  PathList path_{};
  PathContext* context_ = nullptr;
  corvath_grid* grid_ = nullptr;
  corvath_search* memory_ = nullptr;
  corvath_query query_{};
  corvath_status status_ = CORVATH_OK;  // of the latest shortest-path search
};

// FNV-1a over 64-bit words.
uint64_t mix(uint64_t hash, uint64_t word) {
  for (int byte = 0; byte < 8; ++byte) {
    hash ^= (word >> (8 * byte)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

const char* search_name(Search search) {
  switch (search) {
    case Search::kJps: return "jps";
    case Search::kAstar: return "astar";
    case Search::kShortestPass: return "shortest-pass";
    case Search::kShortestNoCut: return "shortest-nocut";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  if (!PROBE_MARKS_COUNTS) {
    std::fprintf(stderr, "instruction_probe: built without valgrind's callgrind.h: nothing is counted\n");
  }
  const MapCells map = load_map(options.map_path);
  std::vector<Problem> problems = load_scen(options.scen_path, map);
  if (options.first > 0 && static_cast<size_t>(options.first) < problems.size()) {
    problems.resize(static_cast<size_t>(options.first));
  } else if (options.last > 0 && static_cast<size_t>(options.last) < problems.size()) {
    problems.erase(problems.begin(), problems.end() - options.last);
  }

  Runner runner(options.search, map);
  std::vector<Answer> answers(problems.size());
  runner.run(problems, answers, false);  // warm-up: builds what the searches build lazily

  CALLGRIND_START_INSTRUMENTATION;
  runner.run(problems, answers, true);
  CALLGRIND_STOP_INSTRUMENTATION;

  uint64_t checksum = 0xcbf29ce484222325ull;
  size_t found = 0, differing = 0;
  double total = 0;
  for (size_t i = 0; i < answers.size(); ++i) {
    const Answer& a = answers[i];
    checksum = mix(mix(mix(checksum, a.found ? 1 : 0), a.straight), a.diagonal);
    const double length = static_cast<double>(a.straight) + std::sqrt(2.0) * static_cast<double>(a.diagonal);
    if (a.found) ++found, total += length;
    if (!a.found || std::fabs(length - problems[i].optimal) > 1e-2) ++differing;
  }
  std::printf("map %s (%d x %d), search %s, %zu problems (.scen lines %ld to %ld)\n",
              options.map_path.c_str(), map.width, map.height, search_name(options.search), problems.size(),
              problems.front().line, problems.back().line);
  std::printf("paths %zu of %zu, total length %.4f\n", found, problems.size(), total);
  // The .scen's lengths are those of the no-corner-cut rule.
  if (options.search == Search::kShortestNoCut) {
    std::printf("%zu of %zu not of the .scen's optimal length\n", differing, problems.size());
  }
  std::printf("checksum %016llx\n", static_cast<unsigned long long>(checksum));
  return 0;
}
