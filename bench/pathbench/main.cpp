// pathbench: the toolkit's searches on the grid benchmark maps.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/pathbench/bench_files.h"
#include "bench/pathbench/options.h"
#include "bench/pathbench/report.h"
#include "bench/pathbench/run_map.h"
#include "bench/pathbench/fields.h"
#include "bench/pathbench/nearest.h"
#include "bench/pathbench/terrain.h"

namespace {

// Exit statuses: problems found in results, input or output that failed (or maps that were
// skipped), and a run skipped because an input does not exist.
constexpr int kExitProblems = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitSkipped = 77;
constexpr size_t kProblemsShownPerMap = 20;

// Only the first processor's model is taken. Where the file cannot be opened the loop ends at once
// and the placeholder text stays.
std::string machine_text() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  std::string model = "unknown processor";
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " cores";
}

// Quotes a word only when it is empty or has a character outside the plain set, so that the
// recorded command can be pasted back into a shell.
std::string shell_quoted(const std::string& word) {
  if (!word.empty() &&
      word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./,=:+") ==
          std::string::npos)
    return word;
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
  // added and the string reopened: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Writes with `writer` to `path`, "-" meaning standard output.
template <typename Writer>
void write_to(const std::string& path, const pathbench::RunReport& run, Writer writer) {
  // An empty path means this report was not asked for.
  if (path.empty()) return;
  if (path == "-") {
    writer(std::cout, run);
    return;
  }
  std::ofstream out(path);
  if (!out) throw std::runtime_error(path + ": cannot write");
  writer(out, run);
  if (!out) throw std::runtime_error(path + ": write failed");
}

}  // namespace

// Settles options, inputs and output paths first, then either hands over to one of the three
// special modes or runs the searches map by map, collecting a report that is written out at the
// end.
int main(int argc, char** argv) {
  using namespace pathbench;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::vector<std::string> maps;
  try {
    // hardware_concurrency may return 0 when the count is not known; the parser is given at least
    // 1.
    options = parse_options(args, static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));
    if (options.help) {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    // Done before the inputs are expanded, so that one missing input ends the whole run with the
    // skip status and not as bad input.
    if (options.skip_if_missing)
      for (const std::string& input : options.inputs)
        if (!std::filesystem::exists(input)) {
          std::printf("pathbench: skipped: %s does not exist\n", input.c_str());
          return kExitSkipped;
        }
    maps = expand_inputs(options.inputs, options.scale == 0);
    // Comes before any map is run, so that a rejected path does not cost the measurements.
    check_output_paths(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pathbench: %s\n", e.what());
    return kExitBadInput;
  }

  // This mode and the two after it return from main themselves, so none of them fills the run
  // report or writes the CSV, JSON, Markdown, summary or plot outputs. If several are set, the
  // first tested here wins.
  if (options.fields) {
    try {
      const size_t problems = run_fields(maps, options, std::cout);
      if (problems > 0) std::fprintf(stderr, "pathbench: %zu problems found\n", problems);
      return problems > 0 ? kExitProblems : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pathbench: %s\n", e.what());
      return kExitBadInput;
    }
  }

  if (options.nearest) {
    try {
      const size_t problems = run_nearest(maps, options, std::cout);
      if (problems > 0) std::fprintf(stderr, "pathbench: %zu problems found\n", problems);
      return problems > 0 ? kExitProblems : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pathbench: %s\n", e.what());
      return kExitBadInput;
    }
  }

  if (options.terrain) {
    try {
      const size_t problems = run_terrain(maps, options, std::cout);
      if (problems > 0) std::fprintf(stderr, "pathbench: %zu problems found\n", problems);
      return problems > 0 ? kExitProblems : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pathbench: %s\n", e.what());
      return kExitBadInput;
    }
  }

  RunReport run;
  for (int i = 0; i < argc; ++i) run.command += (i ? " " : "") + shell_quoted(argv[i]);
  run.machine = machine_text();
  Progress progress;
  progress.enabled = !options.quiet;
  progress.map_count = static_cast<int>(maps.size());
  size_t problem_count = 0;
  // The text tables give way as soon as one report goes to standard output, so that a reader of
  // that report does not get both mixed.
  const bool text_to_stdout = options.csv_path != "-" && options.json_path != "-" &&
                              options.markdown_path != "-" && options.summary_path != "-";
  try {
    if (text_to_stdout) write_text_header(std::cout);
    for (size_t m = 0; m < maps.size(); ++m) {
      progress.map_index = static_cast<int>(m + 1);
      // Fresh for each map, so the limit on shown problems applies per map.
      std::vector<std::string> problems;
      try {
        // A throw leaves run.maps untouched, so a map ends up either there or in run.skipped. Only
        // runtime_error is caught here; others, such as bad_alloc, reach the outer handler and end
        // the run.
        run.maps.push_back(run_map(maps[m], options, progress, problems));
      } catch (const std::runtime_error& e) {
        // A bad pair costs only itself: the other maps still run.
        progress_done(progress);
        std::fprintf(stderr, "pathbench: skipped: %s\n", e.what());
        run.skipped.push_back(SkippedPair{base_name(maps[m]), e.what()});
        continue;
      }
      if (text_to_stdout) {
        progress_done(progress);
        write_text_map(std::cout, run.maps.back());
      }
      if (!problems.empty()) {
        progress_done(progress);
        // Limits what is printed, not what is counted: with 25 problems, 20 are shown, a line
        // tells of 5 more, and all 25 go into the total.
        for (size_t p = 0; p < problems.size() && p < kProblemsShownPerMap; ++p)
          std::fprintf(stderr, "pathbench: %s\n", problems[p].c_str());
        if (problems.size() > kProblemsShownPerMap)
          std::fprintf(stderr, "pathbench: ... and %zu more problems on %s\n",
                       problems.size() - kProblemsShownPerMap, maps[m].c_str());
        problem_count += problems.size();
      }
    }
    progress_done(progress);
    if (text_to_stdout) write_text_skipped(std::cout, run);
    // The reports are written once all maps are done, so an exception that ends the loop early
    // leaves none of them. They are written in turn, and a failure in one stops those after it.
    write_to(options.csv_path, run, write_csv);
    write_to(options.json_path, run, write_json);
    write_to(options.markdown_path, run, write_markdown);
    write_to(options.summary_path, run, write_summary);
    // With every map skipped there is nothing to plot.
    if (!options.plot_path.empty() && !run.maps.empty()) write_plot(options.plot_path, run);
  } catch (const std::exception& e) {
    progress_done(progress);
    std::fprintf(stderr, "pathbench: %s\n", e.what());
    return kExitBadInput;
  }
  if (problem_count > 0)
    std::fprintf(stderr, "pathbench: %zu problem%s found\n", problem_count, problem_count == 1 ? "" : "s");
  // Skipped maps outrank problems: a run with 3 problems and one skipped map prints both messages
  // but exits with 2, not 1.
  if (!run.skipped.empty()) {
    std::string names;
    for (const SkippedPair& pair : run.skipped) names += (names.empty() ? "" : ", ") + pair.map;
    std::fprintf(stderr, "pathbench: %zu of %zu pairs skipped: %s\n", run.skipped.size(), maps.size(),
                 names.c_str());
    return kExitBadInput;
  }
  return problem_count > 0 ? kExitProblems : 0;
}
