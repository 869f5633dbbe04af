/*
 * Checks how a command line becomes an Options value and what is done with the paths it names.
 * parse_options takes the arguments without a program name, plus the thread count that "all"
 * stands for, and throws std::runtime_error on bad input. expand_inputs turns maps and folders
 * into a list of map files, and check_output_paths tries the report paths. The refusal tests look
 * for a fragment of the message, so a case passes only on the intended error. The last two tests
 * use real files in a temporary folder and remove it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bench/pathbench/options.h"

using namespace pathbench;

// Inputs may stand between options: "a.map" and "dir" come before the last flag and are kept in
// order.
TEST(Options, ReadsEveryOption) {
  const Options o = parse_options(
      {"--buckets", "3-7",           "--csv", "-",      "--json", "r.json",           "--markdown",
       "t.md",      "--summary",     "s.md",  "--plot", "p.png",  "--threads",        "1,2,all,2",
       "--quiet",   "--unreachable", "25",    "a.map",  "dir",    "--skip-if-missing"},
      16);
  EXPECT_EQ(o.bucket_first, 3);
  EXPECT_EQ(o.bucket_last, 7);
  EXPECT_EQ(o.csv_path, "-");
  EXPECT_EQ(o.json_path, "r.json");
  EXPECT_EQ(o.markdown_path, "t.md");
  EXPECT_EQ(o.summary_path, "s.md");
  EXPECT_EQ(o.plot_path, "p.png");
  // "1,2,all,2" becomes 1, 2, 16: "all" takes the second argument of parse_options, and the
  // repeated 2 is dropped.
  EXPECT_EQ(o.thread_counts, (std::vector<int32_t>{1, 2, 16}));
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.skip_if_missing);
  EXPECT_EQ(o.unreachable_pairs, 25);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.map", "dir"}));
  // A single number is a range of one bucket.
  const Options single = parse_options({"--buckets", "4", "m.map"}, 2);
  EXPECT_EQ(single.bucket_first, 4);
  EXPECT_EQ(single.bucket_last, 4);
  const Options all = parse_options({"m.map"}, 2);
  EXPECT_FALSE(all.quiet);
  EXPECT_FALSE(all.skip_if_missing);
  EXPECT_EQ(all.bucket_first, 0);
  EXPECT_EQ(all.bucket_last, INT32_MAX);
  EXPECT_TRUE(all.thread_counts.empty());
  EXPECT_EQ(all.unreachable_pairs, 0);
  for (int s = 0; s < kSearchCount; ++s) EXPECT_TRUE(all.run_search[s]) << kSearchNames[s];
  // A --searches list replaces the default of all searches, so those not named are off.
  const Options some = parse_options({"--searches", "reference,JPS_Fast,grid_jps", "m.map"}, 2);
  EXPECT_TRUE(some.run_search[kJpsFast]);
  EXPECT_FALSE(some.run_search[kAPathfind]);
  EXPECT_TRUE(some.run_search[kGridJps]);
  EXPECT_FALSE(some.run_search[kGridAstar]);
  EXPECT_TRUE(some.run_search[kReference]);
  EXPECT_FALSE(some.run_search[kShortest]);
  EXPECT_EQ(some.rounds, 1);
}

// Numbers are read in decimal ("010" is ten, not eight), a repeated option
// keeps its last value, "=" joins an option to its value, and "--" ends
// the options, for a map whose name starts with a dash.
TEST(Options, ReadsValuesAsTheyAreWritten) {
  const Options o = parse_options({"--rounds", "010", "--threads", "8", "--threads", "3,1", "--csv", "a.csv",
                                   "--csv", "b.csv", "--buckets=2-5", "--", "-odd.map"},
                                  4);
  EXPECT_EQ(o.rounds, 10);
  // The later list replaces the earlier one whole and keeps its order: 8 is not merged in, and the
  // numbers are not sorted.
  EXPECT_EQ(o.thread_counts, (std::vector<int32_t>{3, 1}));
  EXPECT_EQ(o.csv_path, "b.csv");
  EXPECT_EQ(o.bucket_first, 2);
  EXPECT_EQ(o.bucket_last, 5);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"-odd.map"}));
  const Options stdout_csv = parse_options({"--csv", "-", "-"}, 4);  // "-" alone is an input
  EXPECT_EQ(stdout_csv.csv_path, "-");
  EXPECT_EQ(stdout_csv.inputs, (std::vector<std::string>{"-"}));
}

// --help needs no map, and the text names every option.
TEST(Options, HelpNeedsNoMap) {
  for (const char* flag : {"--help", "-h"}) {
    // No input is given, which without the flag would be refused as "no map or folder given".
    const Options o = parse_options({flag}, 4);
    EXPECT_TRUE(o.help) << flag;
  }
  EXPECT_FALSE(parse_options({"m.map"}, 4).help);
  const std::string text = usage();
  // The fragments are matched with their spacing, so the test is tied to the layout of the help
  // text, as in "-h,--help" without a space.
  for (const char* option :
       {"--buckets A-B",     "--csv FILE",     "--json FILE",     "--markdown FILE",   "--summary FILE",
        "--plot FILE.png",   "--threads LIST", "--searches LIST", "--unreachable N",   "--versus RULES",
        "--rounds N",        "--no-reference", "--quiet",         "--skip-if-missing", "-h,--help",
        "MAP.map|FOLDER...", "Exit status",    "--scale K",       "--pairs N",         "--seed S"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(Options, VersusChoosesJpsFastTheShortestSearchAndTheReference) {
  struct Case {
    std::vector<std::string> args;
    std::vector<int> searches;
    int32_t rounds;
  };
  // The expected searches are in index order, because the loop below collects them by rising
  // index: "shortest_nocut,shortest" still gives kShortest first. --no-reference takes only
  // kReference out of the set chosen by --versus or by default, and rounds stay 1 unless given.
  const Case cases[] = {
      {{"--versus", "toolkit"}, {kJpsFast, kShortest, kReference}, 1},
      {{"--versus", "no-corner-cut", "--rounds", "3"}, {kJpsFast, kShortestNoCut, kReference}, 3},
      {{"--versus", "both", "--no-reference"}, {kJpsFast, kShortest, kShortestNoCut}, 1},
      {{"--searches", "shortest_nocut,shortest"}, {kShortest, kShortestNoCut}, 1},
      {{"--no-reference", "--rounds", "100"},
       {kJpsFast, kAPathfind, kGridJps, kGridAstar, kShortest, kShortestNoCut, kAnyAngle},
       100},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("m.map");
    const Options o = parse_options(args, 2);
    std::vector<int> chosen;
    for (int s = 0; s < kSearchCount; ++s)
      if (o.run_search[s]) chosen.push_back(s);
    EXPECT_EQ(chosen, c.searches) << args[0] << " " << args[1];
    EXPECT_EQ(o.rounds, c.rounds);
  }
}

TEST(Options, ScaleChoosesSeededPairs) {
  struct Case {
    std::vector<std::string> args;
    int32_t scale, pairs;
    uint32_t seed;
  };
  // Scale 0 means that --scale was absent, since a given 0 is refused. The last two rows reach the
  // limits, 64 for the scale, 4294967295 and 0 for the seed and 1000000 for the pairs, and show
  // that --seed may precede --scale.
  const Case cases[] = {
      {{}, 0, 600, 1},
      {{"--scale", "2"}, 2, 600, 1},
      {{"--scale", "64", "--pairs", "50", "--seed", "4294967295"}, 64, 50, 4294967295u},
      {{"--seed", "0", "--scale", "4", "--pairs", "1000000"}, 4, 1000000, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("m.map");
    const Options o = parse_options(args, 2);
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.pairs, c.pairs);
    EXPECT_EQ(o.seed, c.seed);
  }
}

TEST(Options, RejectsBadCommandLinesWithAClearMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // A range is split at its first dash, so "-3" has an empty first number and "1-2-3" leaves "2-3"
  // as the second. Empty list entries are refused too, as in "2,,4" and "4,". In {"--scale",
  // "m.map"} the option takes the map as its value, so the complaint is about the number and not
  // about a missing map. 99999999999 does not fit 32 bits and counts as no whole number, while -5
  // pairs is read as a number and fails the range.
  const Case cases[] = {
      {{}, "no map or folder given"},
      {{"--frobnicate", "m.map"}, "The following argument was not expected: --frobnicate"},
      {{"-x", "m.map"}, "The following argument was not expected: -x"},
      {{"m.map", "--buckets"}, "--buckets: 1 required A-B missing"},
      {{"m.map", "--json"}, "--json: 1 required FILE missing"},
      {{"--buckets", "5-1", "m.map"}, "--buckets: \"5-1\" is not a range"},
      {{"--buckets", "-3", "m.map"}, "--buckets: \"\" is not a whole number"},
      {{"--buckets", "a-b", "m.map"}, "--buckets: \"a\" is not a whole number"},
      {{"--buckets", "1-2-3", "m.map"}, "\"2-3\" is not a whole number"},
      {{"--threads", "0", "m.map"}, "--threads: 0 is not between 1 and 1024"},
      {{"--threads", "2,,4", "m.map"}, "--threads: \"\" is not a whole number"},
      {{"--threads", "many", "m.map"}, "\"many\" is not a whole number"},
      {{"--threads", "4,", "m.map"}, "--threads: \"\" is not a whole number"},
      {{"--unreachable", "0", "m.map"}, "--unreachable: give a count between 1 and 1000000"},
      {{"--csv", "-", "--json", "-", "m.map"}, "only one of --csv, --json, --markdown and --summary"},
      {{"--markdown", "-", "--summary", "-", "m.map"}, "can write to standard output"},
      {{"--plot", "-", "m.map"}, "--plot: \"-\" is not a file name"},
      {{"--searches", "JPS_Fast,Dijkstra", "m.map"}, "--searches: unknown search \"Dijkstra\""},
      {{"--versus", "diagonal", "m.map"}, "--versus: give toolkit, no-corner-cut or both"},
      {{"--versus", "both", "--searches", "JPS_Fast", "m.map"}, "give one of --searches and --versus"},
      {{"--searches", "JPS_Fast", "--searches", "grid_jps", "m.map"}, "give one of --searches and --versus"},
      {{"--versus", "both", "--versus", "toolkit", "m.map"}, "give one of --searches and --versus"},
      {{"--searches", "reference", "--no-reference", "m.map"}, "--no-reference leaves no search to run"},
      {{"--rounds", "0", "m.map"}, "--rounds: give 1 to 100"},
      // An earlier bad value is refused even though a later one wins.
      {{"--rounds", "0", "--rounds", "3", "m.map"}, "--rounds: give 1 to 100"},
      // Whole numbers are decimal and nothing else.
      {{"--rounds", "0x10", "m.map"}, "--rounds: \"0x10\" is not a whole number"},
      {{"--rounds", "true", "m.map"}, "--rounds: \"true\" is not a whole number"},
      {{"--unreachable", " 5", "m.map"}, "--unreachable: \" 5\" is not a whole number"},
      {{"--unreachable", "99999999999", "m.map"}, "\"99999999999\" is not a whole number"},
      {{"--scale", "1", "m.map"}, "--scale: give a whole number from 2 to 64"},
      {{"--scale", "65", "m.map"}, "--scale: give a whole number from 2 to 64"},
      {{"--scale", "0", "m.map"}, "--scale: give a whole number from 2 to 64"},
      {{"--scale", "2.5", "m.map"}, "--scale: \"2.5\" is not a whole number"},
      {{"--scale", "m.map"}, "--scale: \"m.map\" is not a whole number"},
      {{"--scale", "2", "--pairs", "0", "m.map"}, "--pairs: give a count between 1 and 1000000"},
      {{"--scale", "2", "--pairs", "-5", "m.map"}, "--pairs: give a count between 1 and 1000000"},
      {{"--scale", "2", "--seed", "-1", "m.map"},
       "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
      {{"--scale", "2", "--seed", "4294967296", "m.map"}, "--seed: \"4294967296\" is not a whole number"},
      {{"--pairs", "50", "m.map"}, "--pairs and --seed choose the pairs of a scaled map: give --scale K too"},
      {{"--seed", "3", "m.map"}, "give --scale K too"},
  };
  for (const Case& c : cases) {
    // Stays as it is when nothing is thrown, and no expected message occurs in it, so an accepted
    // command line fails the check.
    std::string error = "(no error)";
    try {
      parse_options(c.args, 4);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Options, FolderStandsForItsPairsInNameOrder) {
  namespace fs = std::filesystem;
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("pathbench_options_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The content "x" is not a map, so expand_inputs has to go by names alone.
  for (const char* name : {"b.map", "b.map.scen", "a.map", "a.map.scen", "lonely.map", "notes.txt"})
    std::ofstream(dir / name) << "x";
  // b.map was written first, so the expected order comes from sorting. lonely.map has no scenario
  // file and is passed over without an error when its folder is given.
  EXPECT_EQ(expand_inputs({dir.string()}),
            (std::vector<std::string>{(dir / "a.map").string(), (dir / "b.map").string()}));
  EXPECT_EQ(expand_inputs({(dir / "b.map").string()}), (std::vector<std::string>{(dir / "b.map").string()}));
  struct Case {
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {(dir / "lonely.map").string(), "no scenario file"},
      {(dir / "missing.map").string(), "no such map file or folder"},
      {(dir / "empty").string(), "no NAME.map with a NAME.map.scen"},
  };
  // Made only now, before the cases run; the listing of the parent folder below must not include
  // it.
  fs::create_directories(dir / "empty");
  // Scaled maps run seeded pairs: a map needs no scenario file.
  EXPECT_EQ(expand_inputs({dir.string()}, false),
            (std::vector<std::string>{(dir / "a.map").string(), (dir / "b.map").string(),
                                      (dir / "lonely.map").string()}));
  EXPECT_EQ(expand_inputs({(dir / "lonely.map").string()}, false),
            (std::vector<std::string>{(dir / "lonely.map").string()}));
  for (const Case& c : cases) {
    std::string error = "(no error)";
    try {
      // The second argument is left at its default, so a scenario file is required, and
      // lonely.map, named directly, is an error rather than skipped.
      expand_inputs({c.input});
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

// Output paths are tried before the run: each bad one is named with the
// system's reason, and trying leaves no file behind and no file changed.
TEST(Options, OutputPathsThatCannotBeWrittenAreRefusedBeforeTheRun) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pathbench_outputs_" + std::to_string(::getpid()));
  fs::create_directories(dir / "a_folder");
  // The temporary stream closes at the end of the statement, so the text is on disk before any
  // path is tried.
  std::ofstream(dir / "a_file") << "earlier report";
  struct Case {
    const char* option;
    std::string path;
    std::string message;  // "" when the path is fine
  };
  // The bad paths differ in cause: a missing parent folder, a folder in place of a file, and a
  // file in place of a parent folder. The good ones are a new file, an existing file and "-" for
  // standard output.
  const Case cases[] = {
      {"--csv", (dir / "missing" / "out.csv").string(),
       "--csv: cannot write " + (dir / "missing" / "out.csv").string() + ": No such file or directory"},
      {"--json", (dir / "a_folder").string(),
       "--json: cannot write " + (dir / "a_folder").string() + ": Is a directory"},
      {"--markdown", (dir / "a_file" / "x.md").string(), ": Not a directory"},
      {"--summary", (dir / "missing" / "s.md").string(), "--summary: cannot write"},
      {"--plot", (dir / "missing" / "p.png").string(), "--plot: cannot write"},
      {"--csv", (dir / "new.csv").string(), ""},
      {"--csv", (dir / "a_file").string(), ""},
      {"--csv", "-", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.path);
    const Options options = parse_options({c.option, c.path, "m.map"}, 4);
    std::string error;
    try {
      check_output_paths(options);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // Every string contains the empty one, so a find would pass on any error; a good path needs
    // the exact comparison.
    if (c.message.empty())
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // new.csv was accepted above, so it must be gone again if trying the path created it.
  EXPECT_FALSE(fs::exists(dir / "new.csv"));
  std::ifstream kept(dir / "a_file");
  std::string text;
  // Opening the existing file with truncation would leave this line empty.
  std::getline(kept, text);
  EXPECT_EQ(text, "earlier report");
  fs::remove_all(dir);
}
