// Small statistics over per-query figures.
#pragma once

#include <vector>

namespace pathbench {

// Median (mean of the two middle values for an even count); 0 when empty.
double median(std::vector<double> values);

// Arithmetic mean; 0 when empty.
double mean(const std::vector<double>& values);

}  // namespace pathbench
