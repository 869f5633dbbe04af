// Small statistics over per-query figures.
#pragma once

#include <vector>

namespace pathbench {

// Median (mean of the two middle values for an even count); 0 when empty.
double median(std::vector<double> values);

// The value at index floor(p * count) of the sorted values, the largest for
// p = 1; 0 when empty.
double percentile(std::vector<double> values, double p);

// Arithmetic mean; 0 when empty.
double mean(const std::vector<double>& values);

}  // namespace pathbench
