/*
 * Turns a finished RunReport into an aligned text table, CSV, JSON or Markdown, and draws a PNG
 * through gnuplot. The writers only read the report and keep nothing between calls, so they can be
 * called in any order. Small helpers turn one figure into a cell and decide what stands in for a
 * missing one: a search with no queries counts as not run, and NaN marks a figure that was not
 * measured. write_markdown and write_summary share the tables for the shortest-path and any-angle
 * searches, which leave themselves out when no map ran those searches. write_plot alone touches
 * the file system and starts another program.
 */
#include "bench/pathbench/report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace pathbench {
namespace {

// The attribute lets the compiler check the arguments against the pattern. It sits on a separate
// declaration because GCC does not accept it in this place on a definition.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  // One call yields at most 511 characters, and vsnprintf cuts off what goes beyond. Keep the
  // pattern of a single call well below that, or split the line over several calls.
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

// Keys in the order written, which is the order people read them in.
using Json = nlohmann::ordered_json;

// Six significant digits, as many as a timing tells; JSON has no NaN or
// infinity, so a figure that is missing is null.
Json json_number(double value) {
  if (!std::isfinite(value)) return nullptr;
  // Going through text does the rounding: 12.3456789 is printed as 12.3457 and read back as that
  // number, so the JSON holds a number and not a string.
  return std::strtod(format("%.6g", value).c_str(), nullptr);
}

// Speed-up of `fast` over `slow`, from their medians.
std::string times(double slow, double fast) { return fast > 0 ? format("%.1f", slow / fast) : "-"; }

// The same for two ways of calling one search, which should differ little.
std::string close_ratio(double a, double b) { return b > 0 ? format("%.3f", a / b) : "-"; }

// A figure that may be missing (NaN): "none" in the text table, "-" in
// Markdown, an empty field in CSV.
std::string figure_or(double value, const char* pattern, const char* missing) {
  return std::isfinite(value) ? format(pattern, value) : missing;
}

// Takes the largest count, not the sum, so counts of 0, 500 and 500 give 500. A search that did
// not run therefore does not lower the figure.
int64_t total_queries(const MapReport& map) {
  int64_t most = 0;
  for (const SearchStats& st : map.search) most = std::max(most, st.queries);
  return most;
}

// A query count of zero is the only sign that a search was left out. The helpers below ask this
// first, so that the unused figures of such a search are not printed as measurements.
bool ran(const MapReport& map, int search) { return map.search[search].queries > 0; }

// A search's median, mean length ratio or nodes per query, "-" where it
// did not run or cannot tell.
std::string median_of(const MapReport& map, int search) {
  return ran(map, search) ? format("%.1f", map.search[search].median_us) : "-";
}
// The comparison with 0 also turns away NaN, so a search that ran without a length ratio shows "-"
// as well.
std::string quality_of(const MapReport& map, int search) {
  return ran(map, search) && map.search[search].ratio_mean > 0 ? format("%.3f", map.search[search].ratio_mean)
                                                               : "-";
}
std::string nodes_of(const MapReport& map, int search) {
  return ran(map, search) ? figure_or(map.search[search].expanded_mean, "%.0f", "-") : "-";
}

// The ratios of two searches' medians, "-" unless both ran.
std::string times_if_ran(const MapReport& map, int slow, int fast) {
  // Even when both ran, times still gives "-" for a fast median of zero, which avoids a division
  // by zero.
  return ran(map, slow) && ran(map, fast) ? times(map.search[slow].median_us, map.search[fast].median_us)
                                          : "-";
}
std::string close_ratio_if_ran(const MapReport& map, int a, int b) {
  return ran(map, a) && ran(map, b) ? close_ratio(map.search[a].median_us, map.search[b].median_us) : "-";
}

// The prepare time of a shortest-path search's rule or of the any-angle
// search, "-" where it did not run.
std::string prepare_of(const MapReport& map, int search, const char* missing) {
  // prepare_ms has its own order: 0 for kShortest, 1 for kShortestNoCut and 2 for kAnyAngle. Any
  // other search would silently read slot 1, so callers must pass only these three.
  return figure_or(map.prepare_ms[search == kShortest ? 0 : search == kAnyAngle ? 2 : 1], "%.1f", missing);
}

// A search's median as a fraction of JPS_Fast's in the same run.
std::string of_jps(const MapReport& map, int search) { return close_ratio_if_ran(map, search, kJpsFast); }

}  // namespace

void write_text_header(std::ostream& out) {
  // The widths here repeat those of the row pattern in write_text_map. Change both together, or
  // the columns no longer line up.
  out << format("%-16s %-10s %-14s %8s %10s %10s %11s %8s %9s %9s %10s\n", "map", "size", "search", "queries",
                "median_us", "mean_us", "queries/s", "found", "len_mean", "len_max", "expanded");
}

// Writes the rows of one map and the notes below them. It needs nothing from other maps, so it can
// be called as soon as a map is done, after one write_text_header.
void write_text_map(std::ostream& out, const MapReport& map) {
  {
    const std::string size = format("%dx%d", map.width, map.height);
    bool first = true;
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      // Skipped before `first` is cleared, so the map's name and size land on the first row
      // actually printed, whichever search that is.
      if (!ran(map, s)) continue;
      out << format("%-16s %-10s %-14s %8lld %10.2f %10.2f %11.0f %8lld %9.4f %9.4f %10s\n",
                    first ? map.name.c_str() : "", first ? size.c_str() : "", kSearchNames[s],
                    static_cast<long long>(st.queries), st.median_us, st.mean_us, st.queries_per_second,
                    static_cast<long long>(st.found), st.ratio_mean, st.ratio_max,
                    figure_or(st.expanded_mean, "%.1f", "-").c_str());
      first = false;
    }
    // Only the mean is tested, and it decides for both figures: when it is missing, the maximum is
    // not shown either.
    const std::string scenario_ratios =
        std::isfinite(map.scenario_ratio_mean)
            ? format("mean %.4f, max %.4f", map.scenario_ratio_mean, map.scenario_ratio_max)
            : "none";
    out << format(
        "%-16s scenario lengths / optimum: %s; start = goal: JPS_Fast %.3f us, "
        "A_pathfind %.3f us; medians: reference / JPS_Fast %s, A_pathfind / JPS_Fast %s, "
        "reference / A_pathfind %s, grid_jps / JPS_Fast %s, grid_astar / A_pathfind %s, "
        "shortest / JPS_Fast %s, shortest_nocut / JPS_Fast %s, any_angle / JPS_Fast %s\n",
        "", scenario_ratios.c_str(), map.start_is_goal_us[0], map.start_is_goal_us[1],
        times_if_ran(map, kReference, kJpsFast).c_str(), times_if_ran(map, kAPathfind, kJpsFast).c_str(),
        times_if_ran(map, kReference, kAPathfind).c_str(),
        close_ratio_if_ran(map, kGridJps, kJpsFast).c_str(),
        close_ratio_if_ran(map, kGridAstar, kAPathfind).c_str(), of_jps(map, kShortest).c_str(),
        of_jps(map, kShortestNoCut).c_str(), of_jps(map, kAnyAngle).c_str());
    // One finite figure is enough to print the line. The others on it then show "-", for example
    // when only one of the searches was prepared.
    if (std::isfinite(map.prepare_ms[0]) || std::isfinite(map.prepare_ms[1]) ||
        std::isfinite(map.prepare_ms[2]) || std::isfinite(map.grid_bytes_per_cell))
      out << format(
          "%-16s prepare: shortest %s ms, shortest_nocut %s ms, any_angle %s ms; grid %s bytes per cell "
          "after "
          "preparing\n",
          "", prepare_of(map, kShortest, "-").c_str(), prepare_of(map, kShortestNoCut, "-").c_str(),
          prepare_of(map, kAnyAngle, "-").c_str(), figure_or(map.grid_bytes_per_cell, "%.2f", "-").c_str());
    for (const ThreadFigure& t : map.threads)
      out << format("%-16s %3d threads: JPS_Fast %.0f queries/s, A_pathfind %.0f queries/s\n", "", t.threads,
                    t.queries_per_second[0], t.queries_per_second[1]);
    const UnreachableFigures& u = map.unreachable;
    // Asked for, but every free cell can reach the others as far as the pairs tell: there are no
    // calls to time, so only the label upkeep figures are given.
    if (u.asked && u.pairs == 0)
      out << format(
          "%-16s one region: no pairs in different regions; labels rebuilt after an added wall %.1f us, a "
          "deleted wall joined %.2f us; %s bits per cell\n",
          "", u.build_us, u.join_us, figure_or(u.label_bits_per_cell, "%.2f", "-").c_str());
    if (u.pairs > 0) {
      out << format("%-16s %d pairs in different regions, median us labels on / off:", "", u.pairs);
      // The pair count goes out first and each call adds its own piece, so the line grows with
      // kUnreachableCalls without meeting format's length limit. Only the time with labels off may
      // be missing here and is checked for it.
      for (int c = 0; c < kUnreachableCalls; ++c)
        out << format(" %s %.3f / %s", kUnreachableNames[c], u.labels_on_us[c],
                      figure_or(u.labels_off_us[c], "%.1f", "-").c_str());
      out << format(
          "; labels rebuilt after an added wall %.1f us, a deleted wall joined %.2f us; %s bits per cell\n",
          u.build_us, u.join_us, figure_or(u.label_bits_per_cell, "%.2f", "-").c_str());
    }
  }
  // Pushes the finished block out at once, so it is visible before the next map is measured even
  // when the output is a pipe or a file.
  out.flush();
}

void write_text(std::ostream& out, const RunReport& run) {
  write_text_header(out);
  for (const MapReport& map : run.maps) write_text_map(out, map);
  write_text_skipped(out, run);
}

void write_text_skipped(std::ostream& out, const RunReport& run) {
  for (const SkippedPair& pair : run.skipped) out << "skipped " << pair.map << ": " << pair.reason << "\n";
}

// Writes one row per map and search, including searches that did not run, so each map gives
// kSearchCount rows. Figures that belong to the map, such as the scenario ratios, repeat on each
// of its rows.
void write_csv(std::ostream& out, const RunReport& run) {
  out << "map,width,height,search,queries,found,median_us,mean_us,queries_per_second,length_ratio_mean,"
         "length_ratio_max,scenario_ratio_mean,scenario_ratio_max,start_is_goal_us,expanded_mean,prepare_ms,"
         "grid_bytes_per_cell\n";
  for (const MapReport& map : run.maps)
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      // The pattern ends in a comma, which opens the start_is_goal_us field. The fields must keep
      // the order of the header line above.
      out << format("%s,%d,%d,%s,%lld,%lld,%.4f,%.4f,%.1f,%.6f,%.6f,%s,%s,", map.name.c_str(), map.width,
                    map.height, kSearchNames[s], static_cast<long long>(st.queries),
                    static_cast<long long>(st.found), st.median_us, st.mean_us, st.queries_per_second,
                    st.ratio_mean, st.ratio_max, figure_or(map.scenario_ratio_mean, "%.6f", "").c_str(),
                    figure_or(map.scenario_ratio_max, "%.6f", "").c_str());
      // Only searches numbered below kReference get this figure. For the others nothing is written
      // between the two commas, so the later columns stay in place.
      if (s < kReference) out << format("%.4f", map.start_is_goal_us[s]);
      // The prepare time goes only to the searches prepare_of has a slot for. The test here keeps
      // the rest from borrowing slot 1.
      out << "," << figure_or(st.expanded_mean, "%.2f", "") << ","
          << (is_shortest_search(s) || s == kAnyAngle ? prepare_of(map, s, "") : "") << ","
          << figure_or(map.grid_bytes_per_cell, "%.3f", "") << "\n";
    }
}

// Builds the whole document in memory and writes it in one go at the end, so nothing reaches `out`
// before every map has been converted.
void write_json(std::ostream& out, const RunReport& run) {
  // Starting from an explicit array makes a run without maps print [] where a default value would
  // print null. The other lists below do the same.
  Json maps = Json::array();
  for (const MapReport& map : run.maps) {
    Json searches = Json::object();
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      // Each search gets its key on each map, run or not; a count of 0 in "queries" tells a reader
      // which ones to ignore.
      searches[kSearchNames[s]] = {{"queries", st.queries},
                                   {"found", st.found},
                                   {"median_us", json_number(st.median_us)},
                                   {"mean_us", json_number(st.mean_us)},
                                   {"queries_per_second", json_number(st.queries_per_second)},
                                   {"length_ratio_mean", json_number(st.ratio_mean)},
                                   {"length_ratio_max", json_number(st.ratio_max)},
                                   {"expanded_mean", json_number(st.expanded_mean)}};
    }
    Json buckets = Json::array();
    for (const BucketMedian& bucket : map.buckets) {
      Json medians = Json::object();
      // A bucket in which a search has no finite median gets null under that search's name, so the
      // set of keys is the same in each bucket.
      for (int s = 0; s < kSearchCount; ++s) medians[kSearchNames[s]] = json_number(bucket.median_us[s]);
      // A braced list whose elements are all pairs led by a string becomes a JSON object, not an
      // array of arrays. The nested entries below rely on the same rule.
      buckets.push_back({{"bucket", bucket.bucket}, {"median_us", medians}});
    }
    Json threads = Json::array();
    for (const ThreadFigure& figure : map.threads)
      threads.push_back({{"threads", figure.threads},
                         {"queries_per_second",
                          {{"JPS_Fast", json_number(figure.queries_per_second[0])},
                           {"A_pathfind", json_number(figure.queries_per_second[1])}}}});
    Json entry = {{"name", map.name},
                  {"width", map.width},
                  {"height", map.height},
                  {"area_side", map.area_side},
                  {"queries", total_queries(map)},
                  {"scenario_ratio_mean", json_number(map.scenario_ratio_mean)},
                  {"scenario_ratio_max", json_number(map.scenario_ratio_max)},
                  {"start_is_goal_us",
                   {{"JPS_Fast", json_number(map.start_is_goal_us[0])},
                    {"A_pathfind", json_number(map.start_is_goal_us[1])},
                    {"shortest", json_number(map.start_is_goal_us[kShortest])},
                    {"shortest_nocut", json_number(map.start_is_goal_us[kShortestNoCut])}}},
                  {"searches", searches},
                  {"buckets", buckets},
                  {"threads", threads},
                  {"scale", map.scale},
                  {"prepare_ms",
                   {{"shortest", json_number(map.prepare_ms[0])},
                    {"shortest_nocut", json_number(map.prepare_ms[1])},
                    {"any_angle", json_number(map.prepare_ms[2])}}},
                  {"grid_bytes_per_cell_after_prepare", json_number(map.grid_bytes_per_cell)}};
    const UnreachableFigures& u = map.unreachable;
    // The "unreachable" key exists only when the figures were asked for, so a reader has to test
    // for it. With no pairs found it is still written, with "pairs" at 0.
    if (u.asked) {
      Json on = Json::object();
      Json off = Json::object();
      for (int c = 0; c < kUnreachableCalls; ++c) {
        on[kUnreachableNames[c]] = json_number(u.labels_on_us[c]);
        off[kUnreachableNames[c]] = json_number(u.labels_off_us[c]);
      }
      entry["unreachable"] = {{"pairs", u.pairs},
                              {"labels_on_us", on},
                              {"labels_off_us", off},
                              {"rebuild_us", json_number(u.build_us)},
                              {"join_us", json_number(u.join_us)},
                              {"label_bits_per_cell", json_number(u.label_bits_per_cell)}};
    }
    maps.push_back(entry);
  }
  Json skipped = Json::array();
  for (const SkippedPair& pair : run.skipped) skipped.push_back({{"map", pair.map}, {"reason", pair.reason}});
  const Json report = {
      {"command", run.command}, {"machine", run.machine}, {"maps", maps}, {"skipped", skipped}};
  // Bytes that are not UTF-8 (a path in another encoding) become U+FFFD
  // rather than an exception after the whole run.
  out << report.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

namespace {

// The shortest-path search's table: its medians against JPS_Fast's, its
// path quality against its own rule's optimum, and the nodes expanded.
void write_shortest_table(std::ostream& out, const RunReport& run) {
  bool any = false;
  // One map that ran either variant is enough for the table. Maps that ran neither then still get
  // a row, filled with "-" for what they lack.
  for (const MapReport& map : run.maps) any = any || ran(map, kShortest) || ran(map, kShortestNoCut);
  if (!any) return;
  out << "\n| map | JPS_Fast µs | shortest µs | shortest / JPS_Fast | shortest_nocut µs "
         "| shortest_nocut / JPS_Fast | length / optimum, shortest | length / optimum, shortest_nocut "
         "| nodes per query: grid_jps | shortest | shortest_nocut | reference "
         "| prepare ms, shortest | prepare ms, shortest_nocut | grid bytes per cell |\n"
         "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  // The cells must follow the order of the header above, and each row needs as many cells as the
  // separator line has columns, since Markdown matches them by position alone.
  for (const MapReport& map : run.maps)
    out << "| " << map.name << " | " << median_of(map, kJpsFast) << " | " << median_of(map, kShortest)
        << " | " << of_jps(map, kShortest) << " | " << median_of(map, kShortestNoCut) << " | "
        << of_jps(map, kShortestNoCut) << " | " << quality_of(map, kShortest) << " | "
        << quality_of(map, kShortestNoCut) << " | " << nodes_of(map, kGridJps) << " | "
        << nodes_of(map, kShortest) << " | " << nodes_of(map, kShortestNoCut) << " | "
        << nodes_of(map, kReference) << " | " << prepare_of(map, kShortest, "-") << " | "
        << prepare_of(map, kShortestNoCut, "-") << " | " << figure_or(map.grid_bytes_per_cell, "%.2f", "-")
        << " |\n";
  out << "\nshortest keeps the toolkit's rule and is held to the reference's length; shortest_nocut forbids "
         "corner cutting, the rule of the scenario files, and is held to their optimal lengths (1e-4 "
         "relative, every line). JPS_Fast does not count its nodes through the exports: grid_jps runs the "
         "same engine on the same problems. Prepare is corvath_grid_prepare of the shortest-path search "
         "under "
         "the rule (its landmark distances and event maps), before timing; grid bytes per cell is the heap "
         "the "
         "grid holds after it, over the map's cells.\n";
}

// The any-angle search's table: its median against JPS_Fast's and the
// octile searches', its length against the scenario files' octile optimum,
// the share of queries one straight segment answered, nodes expanded, and
// the time corvath_grid_prepare took to build its corner graph.
void write_any_angle_table(std::ostream& out, const RunReport& run) {
  bool any = false;
  // Same rule as for the shortest-path table: a run without any-angle figures gets neither the
  // heading nor the explanation below it.
  for (const MapReport& map : run.maps) any = any || ran(map, kAnyAngle);
  if (!any) return;
  out << "\n| map | JPS_Fast µs | any_angle µs | any_angle / JPS_Fast | shortest_nocut µs "
         "| any_angle / shortest_nocut | length / octile optimum | one segment | nodes per query | prepare "
         "ms "
         "|\n"
         "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  // The share of one-segment answers needs both tests: the search must have run, and the share
  // itself may still be missing.
  for (const MapReport& map : run.maps)
    out << "| " << map.name << " | " << median_of(map, kJpsFast) << " | " << median_of(map, kAnyAngle)
        << " | " << of_jps(map, kAnyAngle) << " | " << median_of(map, kShortestNoCut) << " | "
        << close_ratio_if_ran(map, kAnyAngle, kShortestNoCut) << " | " << quality_of(map, kAnyAngle) << " | "
        << (ran(map, kAnyAngle) ? figure_or(map.search[kAnyAngle].straight_share, "%.3f", "-") : "-") << " | "
        << nodes_of(map, kAnyAngle) << " | " << prepare_of(map, kAnyAngle, "-") << " |\n";
  out << "\nany_angle is the exact Euclidean shortest path between the scenario's corner points, held "
         "between "
         "the straight-line distance and the scenario file's octile optimum on every line. Prepare: "
         "corvath_grid_prepare building its corner graph before the timed queries. One segment: the share of "
         "queries a single clear segment answered.\n";
}

void write_markdown_skipped(std::ostream& out, const RunReport& run) {
  // Without this return a run that skipped nothing would end with a heading over an empty list.
  if (run.skipped.empty()) return;
  out << "\nSkipped, their files could not be read or gave nothing to run:\n\n";
  for (const SkippedPair& pair : run.skipped) out << "- " << pair.map << ": " << pair.reason << "\n";
}

}  // namespace

// Writes the full report: the main table, the two shared tables, the skipped maps, thread figures
// where there are any, and last the machine and the command to repeat the run. write_summary is
// the short form without the last three parts but with the skipped maps.
void write_markdown(std::ostream& out, const RunReport& run) {
  out << "| map | size | queries | JPS_Fast µs | A_pathfind µs | reference µs | reference / JPS_Fast "
         "| A_pathfind / JPS_Fast | reference / A_pathfind | JPS_Fast length mean / max "
         "| A_pathfind length mean / max | scenario length mean | start = goal µs (JPS_Fast / A_pathfind) "
         "| grid_jps / JPS_Fast | grid_astar / A_pathfind |\n"
         "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  for (const MapReport& map : run.maps) {
    const SearchStats* s = map.search;
    out << format(
        "| %s | %dx%d | %lld | %.1f | %.1f | %.1f | %s | %s | %s | %.4f / %.4f | %.4f / %.4f | %s "
        "| %.3f / %.3f | %s | %s |\n",
        map.name.c_str(), map.width, map.height, static_cast<long long>(total_queries(map)),
        s[kJpsFast].median_us, s[kAPathfind].median_us, s[kReference].median_us,
        times(s[kReference].median_us, s[kJpsFast].median_us).c_str(),
        times(s[kAPathfind].median_us, s[kJpsFast].median_us).c_str(),
        times(s[kReference].median_us, s[kAPathfind].median_us).c_str(), s[kJpsFast].ratio_mean,
        s[kJpsFast].ratio_max, s[kAPathfind].ratio_mean, s[kAPathfind].ratio_max,
        figure_or(map.scenario_ratio_mean, "%.4f", "-").c_str(), map.start_is_goal_us[0],
        map.start_is_goal_us[1], close_ratio(s[kGridJps].median_us, s[kJpsFast].median_us).c_str(),
        close_ratio(s[kGridAstar].median_us, s[kAPathfind].median_us).c_str());
  }
  // These tables begin with an empty line of their own, which ends the table before them; without
  // it Markdown would read their headings as more rows.
  write_shortest_table(out, run);
  write_any_angle_table(out, run);
  write_markdown_skipped(out, run);
  bool any_threads = false;
  // Thread figures are optional per map. The heading is written only if at least one map has them,
  // and maps without any simply add no rows below.
  for (const MapReport& map : run.maps) any_threads = any_threads || !map.threads.empty();
  if (any_threads) {
    out << "\n| map | threads | JPS_Fast queries/s | A_pathfind queries/s | JPS_Fast speed-up |\n"
           "|---|--:|--:|--:|--:|\n";
    for (const MapReport& map : run.maps)
      for (const ThreadFigure& t : map.threads) {
        // Speed-up is measured against the map's first entry, whatever its thread count. With 1000
        // queries/s there and 3500 in a later entry, the rows show 1.00 and 3.50. front() is valid
        // because this loop body runs only when the list has entries.
        const double base = map.threads.front().queries_per_second[0];
        out << format("| %s | %d | %.0f | %.0f | %s |\n", map.name.c_str(), t.threads,
                      t.queries_per_second[0], t.queries_per_second[1],
                      base > 0 ? format("%.2f", t.queries_per_second[0] / base).c_str() : "-");
      }
  }
  out << "\nMedians over all problems of a map, one thread, microseconds per query; lengths are the octile "
         "length of the returned path over the optimum under the toolkit's move rule (the scenario files' "
         "lengths forbid corner cutting, hence above 1). Machine: "
      << run.machine << ".\n\nReproduce with:\n\n```\n"
      << run.command << "\n```\n";
}

// Puts the searches side by side, one row per map. Medians and ratios go through the helpers that
// test for a run, so a search left out shows "-" and not a zero.
void write_summary(std::ostream& out, const RunReport& run) {
  out << "| map | JPS_Fast µs | A_pathfind µs | shortest µs | shortest_nocut µs | reference A* µs "
         "| reference / JPS_Fast | length / optimum, JPS_Fast | length / optimum, A_pathfind "
         "| length / optimum, shortest | length / optimum, shortest_nocut |\n"
         "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
  for (const MapReport& map : run.maps) {
    const SearchStats* s = map.search;
    out << "| " << map.name << " | " << median_of(map, kJpsFast) << " | " << median_of(map, kAPathfind)
        << " | " << median_of(map, kShortest) << " | " << median_of(map, kShortestNoCut) << " | "
        << median_of(map, kReference) << " | "
        << (ran(map, kReference) && ran(map, kJpsFast) ? times(s[kReference].median_us, s[kJpsFast].median_us)
                                                       : "-")
        << " | " << quality_of(map, kJpsFast) << " | " << quality_of(map, kAPathfind) << " | "
        << quality_of(map, kShortest) << " | " << quality_of(map, kShortestNoCut) << " |\n";
  }
  write_shortest_table(out, run);
  write_any_angle_table(out, run);
  write_markdown_skipped(out, run);
}

void write_plot(const std::string& png_path, const RunReport& run) {
  // Also keeps the layout below valid: with no maps it would come out with zero rows.
  if (run.maps.empty()) throw std::runtime_error("--plot: nothing to draw");
  // The name is placed between single quotes in the gnuplot script and a quote or a line end would
  // end that string early.
  if (png_path.find_first_of("'\n") != std::string::npos)
    throw std::runtime_error("--plot: the file name must not hold a quote or a line end");
  // mkstemp replaces the X's in place, so this must be a writable array and not a string literal.
  // It also creates the file; the descriptor is closed at once because the data is written through
  // a stream by name.
  char data_path[] = "/tmp/pathbench-plot-XXXXXX";
  const int fd = mkstemp(data_path);
  if (fd < 0) throw std::runtime_error("--plot: cannot create a temporary file");
  close(fd);
  const std::string script_path = std::string(data_path) + ".gp";
  {
    // The stream lives in its own block, so it is flushed and closed before gnuplot reads the
    // file.
    std::ofstream data(data_path);
    for (const MapReport& map : run.maps) {
      data << "# " << map.name << "\n";
      // Column 1 is the bucket and 2 to 6 are the searches in this order. The numbers in `lines`
      // below refer to these positions, so a new column has to be entered in both places.
      for (const BucketMedian& b : map.buckets)
        data << format("%d %.6g %.6g %.6g %.6g %.6g\n", b.bucket, b.median_us[kJpsFast],
                       b.median_us[kAPathfind], b.median_us[kReference], b.median_us[kShortest],
                       b.median_us[kShortestNoCut]);
      // Two blank lines end a data set in gnuplot. `index i` in the script counts these sets from
      // 0, in the order of run.maps.
      data << "\n\n";
    }
  }
  const int count = static_cast<int>(run.maps.size());
  // Finds the smallest square that holds all maps, then drops the rows not needed. Five maps give
  // 3 columns, as 2 * 2 is too few, and (5 + 3 - 1) / 3 = 2 rows.
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  // Writes the whole script for one terminal. Opening the stream empties the file, so a second
  // call replaces the first script, and the stream closes on return, before gnuplot is started.
  auto script_for = [&](const char* terminal) {
    std::ofstream script(script_path);
    // Each map gets a panel of 420 by 320, so the five maps of the example above make an image of
    // 1260 by 640.
    script << "set terminal " << terminal << " size " << 420 * columns << "," << 320 * rows << "\n"
           << "set output '" << png_path << "'\n"
           << "set multiplot layout " << rows << "," << columns
           << " title 'median microseconds per query by bucket (log scale)'\n"
           << "set termoption noenhanced\n"  // map names hold underscores
           << "set logscale y\nset key top left font ',8'\nset xlabel 'bucket'\nset grid\n";
    // Data columns of the searches drawn; only those that ran on a map.
    const std::pair<int, int> lines[] = {
        {kJpsFast, 2}, {kAPathfind, 3}, {kShortest, 5}, {kShortestNoCut, 6}, {kReference, 4}};
    for (int i = 0; i < count; ++i) {
      const MapReport& map = run.maps[static_cast<size_t>(i)];
      script << "set title '" << map.name << "'\nplot ";
      bool first = true;
      for (const auto& [search, column] : lines) {
        if (!ran(map, search)) continue;
        // The first curve drawn names the data file, and the later ones use '', which gnuplot
        // takes as the same file again. `first` follows the curves written, not the entries of
        // `lines`, since a search that did not run is passed over.
        script << (first ? "'" + std::string(data_path) + "'" : std::string(", ''")) << " index " << i
               << " using 1:" << column << " with lines lw 2 title '" << kSearchNames[search] << "'";
        first = false;
      }
      script << "\n";
    }
    script << "unset multiplot\n";
  };
  int status = -1;
  // Tries pngcairo first and falls back to png when gnuplot reports failure, as it does if that
  // terminal is not built in. Its messages are discarded, so the first failed try leaves no noise.
  for (const char* terminal : {"pngcairo", "png"}) {
    script_for(terminal);
    status = std::system(("gnuplot '" + script_path + "' 2>/dev/null").c_str());
    if (status == 0) break;
  }
  // Both files are removed before the status is looked at, so a failed drawing leaves none behind
  // either.
  std::remove(data_path);
  std::remove(script_path.c_str());
  if (status != 0)
    throw std::runtime_error("--plot: gnuplot could not draw " + png_path + " (is gnuplot installed?)");
}

}  // namespace pathbench
