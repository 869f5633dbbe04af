// grid_memory: the heap a grid and its search memories hold, step by step,
// on grids of a few shapes, through the grid API alone.
//
//   grid_memory [--seed N]
//
// For each grid (16384 x 2, 4096 x 256, 1024 x 1024): 20 % of the cells are
// walls, chosen by std::mt19937 (each cell a wall when the next number is
// 0 mod 5), except the top row and the rightmost column, which stay free so
// that the queries' start (0, 0) and goal (width - 1, height - 1) are always
// joined. The heap in use is read (glibc's mallinfo2(): uordblks + hblkhd,
// all arenas; the libraries' memory pools take their blocks from calloc and
// realloc, so this sees them) after
//   - corvath_grid_create and corvath_grid_set_cells (the wall maps),
//   - one CORVATH_METHOD_SHORTEST query under PASS_CORNER, then one under
//     NO_CORNER_CUT, then one jump point query, each on a new search
//     memory: the derived maps the query builds plus its search memory,
//     and again once the search memory is freed, which splits the two (the
//     grid's part grows from query to query as each builds its own maps),
//   - corvath_grid_prepare for CORVATH_METHOD_SHORTEST under both rules,
//   - corvath_grid_free: what is still in use then is what the libraries
//     keep for later searches outside any search memory (counted above in
//     the grid's part).
// Each grid is measured in a child process of its own; each figure is the
// heap in use less what it was just before the grid was made, in MB (10^6
// bytes). Beside it, the growth of the resident set (from
// /proc/self/statm) at the same points: mallinfo2 counts a block that
// calloc took straight from mmap in full, touched or not, and the resident
// set shows how much of that the program really touched.
//
// It uses only the public grid header and the shared library, so that the
// same source builds against older trees of the toolkit.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/corvath_grid.h"

namespace {

struct Shape {
  int32_t width, height;
};

constexpr Shape kShapes[] = {{16384, 2}, {4096, 256}, {1024, 1024}};

// Between a child's step rows and its query rows.
constexpr char kSeparator = '\x1e';

int64_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}

// The resident set in bytes, when the system tells it.
std::optional<int64_t> resident() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (!file) return std::nullopt;
  long long size = 0, pages = 0;
  const int read = std::fscanf(file, "%lld %lld", &size, &pages);
  std::fclose(file);
  if (read != 2) return std::nullopt;
  return static_cast<int64_t>(pages) * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// One line of the table: the heap in use, and the part of it that a live
// search memory held (none: the line has no search memory).
struct Step {
  std::string what;
  int64_t heap = 0;
  std::optional<int64_t> search;
  std::optional<int64_t> resident;
};

struct QueryResult {
  const char* name;
  corvath_status status;
  double length;
  uint64_t expanded;
};

struct Report {
  Shape shape{};
  std::vector<Step> steps;
  std::vector<QueryResult> queries;
};

bool check(corvath_status status, const char* what) {
  if (status == CORVATH_OK) return true;
  std::fprintf(stderr, "grid_memory: %s: %s\n", what, corvath_status_name(status));
  return false;
}

// The walls of one grid, a byte per cell.
std::vector<uint8_t> make_walls(Shape shape, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> cells(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height));
  for (int32_t y = 0; y < shape.height; ++y) {
    for (int32_t x = 0; x < shape.width; ++x) {
      const bool wall = random() % 5 == 0 && y != 0 && x != shape.width - 1;
      cells[static_cast<size_t>(y) * static_cast<size_t>(shape.width) + static_cast<size_t>(x)] = wall;
    }
  }
  return cells;
}

class Meter {
 public:
  Meter() : heap_(heap_in_use()), resident_(resident()) {}

  Step read(std::string what) const {
    Step step{std::move(what), heap_in_use() - heap_, std::nullopt, std::nullopt};
    const auto now = resident();
    if (now && resident_) step.resident = *now - *resident_;
    return step;
  }

 private:
  int64_t heap_;
  std::optional<int64_t> resident_;
};

// One query on a new search memory: a line for the heap with the search
// memory alive, split by freeing it.
bool query(const corvath_grid* grid, Shape shape, corvath_method method, corvath_move_rule rule,
           const char* name, const Meter& meter, Report& report) {
  corvath_search* search = nullptr;
  if (!check(corvath_search_create(&search), "corvath_search_create")) return false;
  corvath_query q = corvath_query_init();
  q.start_x = 0, q.start_y = 0, q.goal_x = shape.width - 1, q.goal_y = shape.height - 1;
  q.method = method;
  q.rule = rule;
  QueryResult result{name, corvath_find_path(search, grid, &q), 0, 0};
  if (result.status != CORVATH_OK && result.status != CORVATH_NO_PATH) {
    std::fprintf(stderr, "grid_memory: %s query: %s\n", name, corvath_status_name(result.status));
    corvath_search_free(search);
    return false;
  }
  corvath_path_length(search, &result.length);
  corvath_search_expanded(search, &result.expanded);
  Step step = meter.read(std::string("+ ") + name + " query");
  corvath_search_free(search);
  const int64_t without = meter.read("").heap;
  step.search = step.heap - without;
  report.steps.push_back(step);
  report.queries.push_back(result);
  return true;
}

bool measure(Shape shape, uint32_t seed, Report& report) {
  report.shape = shape;
  const Meter meter;
  corvath_grid* grid = nullptr;
  if (!check(corvath_grid_create(shape.width, shape.height, &grid), "corvath_grid_create")) return false;
  {
    const std::vector<uint8_t> cells = make_walls(shape, seed);
    if (!check(corvath_grid_set_cells(grid, cells.data(), static_cast<size_t>(shape.width)),
               "corvath_grid_set_cells")) {
      corvath_grid_free(grid);
      return false;
    }
  }
  report.steps.push_back(meter.read("walls (create + set cells)"));
  const bool ok =
      query(grid, shape, CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER, "shortest, pass corner", meter,
            report) &&
      query(grid, shape, CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT, "shortest, no corner cut",
            meter, report) &&
      query(grid, shape, CORVATH_METHOD_JUMP_POINT, CORVATH_RULE_PASS_CORNER, "jump point", meter, report);
  if (ok) {
    // A failure to build everything is reported, and the figure kept: the
    // grid then holds what it could build.
    check(corvath_grid_prepare(grid, CORVATH_METHOD_SHORTEST, CORVATH_RULE_PASS_CORNER),
          "corvath_grid_prepare (shortest, pass corner)");
    check(corvath_grid_prepare(grid, CORVATH_METHOD_SHORTEST, CORVATH_RULE_NO_CORNER_CUT),
          "corvath_grid_prepare (shortest, no corner cut)");
    report.steps.push_back(meter.read("+ prepare (shortest, both rules)"));
  }
  corvath_grid_free(grid);
  report.steps.push_back(meter.read("grid freed"));
  return ok;
}

std::string megabytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// The table rows of one grid: the steps, then the queries.
std::pair<std::string, std::string> rows_of(const Report& r) {
  std::string steps, queries;
  char line[512];
  for (const Step& step : r.steps) {
    const bool freed = step.what == "grid freed";
    const std::string grid_part = step.search ? megabytes(step.heap - *step.search) : megabytes(step.heap);
    std::snprintf(line, sizeof line, "| %d x %d | %s | %s | %s | %s | %s |\n", r.shape.width, r.shape.height,
                  step.what.c_str(), megabytes(step.heap).c_str(), freed ? "" : grid_part.c_str(),
                  step.search ? megabytes(*step.search).c_str() : "",
                  step.resident ? megabytes(*step.resident).c_str() : "n/a");
    steps += line;
  }
  for (const QueryResult& q : r.queries) {
    std::snprintf(line, sizeof line, "| %d x %d | %s | %s | %.3f | %llu |\n", r.shape.width, r.shape.height,
                  q.name, corvath_status_name(q.status), q.length,
                  static_cast<unsigned long long>(q.expanded));
    queries += line;
  }
  return {steps, queries};
}

// Measures one grid in a child process and hands back its rows; nothing
// when it failed (the child has said why).
std::optional<std::pair<std::string, std::string>> measure_apart(Shape shape, uint32_t seed) {
  int ends[2];
  if (pipe(ends) != 0) {
    std::perror("grid_memory: pipe");
    return std::nullopt;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("grid_memory: fork");
    return std::nullopt;
  }
  if (child == 0) {
    close(ends[0]);
    Report report;
    const bool ok = measure(shape, seed, report);
    const auto [steps, queries] = rows_of(report);
    const std::string text = steps + kSeparator + queries;
    size_t done = 0;
    while (ok && done < text.size()) {
      const ssize_t wrote = write(ends[1], text.data() + done, text.size() - done);
      if (wrote <= 0) break;
      done += static_cast<size_t>(wrote);
    }
    close(ends[1]);
    std::fflush(nullptr);
    _exit(ok && done == text.size() ? 0 : 1);
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "grid_memory: the measurement of the %d x %d grid failed\n", shape.width,
                 shape.height);
    return std::nullopt;
  }
  const size_t split = text.find(kSeparator);
  if (split == std::string::npos) return std::nullopt;
  return std::make_pair(text.substr(0, split), text.substr(split + 1));
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t seed = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seed" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (error != std::errc() || end != value.data() + value.size()) {
        std::fprintf(stderr, "grid_memory: --seed needs a whole number from 0 to 4294967295\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "grid_memory: unknown option '%s'\nusage: grid_memory [--seed N]\n", argv[i]);
      return 2;
    }
  }

  // Each grid is measured in a child process of its own, so that what one
  // grid left in the heap or the resident set does not blur the next.
  std::string step_rows, query_rows;
  for (const Shape shape : kShapes) {
    const auto rows = measure_apart(shape, seed);
    if (!rows) return 1;
    step_rows += rows->first;
    query_rows += rows->second;
  }

  std::printf(
      "Heap in use (mallinfo2: uordblks + hblkhd), and the growth of the resident set, above what they were "
      "before the grid was made, MB (10^6 bytes); each grid in a process of its own. 20 %% walls "
      "(std::mt19937 "
      "seed %u), top row and rightmost column free; queries from (0, 0) to (width - 1, height - 1), each on "
      "a "
      "new search memory.\n\n",
      seed);
  std::printf("| grid | after | heap in use | grid's part | search memory's part | resident |\n");
  std::printf("|---|---|---:|---:|---:|---:|\n%s", step_rows.c_str());
  std::printf(
      "\nThe grid's part is what stays once the query's search memory is freed; it includes what the "
      "libraries keep for later searches outside any search memory, which is what the \"grid freed\" line "
      "still shows in use.\n");
  std::printf("\nThe queries:\n\n| grid | query | status | length | expanded |\n|---|---|---|---:|---:|\n%s",
              query_rows.c_str());
  return 0;
}
