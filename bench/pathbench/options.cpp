/*
 * Turns the command line into an Options value and checks the files it names before any search
 * runs. parse_options works on the text alone; expand_inputs and check_output_paths then use its
 * result to consult the file system. Faults in the command line go through bad, which adds a
 * pointer to the help text, while file faults are thrown without it. When an option is repeated
 * the last one wins, whereas inputs add up in the order given.
 */
#include "bench/pathbench/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "bench/pathbench/results.h"

namespace pathbench {
namespace {

[[noreturn]] void bad(const std::string& what) { throw std::runtime_error(what + " (see --help)"); }

// The whole text must be a number that fits int32_t, so "", "12k" and "3 " are refused. A leading
// minus is accepted, which leaves the range check to each caller.
int32_t parse_count(std::string_view text, const std::string& option) {
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size())
    bad(option + ": \"" + std::string(text) + "\" is not a whole number");
  return value;
}

void parse_buckets(const std::string& text, Options& options) {
  // Splits at the first dash: "3-7" gives 3 and 7, and "3" alone gives 3 for both ends. "-5" has
  // an empty first part, which parse_count refuses.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    options.bucket_first = options.bucket_last = parse_count(text, "--buckets");
  } else {
    options.bucket_first = parse_count(std::string_view(text).substr(0, dash), "--buckets");
    options.bucket_last = parse_count(std::string_view(text).substr(dash + 1), "--buckets");
  }
  if (options.bucket_first < 0 || options.bucket_last < options.bucket_first)
    bad("--buckets: \"" + text + "\" is not a range FIRST-LAST with 0 <= FIRST <= LAST");
}

void parse_threads(const std::string& text, int32_t all_cores, Options& options) {
  // Drops the counts of an earlier --threads, so that lists do not add up.
  options.thread_counts.clear();
  size_t pos = 0;
  // The "<=" gives the piece after a last comma its own round: "1,2," ends with an empty item,
  // which parse_count refuses. With "<" a trailing comma, or an empty list, would go unnoticed.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(pos, comma - pos);
    const int32_t count = item == "all" ? all_cores : parse_count(item, "--threads");
    if (count < 1 || count > 1024) bad("--threads: " + item + " is not between 1 and 1024");
    // Keeps the first of equal counts and the order given, so "4,all" on a machine with 4 cores is
    // measured once.
    if (std::find(options.thread_counts.begin(), options.thread_counts.end(), count) ==
        options.thread_counts.end())
      options.thread_counts.push_back(count);
    pos = comma + 1;
  }
}

void parse_searches(const std::string& text, Options& options) {
  // All searches are on by default, so naming some first has to switch every one off.
  for (bool& run : options.run_search) run = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(pos, comma - pos);
    int found = -1;
    for (int s = 0; s < kSearchCount; ++s)
      if (item == kSearchNames[s]) found = s;
    if (found < 0)
      bad("--searches: unknown search \"" + item +
          "\" (JPS_Fast, A_pathfind, grid_jps, grid_astar, reference)");
    // The index found in kSearchNames is used directly for run_search, so the names must stand in
    // the order of SearchId.
    options.run_search[found] = true;
    pos = comma + 1;
  }
}

}  // namespace

// The option names here are written out again in the comparisons of parse_options, so the two have
// to change together.
const char* const kUsage =
    "usage: pathbench [options] MAP.map|FOLDER...\n"
    "Runs every problem of NAME.map.scen (found beside NAME.map) with JPS_Fast,\n"
    "A_pathfind, the same two through the grid API (grid_jps, grid_astar) and\n"
    "the bench's optimal reference A*, taking turns in blocks of 50 problems,\n"
    "validates every path and prints timings and path quality per map.\n"
    "  --buckets A-B     only the problems of buckets A to B (or --buckets A)\n"
    "  --csv FILE        per map and search figures as CSV ('-' = stdout)\n"
    "  --json FILE       everything as JSON ('-' = stdout)\n"
    "  --markdown FILE   the full table as Markdown ('-' = stdout)\n"
    "  --summary FILE    a short Markdown table: medians and path quality\n"
    "  --plot FILE.png   median time per bucket, drawn with gnuplot\n"
    "  --threads LIST    also measure throughput on N threads, e.g. 1,2,4,all\n"
    "  --searches LIST   run only these of JPS_Fast,A_pathfind,grid_jps,\n"
    "                    grid_astar,reference (for profiling; without the\n"
    "                    reference nothing is judged against the optimum)\n"
    "  --unreachable N   also time N seeded start/goal pairs in different\n"
    "                    regions per map (both searches and the fill), and\n"
    "                    the upkeep of the region labels\n"
    "  --quiet           no progress line\n"
    "  --skip-if-missing exit with 77 when an input does not exist\n"
    "  --help            this text\n"
    "A map whose files cannot be read, or whose problems --buckets leaves out\n"
    "entirely, is reported and skipped; the other maps still run.\n"
    "Exit status: 0 all paths valid, 1 a path or a result was wrong, 2 bad\n"
    "input or command line (an output path that cannot be written is found\n"
    "before the run), or a map was skipped.\n";

Options parse_options(const std::vector<std::string>& args, int32_t all_cores) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves the loop's own index on, so the value is not read again as an argument. It is taken as
    // it stands even when it starts with a dash, which is how "-" reaches the output paths.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) bad(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so a bad option beside it is still an error. The flag only
      // lifts the need for an input at the end.
      options.help = true;
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--skip-if-missing") {
      options.skip_if_missing = true;
    } else if (arg == "--buckets") {
      parse_buckets(value(), options);
    } else if (arg == "--csv") {
      options.csv_path = value();
    } else if (arg == "--json") {
      options.json_path = value();
    } else if (arg == "--markdown") {
      options.markdown_path = value();
    } else if (arg == "--summary") {
      options.summary_path = value();
    } else if (arg == "--plot") {
      options.plot_path = value();
      if (options.plot_path == "-") bad("--plot needs a file name");
    } else if (arg == "--searches") {
      parse_searches(value(), options);
    } else if (arg == "--threads") {
      parse_threads(value(), all_cores, options);
    } else if (arg == "--unreachable") {
      options.unreachable_pairs = parse_count(value(), "--unreachable");
      if (options.unreachable_pairs < 1 || options.unreachable_pairs > 1000000)
        bad("--unreachable: give a count between 1 and 1000000");
    } else if (arg.size() > 1 && arg[0] == '-') {
      bad("unknown option " + arg);
    } else {
      // A lone "-" also lands here, because the option test above asks for more than one
      // character.
      options.inputs.push_back(arg);
    }
  }
  int stdout_users = 0;
  for (const std::string* path :
       {&options.csv_path, &options.json_path, &options.markdown_path, &options.summary_path})
    stdout_users += *path == "-";
  // Two reports on one stream would run into each other and neither could be parsed.
  if (stdout_users > 1)
    bad("only one of --csv, --json, --markdown and --summary can write to standard output");
  if (options.inputs.empty() && !options.help) bad("no map or folder given");
  return options;
}

void check_output_paths(const Options& options) {
  const std::pair<const char*, const std::string*> outputs[] = {{"--csv", &options.csv_path},
                                                                {"--json", &options.json_path},
                                                                {"--markdown", &options.markdown_path},
                                                                {"--summary", &options.summary_path},
                                                                {"--plot", &options.plot_path}};
  for (const auto& [option, path] : outputs) {
    if (path->empty() || *path == "-") continue;
    struct stat before;
    // Must be known before the open below, since O_CREAT makes a missing file and the two cases
    // could not be told apart afterwards.
    const bool existed = ::stat(path->c_str(), &before) == 0;
    // No O_TRUNC: an earlier report stays whole should the run fail.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      throw std::runtime_error(std::string(option) + ": cannot write " + *path + ": " + std::strerror(errno));
    ::close(fd);
    // Removes only what this check itself created; a file that was there before keeps its content.
    if (!existed) ::unlink(path->c_str());
  }
}

std::vector<std::string> expand_inputs(const std::vector<std::string>& inputs) {
  namespace fs = std::filesystem;
  std::vector<std::string> maps;
  for (const std::string& input : inputs) {
    // With an error_code the file tests return false instead of throwing, so a missing input falls
    // through to the last branch and gets its message.
    std::error_code error;
    if (fs::is_directory(input, error)) {
      std::vector<std::string> found;
      // Kept apart from error, which the test of each entry overwrites. If the folder cannot be
      // opened the iterator starts at its end, the loop is skipped and the check below reports the
      // reason.
      std::error_code list_error;
      for (const fs::directory_entry& entry : fs::directory_iterator(input, list_error)) {
        const std::string path = entry.path().string();
        // The scenario name is the full map name plus ".scen": arena2.map needs arena2.map.scen. A
        // map without one is passed over here, but is an error when named directly.
        if (entry.path().extension() == ".map" && fs::is_regular_file(path + ".scen", error))
          found.push_back(path);
      }
      if (list_error) throw std::runtime_error(input + ": cannot list the folder: " + list_error.message());
      if (found.empty())
        throw std::runtime_error(input + ": no NAME.map with a NAME.map.scen in this folder");
      // A directory is listed in no particular order, so sorting keeps the order of maps the same
      // from run to run. Inputs themselves stay in command line order, and a map named twice is
      // run twice.
      std::sort(found.begin(), found.end());
      maps.insert(maps.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(input, error)) {
      if (!fs::is_regular_file(input + ".scen", error))
        throw std::runtime_error(input + ": no scenario file " + input + ".scen beside it");
      maps.push_back(input);
    } else {
      throw std::runtime_error(input + ": no such map file or folder");
    }
  }
  return maps;
}

}  // namespace pathbench
