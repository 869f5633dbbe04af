/*
 * Renders a RunReport in several layouts, reading the records and changing nothing in them. Table
 * rows go through format, and small helpers settle how an absent figure or a zero divisor looks in
 * each layout. Most figures come ready from the records; worked out here are the ratios between
 * two searches' medians and the speed-up over threads. write_text is put together from the header,
 * map and skipped writers, which a caller can also use one by one in that order. write_plot
 * differs from the rest: it writes temporary files and runs gnuplot on them.
 */
#include "bench/pathbench/report.h"

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pathbench {
namespace {

// The attribute has GCC and Clang check the arguments against the pattern; GCC does not take it in
// this position on a definition, hence the separate declaration.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  // vsnprintf writes at most 511 characters and a closing zero, so a longer result is cut short.
  // Keep row patterns well below that, or stream long text directly as the Markdown headings do.
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

// JSON has no literal for NaN or infinity, so those become null. Six significant digits are kept:
// 1234567 is written as 1.23457e+06, still a valid JSON number.
std::string json_number(double value) { return std::isfinite(value) ? format("%.6g", value) : "null"; }

// Speed-up of `fast` over `slow`, from their medians.
std::string times(double slow, double fast) { return fast > 0 ? format("%.1f", slow / fast) : "-"; }

// The same for two ways of calling one search, which should differ little.
std::string close_ratio(double a, double b) { return b > 0 ? format("%.3f", a / b) : "-"; }

// A figure that may be missing (NaN): "none" in the text table, "-" in
// Markdown, an empty field in CSV.
std::string figure_or(double value, const char* pattern, const char* missing) {
  // The pattern is not a literal here, so the compiler cannot check it: it must hold exactly one
  // conversion, for a double.
  return std::isfinite(value) ? format(pattern, value) : missing;
}

int64_t total_queries(const MapReport& map) { return map.search[kJpsFast].queries; }

}  // namespace

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC2 would then be negative and be
    // escaped as a control character. As unsigned it is 194 and is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += format("\\u%04x", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void write_text_header(std::ostream& out) {
  // The column widths repeat in write_text_map's row pattern; change both together or the headings
  // drift from the figures.
  out << format("%-16s %-10s %-11s %8s %10s %10s %11s %8s %9s %9s\n", "map", "size", "search", "queries",
                "median_us", "mean_us", "queries/s", "found", "len_mean", "len_max");
}

void write_text_map(std::ostream& out, const MapReport& map) {
  {
    const std::string size = format("%dx%d", map.width, map.height);
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      // Name and size appear on the first search's row only; the later rows pad them with blanks.
      // The casts match %lld whatever type int64_t is on the platform.
      out << format("%-16s %-10s %-11s %8lld %10.2f %10.2f %11.0f %8lld %9.4f %9.4f\n",
                    s == 0 ? map.name.c_str() : "", s == 0 ? size.c_str() : "", kSearchNames[s],
                    static_cast<long long>(st.queries), st.median_us, st.mean_us, st.queries_per_second,
                    static_cast<long long>(st.found), st.ratio_mean, st.ratio_max);
    }
    const std::string scenario_ratios =
        std::isfinite(map.scenario_ratio_mean)
            ? format("mean %.4f, max %.4f", map.scenario_ratio_mean, map.scenario_ratio_max)
            : "none";
    // The empty first argument fills the 16-character map column, which indents the line under its
    // table rows. Each ratio divides the first-named search's median by the second's: 50 us for
    // the reference and 4 us for JPS_Fast print as 12.5.
    out << format(
        "%-16s scenario lengths / optimum: %s; start = goal: JPS_Fast %.3f us, "
        "A_pathfind %.3f us; medians: reference / JPS_Fast %s, A_pathfind / JPS_Fast %s, "
        "reference / A_pathfind %s, grid_jps / JPS_Fast %s, grid_astar / A_pathfind %s\n",
        "", scenario_ratios.c_str(), map.start_is_goal_us[0], map.start_is_goal_us[1],
        times(map.search[kReference].median_us, map.search[kJpsFast].median_us).c_str(),
        times(map.search[kAPathfind].median_us, map.search[kJpsFast].median_us).c_str(),
        times(map.search[kReference].median_us, map.search[kAPathfind].median_us).c_str(),
        close_ratio(map.search[kGridJps].median_us, map.search[kJpsFast].median_us).c_str(),
        close_ratio(map.search[kGridAstar].median_us, map.search[kAPathfind].median_us).c_str());
    for (const ThreadFigure& t : map.threads)
      out << format("%-16s %3d threads: JPS_Fast %.0f queries/s, A_pathfind %.0f queries/s\n", "", t.threads,
                    t.queries_per_second[0], t.queries_per_second[1]);
    const UnreachableFigures& u = map.unreachable;
    // Without pairs there are no call times to show, only what the labels cost to keep. With asked
    // false and pairs at its default 0, neither branch prints.
    if (u.asked && u.pairs == 0)
      out << format(
          "%-16s one region: no pairs in different regions; labels rebuilt after an added wall %.1f us, a "
          "deleted wall joined %.2f us; %s bits per cell\n",
          "", u.build_us, u.join_us, figure_or(u.label_bits_per_cell, "%.2f", "-").c_str());
    if (u.pairs > 0) {
      // Starts a line that the loop extends by one on / off pair per call and the last format
      // ends. A labels-off time of NaN shows as a dash.
      out << format("%-16s %d pairs in different regions, median us labels on / off:", "", u.pairs);
      for (int c = 0; c < kUnreachableCalls; ++c)
        out << format(" %s %.3f / %s", kUnreachableNames[c], u.labels_on_us[c],
                      figure_or(u.labels_off_us[c], "%.1f", "-").c_str());
      out << format(
          "; labels rebuilt after an added wall %.1f us, a deleted wall joined %.2f us; %s bits per cell\n",
          u.build_us, u.join_us, figure_or(u.label_bits_per_cell, "%.2f", "-").c_str());
    }
  }
  // Pushes the finished map out at once, since a caller may print map by map during a long run.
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

void write_csv(std::ostream& out, const RunReport& run) {
  out << "map,width,height,search,queries,found,median_us,mean_us,queries_per_second,length_ratio_mean,"
         "length_ratio_max,scenario_ratio_mean,scenario_ratio_max,start_is_goal_us\n";
  for (const MapReport& map : run.maps)
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      out << format("%s,%d,%d,%s,%lld,%lld,%.4f,%.4f,%.1f,%.6f,%.6f,%s,%s,", map.name.c_str(), map.width,
                    map.height, kSearchNames[s], static_cast<long long>(st.queries),
                    static_cast<long long>(st.found), st.median_us, st.mean_us, st.queries_per_second,
                    st.ratio_mean, st.ratio_max, figure_or(map.scenario_ratio_mean, "%.6f", "").c_str(),
                    figure_or(map.scenario_ratio_max, "%.6f", "").c_str());
      // start_is_goal_us has kReference entries, so reading one for the reference would run past
      // the array. The row pattern has already written the comma, which leaves an empty last field
      // and keeps the column count.
      if (s < kReference) out << format("%.4f", map.start_is_goal_us[s]);
      out << "\n";
    }
}

void write_json(std::ostream& out, const RunReport& run) {
  out << "{\n  \"command\": " << json_string(run.command) << ",\n  \"machine\": " << json_string(run.machine)
      << ",\n  \"maps\": [";
  // The JSON is put together by hand, so each list writes its separator before every element but
  // the first; that leaves no trailing comma, which JSON forbids.
  for (size_t m = 0; m < run.maps.size(); ++m) {
    const MapReport& map = run.maps[m];
    out << (m ? ",\n" : "\n") << "    {\"name\": " << json_string(map.name) << ", \"width\": " << map.width
        << ", \"height\": " << map.height << ", \"area_side\": " << map.area_side
        << ", \"queries\": " << total_queries(map)
        << ",\n     \"scenario_ratio_mean\": " << json_number(map.scenario_ratio_mean)
        << ", \"scenario_ratio_max\": " << json_number(map.scenario_ratio_max)
        << ",\n     \"start_is_goal_us\": {\"JPS_Fast\": " << json_number(map.start_is_goal_us[0])
        << ", \"A_pathfind\": " << json_number(map.start_is_goal_us[1]) << "},\n     \"searches\": {";
    for (int s = 0; s < kSearchCount; ++s) {
      const SearchStats& st = map.search[s];
      out << (s ? ",\n       " : "\n       ") << json_string(kSearchNames[s])
          << ": {\"queries\": " << st.queries << ", \"found\": " << st.found
          << ", \"median_us\": " << json_number(st.median_us) << ", \"mean_us\": " << json_number(st.mean_us)
          << ", \"queries_per_second\": " << json_number(st.queries_per_second)
          << ", \"length_ratio_mean\": " << json_number(st.ratio_mean)
          << ", \"length_ratio_max\": " << json_number(st.ratio_max) << "}";
    }
    out << "},\n     \"buckets\": [";
    for (size_t b = 0; b < map.buckets.size(); ++b) {
      const BucketMedian& bucket = map.buckets[b];
      out << (b ? ", " : "") << "{\"bucket\": " << bucket.bucket << ", \"median_us\": {";
      for (int s = 0; s < kSearchCount; ++s)
        out << (s ? ", " : "") << json_string(kSearchNames[s]) << ": " << json_number(bucket.median_us[s]);
      out << "}}";
    }
    out << "],\n     \"threads\": [";
    for (size_t t = 0; t < map.threads.size(); ++t) {
      const ThreadFigure& figure = map.threads[t];
      out << (t ? ", " : "") << "{\"threads\": " << figure.threads
          << ", \"queries_per_second\": {\"JPS_Fast\": " << json_number(figure.queries_per_second[0])
          << ", \"A_pathfind\": " << json_number(figure.queries_per_second[1]) << "}}";
    }
    out << "]";
    const UnreachableFigures& u = map.unreachable;
    // The key is left out when the figures were not asked for. It opens with a comma because it
    // follows the threads list in the same object.
    if (u.asked) {
      out << ",\n     \"unreachable\": {\"pairs\": " << u.pairs << ", \"labels_on_us\": {";
      for (int c = 0; c < kUnreachableCalls; ++c)
        out << (c ? ", " : "") << json_string(kUnreachableNames[c]) << ": " << json_number(u.labels_on_us[c]);
      out << "}, \"labels_off_us\": {";
      for (int c = 0; c < kUnreachableCalls; ++c)
        out << (c ? ", " : "") << json_string(kUnreachableNames[c]) << ": "
            << json_number(u.labels_off_us[c]);
      out << "}, \"rebuild_us\": " << json_number(u.build_us) << ", \"join_us\": " << json_number(u.join_us)
          << ", \"label_bits_per_cell\": " << json_number(u.label_bits_per_cell) << "}";
    }
    out << "}";
  }
  out << "\n  ],\n  \"skipped\": [";
  for (size_t i = 0; i < run.skipped.size(); ++i)
    out << (i ? ",\n    " : "\n    ") << "{\"map\": " << json_string(run.skipped[i].map)
        << ", \"reason\": " << json_string(run.skipped[i].reason) << "}";
  out << (run.skipped.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

namespace {

void write_markdown_skipped(std::ostream& out, const RunReport& run) {
  if (run.skipped.empty()) return;
  // The leading blank line ends the table before it; without it Markdown would take the text as
  // another row.
  out << "\nSkipped, their files could not be read or gave nothing to run:\n\n";
  for (const SkippedPair& pair : run.skipped) out << "- " << pair.map << ": " << pair.reason << "\n";
}

}  // namespace

// Writes the main table, the skipped maps, a thread table if a map has such figures, and last the
// notes. Heading, alignment row and row pattern each have fifteen columns and must change
// together.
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
  write_markdown_skipped(out, run);
  bool any_threads = false;
  for (const MapReport& map : run.maps) any_threads = any_threads || !map.threads.empty();
  if (any_threads) {
    out << "\n| map | threads | JPS_Fast queries/s | A_pathfind queries/s | JPS_Fast speed-up |\n"
           "|---|--:|--:|--:|--:|\n";
    for (const MapReport& map : run.maps)
      for (const ThreadFigure& t : map.threads) {
        // Speed-up is measured against the map's first entry, whatever its thread count. With
        // 50000 queries/s there and 180000 in a later entry, the first shows 1.00 and the later
        // one 3.60.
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

void write_summary(std::ostream& out, const RunReport& run) {
  out << "| map | JPS_Fast µs | A_pathfind µs | reference A* µs | reference / JPS_Fast "
         "| length / optimum, JPS_Fast | length / optimum, A_pathfind |\n"
         "|---|--:|--:|--:|--:|--:|--:|\n";
  for (const MapReport& map : run.maps) {
    const SearchStats* s = map.search;
    out << format("| %s | %.1f | %.1f | %.1f | %s | %.3f | %.3f |\n", map.name.c_str(), s[kJpsFast].median_us,
                  s[kAPathfind].median_us, s[kReference].median_us,
                  times(s[kReference].median_us, s[kJpsFast].median_us).c_str(), s[kJpsFast].ratio_mean,
                  s[kAPathfind].ratio_mean);
  }
  write_markdown_skipped(out, run);
}

void write_plot(const std::string& png_path, const RunReport& run) {
  if (run.maps.empty()) throw std::runtime_error("--plot: nothing to draw");
  // The name is put between single quotes in the gnuplot script, where a quote would end the
  // string and a line break the command.
  if (png_path.find_first_of("'\n") != std::string::npos)
    throw std::runtime_error("--plot: the file name must not hold a quote or a line end");
  // mkstemp replaces the X's in place, so this must be a writable array, not a pointer to a
  // literal.
  char data_path[] = "/tmp/pathbench-plot-XXXXXX";
  const int fd = mkstemp(data_path);
  if (fd < 0) throw std::runtime_error("--plot: cannot create a temporary file");
  close(fd);
  const std::string script_path = std::string(data_path) + ".gp";
  {
    // The block closes this stream at its end, so the data is written out before gnuplot reads it.
    std::ofstream data(data_path);
    for (const MapReport& map : run.maps) {
      data << "# " << map.name << "\n";
      for (const BucketMedian& b : map.buckets)
        data << format("%d %.6g %.6g %.6g\n", b.bucket, b.median_us[kJpsFast], b.median_us[kAPathfind],
                       b.median_us[kReference]);
      // Two blank lines end a data set, and the script's index counts those sets, so the maps must
      // come in the same order in both loops.
      data << "\n\n";
    }
  }
  const int count = static_cast<int>(run.maps.size());
  // Finds the smallest square layout that holds all panels, then drops unused rows: 5 maps give 3
  // columns and 2 rows, an image of 1260 by 640.
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  // Writes the script afresh for one terminal: opening the stream empties the old script, and
  // leaving the lambda closes it before gnuplot starts.
  auto script_for = [&](const char* terminal) {
    std::ofstream script(script_path);
    script << "set terminal " << terminal << " size " << 420 * columns << "," << 320 * rows << "\n"
           << "set output '" << png_path << "'\n"
           << "set multiplot layout " << rows << "," << columns
           << " title 'median microseconds per query by bucket (log scale)'\n"
           << "set termoption noenhanced\n"  // map names hold underscores
           << "set logscale y\nset key top left font ',8'\nset xlabel 'bucket'\nset grid\n";
    // An empty file name in a plot command repeats the one before it. Columns 2 to 4 must keep the
    // order in which the data loop writes the three medians.
    for (int i = 0; i < count; ++i)
      script << "set title '" << run.maps[static_cast<size_t>(i)].name << "'\n"
             << "plot '" << data_path << "' index " << i
             << " using 1:2 with lines lw 2 title 'JPS_Fast', '' index " << i
             << " using 1:3 with lines lw 2 title 'A_pathfind', '' index " << i
             << " using 1:4 with lines lw 2 title 'reference'\n";
    script << "unset multiplot\n";
  };
  int status = -1;
  // pngcairo is tried first, and png serves where a gnuplot build lacks it. Messages are
  // discarded, so only the exit status tells; it is also nonzero when the shell finds no gnuplot.
  for (const char* terminal : {"pngcairo", "png"}) {
    script_for(terminal);
    status = std::system(("gnuplot '" + script_path + "' 2>/dev/null").c_str());
    if (status == 0) break;
  }
  // Removed before the status is looked at, so a failed drawing does not leave the temporary files
  // behind.
  std::remove(data_path);
  std::remove(script_path.c_str());
  if (status != 0)
    throw std::runtime_error("--plot: gnuplot could not draw " + png_path + " (is gnuplot installed?)");
}

}  // namespace pathbench
