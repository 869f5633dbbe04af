/*
 * Summarises lists of samples, finding order statistics by partial selection instead of a full
 * sort; the functions share no state.
 */
#include "bench/pathbench/stats.h"

#include <algorithm>
#include <numeric>

namespace pathbench {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // nth_element left nothing larger than upper in front of it, so the lower middle is the maximum
  // there: 4, 1, 3, 2 gives upper 3, lower 2, median 2.5.
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  // The clamp keeps p = 1 inside the array; ten values and p = 0.95 give rank 9.
  const size_t rank =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank), values.end());
  return values[rank];
}

double mean(const std::vector<double>& values) {
  if (values.empty()) return 0;
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

}  // namespace pathbench
