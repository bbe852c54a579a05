/*
 * Compares the observed statistic with its surrogates in one pass for the p-value, then takes two
 * passes over the finite values for their mean and spread.
 */
#include "stats/surrogate_summary.h"

#include <cmath>
#include <limits>

#include "nlgc/error.hpp"

namespace nlgc::stats {

SurrogateSummary summarise(double observed, std::span<const double> surrogate_values) {
  const int B = static_cast<int>(surrogate_values.size());
  if (B < 1) throw Error(ErrorCode::bad_permutation, "surrogates B = 0 is below 1", "all");
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  int reached = 0;
  for (const double v : surrogate_values)
    if (v >= observed) ++reached;
  // With 99 surrogates of which 4 reach the observed value, p is 5 / 100 = 0.05. A NaN observed
  // value compares false with everything, which would otherwise give the smallest possible p.
  const double p = std::isnan(observed) ? kNaN
                                        : static_cast<double>(1 + reached) /
                                              static_cast<double>(B + 1);

  int count = 0;
  double sum = 0;
  for (const double v : surrogate_values)
    if (std::isfinite(v)) {
      sum += v;
      ++count;
    }
  // Returns before the division by count, keeping the p-value, which infinite surrogates may still
  // have shaped.
  if (count == 0) return {p, kNaN, kNaN};
  const double mean = sum / static_cast<double>(count);
  double squares = 0;
  for (const double v : surrogate_values)
    if (std::isfinite(v)) squares += (v - mean) * (v - mean);
  const double sd = count == 1 ? 0.0 : std::sqrt(squares / static_cast<double>(count - 1));
  return {p, mean, sd};
}

}  // namespace nlgc::stats
