/*
 * Reduces surrogate values to a p-value, mean and standard deviation in two passes, the second
 * relying on the sum and count that the first has completed; summarise runs both over one array.
 */
#include "stats/surrogate_summary.h"

#include <cmath>
#include <limits>

#include "nlgc/error.hpp"

namespace nlgc::stats {
namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

void PiecewiseSummary::add_to_sums(std::span<const double> piece) {
  // NaN and infinite values count here too, so a NaN surrogate enlarges B and lowers the p-value.
  values_ += static_cast<int>(piece.size());
  for (const double v : piece)
    if (v >= observed_) ++reached_;
  for (const double v : piece)
    if (std::isfinite(v)) {
      sum_ += v;
      ++finite_;
    }
}

double PiecewiseSummary::mean() const { return sum_ / static_cast<double>(finite_); }

void PiecewiseSummary::add_to_squares(std::span<const double> piece) {
  if (finite_ == 0) return;
  // The same for every piece, provided no add_to_sums call comes in between.
  const double m = mean();
  for (const double v : piece)
    if (std::isfinite(v)) squares_ += (v - m) * (v - m);
}

SurrogateSummary PiecewiseSummary::summary() const {
  const int B = values_;
  if (B < 1) throw Error(ErrorCode::bad_permutation, "surrogates B = 0 is below 1", "all");
  // With 99 surrogates of which 4 reach the observed value, p = 5 / 100 = 0.05.
  const double p = std::isnan(observed_) ? kNaN
                                         : (1.0 + static_cast<double>(reached_)) /
                                               (static_cast<double>(B) + 1.0);  // B may be INT_MAX
  if (finite_ == 0) return {p, kNaN, kNaN};
  // One finite value would otherwise give 0 / 0.
  const double sd =
      finite_ == 1 ? 0.0 : std::sqrt(squares_ / static_cast<double>(finite_ - 1));
  return {p, mean(), sd};
}

SurrogateSummary summarise(double observed, std::span<const double> surrogate_values) {
  PiecewiseSummary summary(observed);
  summary.add_to_sums(surrogate_values);
  summary.add_to_squares(surrogate_values);
  return summary.summary();
}

}  // namespace nlgc::stats
