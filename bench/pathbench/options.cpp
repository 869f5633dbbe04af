/*
 * Turns the command line into Options and checks the paths it names. describe registers every
 * option with a callback or variable that writes straight into the caller's Options; parse_options
 * runs CLI11 over the arguments and then applies the rules that join several options, which can
 * only be judged once all are read. A value refused in a callback travels as a CLI11 error until
 * parse_options turns it into the std::runtime_error its callers expect. usage goes through the
 * same describe, so the help text and the accepted options cannot drift apart. expand_inputs and
 * check_output_paths then hold the finished values against the file system.
 */
#include "bench/pathbench/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "bench/pathbench/results.h"
#include "bench/pathbench/scaled_map.h"

namespace pathbench {
namespace {

[[noreturn]] void bad(const std::string& what) { throw std::runtime_error(what + " (see --help)"); }

// A value that its option refuses; CLI11 puts the option's name in front.
[[noreturn]] void refuse(const std::string& why) { throw CLI::ValidationError(why); }

// Our own reading rather than CLI11's: that one takes "010" as octal, "0x10"
// as hexadecimal and "true" as 1.
int32_t parse_count(std::string_view text) {
  int32_t value = 0;
  // from_chars reports empty text and values beyond int32_t through `ec`, and stops early at
  // trailing text: "12x" leaves `ptr` at the x. A minus sign is accepted, so callers check the
  // lower bound themselves.
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size())
    refuse("\"" + std::string(text) + "\" is not a whole number");
  return value;
}

// A single number stands for a range of one bucket: "7" gives 7 to 7, "3-5" gives 3 to 5.
void parse_buckets(const std::string& text, Options& options) {
  // The first dash splits the text, so "-5" has an empty first half, which parse_count refuses.
  const size_t dash = text.find('-');
  if (dash == std::string::npos) {
    options.bucket_first = options.bucket_last = parse_count(text);
  } else {
    options.bucket_first = parse_count(std::string_view(text).substr(0, dash));
    options.bucket_last = parse_count(std::string_view(text).substr(dash + 1));
  }
  if (options.bucket_first < 0 || options.bucket_last < options.bucket_first)
    refuse("\"" + text + "\" is not a range FIRST-LAST with 0 <= FIRST <= LAST");
}

// Split by hand: CLI11's delimiter drops a trailing empty item ("4,"),
// which is a typo to report.
std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> items;
  size_t pos = 0;
  // The test is <= so that a trailing comma still yields its empty item. For "4," the first round
  // takes "4" and moves pos to 2, the size of the text; the second round adds "" and ends the
  // loop. Empty text gives one empty item.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    items.push_back(text.substr(pos, comma - pos));
    pos = comma + 1;
  }
  return items;
}

// Keeps the counts in the order given and drops repeats. "all" is replaced by its number first, so
// on 4 cores "4,all" measures 4 threads once. The list is cleared because a later --threads
// replaces an earlier one.
void parse_threads(const std::string& text, int32_t all_cores, Options& options) {
  options.thread_counts.clear();
  for (const std::string& item : comma_list(text)) {
    const int32_t count = item == "all" ? all_cores : parse_count(item);
    if (count < 1 || count > 1024) refuse(item + " is not between 1 and 1024");
    if (std::find(options.thread_counts.begin(), options.thread_counts.end(), count) ==
        options.thread_counts.end())
      options.thread_counts.push_back(count);
  }
}

// --versus RULES: JPS_Fast, the shortest-path search under the rules named
// and the reference.
void select_versus(const std::string& rules, Options& options) {
  if (rules != "toolkit" && rules != "no-corner-cut" && rules != "both")
    refuse("give toolkit, no-corner-cut or both");
  // From here on the rules are known to be one of three words, which lets the two shortest-path
  // flags be set by exclusion: "both" differs from either word tested below and so turns on both.
  options.versus = rules;
  for (bool& run : options.run_search) run = false;
  options.run_search[kJpsFast] = true;
  options.run_search[kShortest] = rules != "no-corner-cut";
  options.run_search[kShortestNoCut] = rules != "toolkit";
  options.run_search[kReference] = true;
}

// Runs exactly the searches listed. The flags start out all true, so they are cleared before the
// named ones are set; naming a search twice changes nothing.
void parse_searches(const std::string& text, Options& options) {
  for (bool& run : options.run_search) run = false;
  for (const std::string& item : comma_list(text)) {
    const auto* found = std::find(std::begin(kSearchNames), std::end(kSearchNames), item);
    if (found == std::end(kSearchNames))
      refuse(
          "unknown search \"" + item +
          "\" (JPS_Fast, A_pathfind, grid_jps, grid_astar, shortest, shortest_nocut, any_angle, reference)");
    // A name's position in kSearchNames is its index in run_search, so the table must keep the
    // order of SearchId.
    options.run_search[found - std::begin(kSearchNames)] = true;
  }
}

// Both bounds are included. Text that is no number gets parse_count's message, and a number out of
// range gets `refusal`.
int32_t parse_in_range(const std::string& text, int32_t low, int32_t high, const char* refusal) {
  const int32_t value = parse_count(text);
  if (value < low || value > high) refuse(refusal);
  return value;
}

// Usage line first, then what the tool does, as a man page reads.
class UsageFirst : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    return make_usage(app, name) + make_description(app) + make_positionals(app) + make_groups(app, mode) +
           "\n" + make_footer(app);
  }
  // The inputs' name says all: no "TEXT ... REQUIRED" after it.
  std::string make_option_opts(const CLI::Option* opt) const override {
    return opt->get_positional() ? "..." : CLI::Formatter::make_option_opts(opt);
  }
};

// The options a value option has in common: the placeholder shown in the
// help and, as before, the last of several values winning. The value is
// read by `read`, which runs on every occurrence, so a bad early one is
// still refused.
template <typename Read>
CLI::Option* value_option(CLI::App& app, const char* name, const char* placeholder, const char* help,
                          Read read) {
  // The empty callback stores nothing; all the work happens in `read`. As that runs for each
  // occurrence in turn, a reader has to overwrite what an earlier one stored, not add to it.
  return app.add_option(name, CLI::callback_t{}, help)
      ->type_name(placeholder)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->each(read);
}

// The command line as CLI11 sees it, writing into `options`. The flags
// whose meaning depends on others (--no-reference) go to `no_reference`.
void describe(CLI::App& app, Options& options, bool& no_reference, int32_t all_cores) {
  // The callbacks registered below hold references to `options`, and the flag holds one to
  // `no_reference`, so both must outlive the parse. `all_cores` is copied.
  app.formatter(std::make_shared<UsageFirst>());
  app.get_formatter()->column_width(20);
  app.description(
      "Runs every problem of NAME.map.scen (found beside NAME.map) with JPS_Fast,\n"
      "A_pathfind, the same two through the grid API (grid_jps, grid_astar), the\n"
      "grid API's shortest-path search under the toolkit's rule (shortest) and\n"
      "without corner cutting (shortest_nocut), the exact any-angle search\n"
      "(any_angle, corner points), and the bench's optimal reference\n"
      "A*, taking turns in blocks of 50 problems; validates every path under its\n"
      "rule, holds shortest to the reference's length and shortest_nocut to the\n"
      "scenario file's (1e-4 relative, every line), and prints timings, nodes\n"
      "expanded and path quality per map. With --scale K, each map is scaled\n"
      "and runs seeded pairs instead of its scenario file.");
  app.footer(
      "A map whose files cannot be read, or whose problems --buckets leaves out\n"
      "entirely, is reported and skipped; the other maps still run.\n"
      "Exit status: 0 all paths valid, 1 a path or a result was wrong, 2 bad\n"
      "input or command line (an output path that cannot be written is found\n"
      "before the run), or a map was skipped.");
  app.set_help_flag();  // added again last, to close the list as it always did

  // The one required option. parse_options reports any RequiredError as a missing map or folder,
  // so a second required option would need its own message there.
  app.add_option("MAP.map|FOLDER", options.inputs,
                 "a NAME.map with NAME.map.scen beside it, or a\n"
                 "folder standing for every such pair in it (name order)")
      ->required();
  value_option(app, "--buckets", "A-B", "only the problems of buckets A to B (or --buckets A)",
               [&options](const std::string& text) { parse_buckets(text, options); });
  struct Output {
    const char* name;
    std::string* path;
    const char* help;
  };
  // The four reports differ only in name, target and help text. The callback copies the `path`
  // pointer out of the entry, because this table is gone by the time CLI11 parses.
  const Output outputs[] = {
      {"--csv", &options.csv_path, "per map and search figures as CSV ('-' = stdout)"},
      {"--json", &options.json_path, "everything as JSON ('-' = stdout)"},
      {"--markdown", &options.markdown_path, "the full table as Markdown ('-' = stdout)"},
      {"--summary", &options.summary_path, "a short Markdown table: medians and path quality"}};
  for (const Output& output : outputs)
    value_option(app, output.name, "FILE", output.help,
                 [path = output.path](const std::string& text) { *path = text; });
  value_option(app, "--plot", "FILE.png", "median time per bucket, drawn with gnuplot",
               [&options](const std::string& text) {
                 // The reports take "-" as standard output, and check_output_paths passes over it,
                 // so a picture has to refuse it here.
                 if (text == "-") refuse("\"-\" is not a file name (a picture cannot go to stdout)");
                 options.plot_path = text;
               });
  value_option(app, "--threads", "LIST", "also measure throughput on N threads, e.g. 1,2,4,all",
               [&options, all_cores](const std::string& text) { parse_threads(text, all_cores, options); });
  value_option(app, "--searches", "LIST",
               "run only these of JPS_Fast,A_pathfind,grid_jps,\n"
               "grid_astar,shortest,shortest_nocut,any_angle,\n"
               "reference (for profiling; without the reference\n"
               "only shortest_nocut and any_angle are judged against\n"
               "an optimum, the scenario file's)",
               [&options](const std::string& text) { parse_searches(text, options); });
  value_option(app, "--unreachable", "N",
               "also time N seeded start/goal pairs in different\n"
               "regions per map (both searches and the fill), and\n"
               "the upkeep of the region labels",
               [&options](const std::string& text) {
                 // Zero is refused because it is the field's default and means that the option was
                 // not given.
                 options.unreachable_pairs =
                     parse_in_range(text, 1, 1000000, "give a count between 1 and 1000000");
               });
  // Writes the same run_search flags as --searches. parse_options therefore allows only one of the
  // two, once, although value_option itself accepts repeats.
  value_option(app, "--versus", "RULES",
               "the same as --searches JPS_Fast,shortest,reference\n"
               "(toolkit), JPS_Fast,shortest_nocut,reference\n"
               "(no-corner-cut) or all four (both)",
               [&options](const std::string& text) { select_versus(text, options); });
  value_option(app, "--rounds", "N",
               "timed passes over the problems, 1 to 100 (1); a\n"
               "problem's time is its median over the passes",
               [&options](const std::string& text) {
                 options.rounds = parse_in_range(text, 1, 100, "give 1 to 100");
               });
  value_option(app, "--scale", "K",
               "scale every map by K, 2 to 64 (each cell a K x K\n"
               "block; scaled sides up to 16384, JPS_Fast and\n"
               "A_pathfind left out above 16382), and run seeded\n"
               "pairs instead of its .scen file (none needed):\n"
               "their optimal lengths without corner cutting come\n"
               "from the reference before timing",
               [&options](const std::string& text) {
                 // Zero in `scale` means an unscaled run, which parse_options relies on when it
                 // tests for --scale. The message spells the bounds out, so it must change along
                 // with kMinScale and kMaxScale.
                 options.scale =
                     parse_in_range(text, kMinScale, kMaxScale, "give a whole number from 2 to 64");
               });
  value_option(app, "--pairs", "N",
               "with --scale: start/goal pairs per map, each in one\n"
               "region, 1 to 1000000 (600)",
               [&options](const std::string& text) {
                 options.pairs = parse_in_range(text, 1, 1000000, "give a count between 1 and 1000000");
               });
  value_option(app, "--seed", "S", "with --scale: the pairs' seed, 0 to 4294967295 (1)",
               [&options](const std::string& text) {
                 // parse_count stops at 2147483647, while a seed may use all 32 bits. Reading into
                 // an unsigned value also makes from_chars reject a minus sign, and 4294967296 is
                 // refused as out of range.
                 uint32_t value = 0;
                 auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
                 if (ec != std::errc() || ptr != text.data() + text.size())
                   refuse("\"" + text + "\" is not a whole number from 0 to 4294967295");
                 options.seed = value;
               });
  // Kept apart from run_search because --searches and --versus rewrite those flags; parse_options
  // applies it after both.
  app.add_flag("--no-reference", no_reference,
               "leave the reference out of the searches chosen (it\n"
               "takes most of a run; toolkit-rule lengths then go\n"
               "unchecked against the optimum)");
  // This flag, --fields and --nearest each replace the usual run. parse_options refuses two of
  // them together, and any of them with --scale.
  app.add_flag("--terrain", options.terrain,
               "time the shortest-path method on each pair with no\n"
               "cost layer, a layer of ones, a seeded smooth field\n"
               "of 1 to 8 and the field with 10 % of cells at 20,\n"
               "under the four move rules (--seed: the field's)");
  app.add_flag("--fields", options.fields,
               "time whole distance fields from seeded cells of each\n"
               "map (ns per free cell) under the four move rules,\n"
               "without costs and with the smooth field (--seed)");
  app.add_flag("--nearest", options.nearest,
               "time the nearest of 1, 8 and 64 seeded goals from\n"
               "seeded starts of each map beside a single query to\n"
               "the goal found, same run (--seed, --rounds)");
  app.add_flag("--quiet", options.quiet, "no progress line");
  app.add_flag("--skip-if-missing", options.skip_if_missing, "exit with 77 when an input does not exist");
  app.set_help_flag("-h,--help", "this text");
}

}  // namespace

// The Options and the flag exist only for describe to bind to. The core count of 1 is a filler: it
// is used when --threads is read and does not appear in the help.
std::string usage() {
  Options options;
  bool no_reference = false;
  CLI::App app("", "pathbench");
  describe(app, options, no_reference, 1);
  return app.help();
}

Options parse_options(const std::vector<std::string>& args, int32_t all_cores) {
  Options options;
  bool no_reference = false;
  CLI::App app("", "pathbench");
  describe(app, options, no_reference, all_cores);
  // CallForHelp and RequiredError both derive from ParseError, so their handlers must stand before
  // the general one. Help returns at once and skips the checks that join several options, which is
  // why it works without a map.
  try {
    app.parse(std::vector<std::string>(args.rbegin(), args.rend()));  // CLI11 takes them last first
  } catch (const CLI::CallForHelp&) {
    options.help = true;
    return options;
  } catch (const CLI::RequiredError&) {
    bad("no map or folder given");  // the inputs are the one thing required
  } catch (const CLI::ParseError& e) {
    bad(e.what());
  }
  // Either option chooses every search, so a second choice would silently
  // undo the first.
  if (app.count("--searches") + app.count("--versus") > 1) bad("give one of --searches and --versus, once");
  // Two reports on standard output would run into each other. --plot is not counted, as its
  // callback has already refused "-".
  int stdout_users = 0;
  for (const std::string* path :
       {&options.csv_path, &options.json_path, &options.markdown_path, &options.summary_path})
    stdout_users += *path == "-";
  if (stdout_users > 1)
    bad("only one of --csv, --json, --markdown and --summary can write to standard output");
  if (options.terrain && options.scale > 0) bad("--terrain runs the maps as they are: leave out --scale");
  if (options.fields && options.scale > 0) bad("--fields runs the maps as they are: leave out --scale");
  if (options.nearest && options.scale > 0) bad("--nearest runs the maps as they are: leave out --scale");
  // The flags add up as 0 or 1 each, so a sum of 2 or 3 means that more than one was given.
  if (options.fields + options.terrain + options.nearest > 1)
    bad("--fields, --terrain and --nearest are runs of their own: give one");
  // Asks whether the options were given rather than comparing values, because "--seed 1" equals
  // the default and would go unnoticed. The three special runs are let through since they draw
  // from the seed without any scaling.
  if (options.scale == 0 && !options.terrain && !options.fields && !options.nearest &&
      (app.count("--pairs") > 0 || app.count("--seed") > 0))
    bad("--pairs and --seed choose the pairs of a scaled map: give --scale K too");
  // Has to follow the parse so that it wins wherever it stood on the command line. "--searches
  // reference --no-reference" then leaves every flag false, which the next test reports; with the
  // default choice seven searches remain.
  if (no_reference) options.run_search[kReference] = false;
  if (std::find(std::begin(options.run_search), std::end(options.run_search), true) ==
      std::end(options.run_search))
    bad("--no-reference leaves no search to run");
  return options;
}
void check_output_paths(const Options& options) {
  const std::pair<const char*, const std::string*> outputs[] = {{"--csv", &options.csv_path},
                                                                {"--json", &options.json_path},
                                                                {"--markdown", &options.markdown_path},
                                                                {"--summary", &options.summary_path},
                                                                {"--plot", &options.plot_path}};
  for (const auto& [option, path] : outputs) {
    // An empty path means that the option was not given, and standard output needs no trial.
    if (path->empty() || *path == "-") continue;
    struct stat before;
    // Must be asked before the open, which creates a missing file and would hide the difference.
    // Only a file that was not there before is unlinked below; removing any other would destroy an
    // earlier report.
    const bool existed = ::stat(path->c_str(), &before) == 0;
    // No O_TRUNC: an earlier report stays whole should the run fail.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      throw std::runtime_error(std::string(option) + ": cannot write " + *path + ": " + std::strerror(errno));
    ::close(fd);
    if (!existed) ::unlink(path->c_str());
  }
}

// Follows the order of the inputs and sorts only within each folder: "z.map maps" puts z.map ahead
// of everything in maps. Nothing is merged, so a map named directly and found again through its
// folder is listed twice.
std::vector<std::string> expand_inputs(const std::vector<std::string>& inputs, bool need_scenarios) {
  namespace fs = std::filesystem;
  std::vector<std::string> maps;
  for (const std::string& input : inputs) {
    // The error_code forms return false instead of throwing, so a path that does not exist fails
    // both tests and reaches the message at the end of the chain.
    std::error_code error;
    if (fs::is_directory(input, error)) {
      std::vector<std::string> found;
      // Kept apart from `error`, which the scenario test in the loop overwrites. If the folder
      // cannot be opened the loop has no entries, so this is checked before `found.empty()`, or
      // the failure would read as a folder without maps.
      std::error_code list_error;
      for (const fs::directory_entry& entry : fs::directory_iterator(input, list_error)) {
        const std::string path = entry.path().string();
        // The scenario name is the whole map name with .scen added: arena.map needs
        // arena.map.scen. A map without one is passed over silently here, whereas a map named
        // directly is an error.
        if (entry.path().extension() == ".map" &&
            (!need_scenarios || fs::is_regular_file(path + ".scen", error)))
          found.push_back(path);
      }
      if (list_error) throw std::runtime_error(input + ": cannot list the folder: " + list_error.message());
      if (found.empty())
        throw std::runtime_error(input + (need_scenarios ? ": no NAME.map with a NAME.map.scen in this folder"
                                                         : ": no NAME.map in this folder"));
      // directory_iterator promises no order, so sorting is what makes two runs over a folder list
      // its maps alike.
      std::sort(found.begin(), found.end());
      maps.insert(maps.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(input, error)) {
      if (need_scenarios && !fs::is_regular_file(input + ".scen", error))
        throw std::runtime_error(input + ": no scenario file " + input + ".scen beside it");
      maps.push_back(input);
    } else {
      // Also reached by paths that exist but are neither a folder nor a regular file, such as a
      // pipe.
      throw std::runtime_error(input + ": no such map file or folder");
    }
  }
  return maps;
}

}  // namespace pathbench
