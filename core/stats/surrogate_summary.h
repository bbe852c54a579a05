// What the surrogates say about an observed statistic: its permutation p-value and the mean
// and standard deviation of the statistic over the surrogates.
#pragma once

#include <span>

namespace nlgc::stats {

struct SurrogateSummary {
  double p;     // (1 + #{surrogate >= observed}) / (B + 1); NaN when the observed value is NaN
  double mean;  // over the finite surrogate values; NaN when there is none
  double sd;    // divisor (count - 1) over the same values; 0 for one value, NaN for none
};

// surrogate_values: the statistic on each of the B surrogates, in surrogate order. A NaN
// surrogate never counts as reaching the observed value; +infinity reaches every observed value
// but NaN, -infinity none but -infinity. Only finite values enter the mean and the standard
// deviation: an infinite one would make them infinite or NaN and hide the spread of the others,
// while the p-value still counts it. Sums run in surrogate order; the standard deviation takes
// the squared deviations from the mean (two passes). B must be at least 1 (nlgc::Error
// bad_permutation).
SurrogateSummary summarise(double observed, std::span<const double> surrogate_values);

// The same summary from the surrogates in consecutive pieces, for callers that cannot keep
// them all: every piece in surrogate order through add_to_sums, then every piece again in the
// same order through add_to_squares, then summary(). Each sum takes the values one at a time
// in surrogate order, as summarise does, so the bits are the same however the pieces are cut.
class PiecewiseSummary {
 public:
  explicit PiecewiseSummary(double observed) : observed_(observed) {}
  // First pass: the count that reaches the observed value, and the finite values' count and
  // sum.
  void add_to_sums(std::span<const double> piece);
  // Second pass: the squared deviations from the mean of the first.
  void add_to_squares(std::span<const double> piece);
  // After both passes over B >= 1 values (nlgc::Error bad_permutation for none).
  SurrogateSummary summary() const;

 private:
  double mean() const;
  double observed_;
  int values_ = 0;   // B so far
  int reached_ = 0;
  int finite_ = 0;
  double sum_ = 0;
  double squares_ = 0;
};

}  // namespace nlgc::stats
