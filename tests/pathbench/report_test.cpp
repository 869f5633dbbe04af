/*
 * Fills RunReport objects by hand, passes them to the report writers and checks the output,
 * without running a benchmark. The JSON is parsed back into an ordered_json, so the order of the
 * keys can be checked as well as the values. The CSV is split into lines whose ends are compared,
 * and the console and Markdown output is searched for fragments, which leaves the rest of those
 * layouts free to change. Figures that were never measured matter as much as those that were: they
 * must show as null, an empty field or a dash, depending on the format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pathbench/report.h"

using namespace pathbench;

namespace {

// Goes through the written text, so a broken escape or a bare nan ends the test with a parse
// exception before any value is compared.
nlohmann::ordered_json json_of(const RunReport& run) {
  std::ostringstream out;
  write_json(out, run);
  return nlohmann::ordered_json::parse(out.str());  // throws on a report that is not JSON
}

// Relies on ordered_json keeping keys in the order they were read; the plain json type would sort
// them and hide a changed layout.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

}  // namespace

// Strings of any bytes stay one valid JSON string each: quotes, backslashes
// and control characters escaped, UTF-8 kept, and a byte that is not UTF-8
// (a path in another encoding) replaced rather than failing the report.
TEST(Report, JsonKeepsEveryStringReadable) {
  struct Case {
    std::string text;
    std::string read_back;
  };
  // The lone \xff must come back as U+FFFD, the bytes ef bf bd, with the text around it intact. A
  // hex escape takes every hex digit that follows it, so the space before "byte" also keeps its b
  // out of the escape.
  const Case cases[] = {
      {"plain", "plain"},
      {"a\"b\\c\nd\te\x01", "a\"b\\c\nd\te\x01"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
      {"bad \xff byte", "bad \xef\xbf\xbd byte"},
  };
  for (const Case& c : cases) {
    RunReport run;
    run.command = c.text;
    run.machine = c.text;
    // The same text goes into all four string fields, so a field written without the escaping
    // shows up whichever one it is.
    run.skipped.push_back(SkippedPair{c.text, c.text});
    const nlohmann::ordered_json report = json_of(run);
    EXPECT_EQ(report["command"], c.read_back);
    EXPECT_EQ(report["machine"], c.read_back);
    EXPECT_EQ(report["skipped"][0]["map"], c.read_back);
    EXPECT_EQ(report["skipped"][0]["reason"], c.read_back);
  }
}

// The report's layout, which scripts read: the keys in their order, counts
// as integers, figures to six significant digits, a missing figure (NaN)
// as null, and the unreachable block only where it was asked for.
TEST(Report, JsonHoldsEveryFigureUnderItsKey) {
  RunReport run;
  run.command = "pathbench m.map";
  run.machine = "a processor, 4 cores";
  MapReport map;
  map.name = "m";
  map.width = 9;
  map.height = 5;
  map.area_side = 16;
  map.scenario_ratio_mean = NAN;
  // Infinity has no JSON form either, so it is expected as null just like NaN.
  map.scenario_ratio_max = INFINITY;
  // Each search gets its own numbers, so a figure written under the wrong name is noticed: at s =
  // 7 the median is 1.23456789 * 8 = 9.87654312, which must read 9.87654 under "reference".
  for (int s = 0; s < kSearchCount; ++s) {
    map.search[s].queries = 3000000000LL + s;  // beyond 32 bits
    map.search[s].found = s;
    map.search[s].median_us = 1.23456789 * (s + 1);
    map.search[s].queries_per_second = 1234567.891;
  }
  map.search[kJpsFast].expanded_mean = NAN;
  map.search[kGridJps].expanded_mean = 12.5;
  map.start_is_goal_us[kShortest] = 0.25;
  // Eight different medians in search order, so the expected object below pins which value belongs
  // to which name.
  map.buckets.push_back(BucketMedian{4, {1, 2, 3, 4, 5, 6, 7, 8}});
  map.threads.push_back(ThreadFigure{2, {100, NAN}});
  map.scale = 4;
  map.prepare_ms[1] = 12.3456789;  // only shortest_nocut ran
  map.grid_bytes_per_cell = 2.75;
  run.maps.push_back(map);
  // push_back stored a copy, so these edits reach only the second map and the first stays without
  // an unreachable block.
  map.name = "islands";
  map.unreachable.asked = true;
  map.unreachable.pairs = 5;
  map.unreachable.labels_off_us[2] = NAN;
  map.unreachable.build_us = 7.5;
  run.maps.push_back(map);

  const nlohmann::ordered_json report = json_of(run);
  EXPECT_EQ(keys_of(report), (std::vector<std::string>{"command", "machine", "maps", "skipped"}));
  EXPECT_TRUE(report["skipped"].is_array());
  // Must stop the test on failure, because indexing a const JSON array past its end is not
  // checked.
  ASSERT_EQ(report["maps"].size(), 2u);
  const nlohmann::ordered_json& m = report["maps"][0];
  EXPECT_EQ(keys_of(m), (std::vector<std::string>{
                            "name", "width", "height", "area_side", "queries", "scenario_ratio_mean",
                            "scenario_ratio_max", "start_is_goal_us", "searches", "buckets", "threads",
                            "scale", "prepare_ms", "grid_bytes_per_cell_after_prepare"}));
  // The map's count is that of the search at s = 7, not a sum over the searches.
  EXPECT_EQ(m["queries"], 3000000007LL);
  // Needed beside the comparison above, since the library treats 3000000007 and 3000000007.0 as
  // equal.
  EXPECT_TRUE(m["queries"].is_number_integer());
  EXPECT_TRUE(m["scenario_ratio_mean"].is_null());
  EXPECT_TRUE(m["scenario_ratio_max"].is_null());
  EXPECT_EQ(keys_of(m["start_is_goal_us"]),
            (std::vector<std::string>{"JPS_Fast", "A_pathfind", "shortest", "shortest_nocut"}));
  EXPECT_EQ(m["start_is_goal_us"]["shortest"], 0.25);
  EXPECT_EQ(keys_of(m["searches"]),
            (std::vector<std::string>(std::begin(kSearchNames), std::end(kSearchNames))));
  const nlohmann::ordered_json& jps = m["searches"]["JPS_Fast"];
  EXPECT_EQ(keys_of(jps),
            (std::vector<std::string>{"queries", "found", "median_us", "mean_us", "queries_per_second",
                                      "length_ratio_mean", "length_ratio_max", "expanded_mean"}));
  EXPECT_EQ(jps["queries"], 3000000000LL);
  // Exact comparison is sound here: the parsed text and the literal are the same decimal, so both
  // become the same double.
  EXPECT_EQ(jps["median_us"], 1.23457);
  EXPECT_EQ(m["searches"]["reference"]["median_us"], 9.87654);
  EXPECT_EQ(jps["queries_per_second"], 1234570.0);
  EXPECT_TRUE(jps["expanded_mean"].is_null());
  EXPECT_EQ(m["searches"]["grid_jps"]["expanded_mean"], 12.5);
  // ordered_json compares objects pair by pair in order, so this checks the order of the keys too.
  EXPECT_EQ(m["buckets"], nlohmann::ordered_json::parse(R"([{"bucket": 4, "median_us": {"JPS_Fast": 1,
      "A_pathfind": 2, "grid_jps": 3, "grid_astar": 4, "shortest": 5, "shortest_nocut": 6, "any_angle": 7,
      "reference": 8}}])"));
  EXPECT_EQ(m["threads"],
            nlohmann::ordered_json::parse(
                R"([{"threads": 2, "queries_per_second": {"JPS_Fast": 100, "A_pathfind": null}}])"));
  EXPECT_EQ(m["scale"], 4);
  EXPECT_EQ(m["prepare_ms"], nlohmann::ordered_json::parse(
                                 R"({"shortest": null, "shortest_nocut": 12.3457, "any_angle": null})"));
  EXPECT_EQ(m["grid_bytes_per_cell_after_prepare"], 2.75);
  EXPECT_FALSE(m.contains("unreachable"));
  const nlohmann::ordered_json& u = report["maps"][1]["unreachable"];
  EXPECT_EQ(keys_of(u), (std::vector<std::string>{"pairs", "labels_on_us", "labels_off_us", "rebuild_us",
                                                  "join_us", "label_bits_per_cell"}));
  EXPECT_EQ(u["pairs"], 5);
  EXPECT_EQ(keys_of(u["labels_on_us"]),
            (std::vector<std::string>{"JPS_Fast", "A_pathfind", "HPA_ScanLineFill"}));
  EXPECT_TRUE(u["labels_off_us"]["HPA_ScanLineFill"].is_null());
  // build_us is written under the key rebuild_us.
  EXPECT_EQ(u["rebuild_us"], 7.5);
  EXPECT_TRUE(u["label_bits_per_cell"].is_null());
}

// The prepare times and the grid's memory per cell beside the medians in
// every table: CSV (under the shortest-path searches of each rule), the
// console and the Markdown; a rule that did not run reads as missing.
TEST(Report, PrepareTimeAndMemoryPerCellInEveryTable) {
  RunReport run;
  MapReport map;
  map.name = "Berlin_0_1024@4";
  map.width = map.height = 4096;
  for (int s : {kJpsFast, kShortestNoCut, kAnyAngle, kReference}) map.search[s].queries = 10;
  // 842.25 and 3.125 are exact in binary and lie halfway between two shorter decimals; the
  // expected 842.2 and 3.12 are those halves rounded to the even digit.
  map.prepare_ms[1] = 842.25;
  map.prepare_ms[2] = 6.5;  // the any-angle search's corner graph
  map.grid_bytes_per_cell = 3.125;
  run.maps.push_back(map);

  std::ostringstream csv;
  write_csv(csv, run);
  std::vector<std::string> lines;
  std::istringstream rows(csv.str());
  // getline drops the line ends and yields no extra entry for a final newline, so the count is the
  // header plus one row per search.
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  // Every search has a row, even those without queries. The assertion also guards the indexing
  // below, where 1 + skips the header.
  ASSERT_EQ(lines.size(), 1u + kSearchCount);
  EXPECT_TRUE(lines[0].ends_with(",expanded_mean,prepare_ms,grid_bytes_per_cell")) << lines[0];
  EXPECT_TRUE(lines[1 + kShortestNoCut].ends_with(",842.2,3.125")) << lines[1 + kShortestNoCut];
  // An empty field between the commas means no prepare time, while the grid's memory is still
  // given on the row.
  EXPECT_TRUE(lines[1 + kShortest].ends_with(",,3.125")) << lines[1 + kShortest];
  EXPECT_TRUE(lines[1 + kJpsFast].ends_with(",,3.125")) << lines[1 + kJpsFast];
  EXPECT_TRUE(lines[1 + kAnyAngle].ends_with(",6.5,3.125")) << lines[1 + kAnyAngle];

  std::ostringstream text;
  write_text(text, run);
  EXPECT_NE(
      text.str().find(
          "prepare: shortest - ms, shortest_nocut 842.2 ms, any_angle 6.5 ms; grid 3.12 bytes per cell"),
      std::string::npos)
      << text.str();
  // Both writers share one signature, which the braced list needs to deduce a single function
  // pointer type.
  for (auto writer : {write_markdown, write_summary}) {
    std::ostringstream md;
    writer(md, run);
    EXPECT_NE(md.str().find("| prepare ms, shortest | prepare ms, shortest_nocut | grid bytes per cell |"),
              std::string::npos);
    EXPECT_NE(md.str().find("| - | 842.2 | 3.12 |"), std::string::npos) << md.str();
  }
  std::ostringstream md;
  write_markdown(md, run);
  EXPECT_NE(md.str().find("| nodes per query | prepare ms |"), std::string::npos) << md.str();
  // The line end in the pattern makes the any-angle prepare time the last column of its row.
  EXPECT_NE(md.str().find(" | 6.5 |\n"), std::string::npos) << md.str();
}
