// Writers for a pathbench run: a text table for people, CSV and JSON for
// machines, Markdown for the documentation, and a gnuplot picture.
#pragma once

#include <ostream>
#include <string>

#include "bench/pathbench/results.h"

namespace pathbench {

void write_text(std::ostream& out, const RunReport& run);
// The same table a map at a time, for printing while the run goes on.
void write_text_header(std::ostream& out);
void write_text_map(std::ostream& out, const MapReport& map);
// The closing lines naming the skipped pairs, if any.
void write_text_skipped(std::ostream& out, const RunReport& run);
void write_csv(std::ostream& out, const RunReport& run);
void write_json(std::ostream& out, const RunReport& run);
void write_markdown(std::ostream& out, const RunReport& run);
// The short form: per map the three medians and the mean path quality.
void write_summary(std::ostream& out, const RunReport& run);

// Median time per bucket, one panel per map, through gnuplot and a
// temporary data file. Throws std::runtime_error when gnuplot fails.
void write_plot(const std::string& png_path, const RunReport& run);

}  // namespace pathbench
