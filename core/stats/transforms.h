// Internal to the core: the marginal transforms, each in place on one column, and the
// conditions of a column that make its standardisation meaningless.
#pragma once

#include <span>
#include <vector>

#include "nlgc/result.hpp"

namespace nlgc::stats {

// d_t = values[t + 1] - values[t] for t = 0 .. size - 2, each subtraction rounded once: a NaN
// makes the two differences it enters NaN, an infinity makes them infinite (or NaN where it
// meets an infinity of its own sign). Empty for fewer than two values.
std::vector<double> first_differences(std::span<const double> values);

// (value - mean) / sd with the one-pass moments: the variance is the mean of squares minus
// the squared mean, so a large offset beside a small spread cancels; nothing guards it.
void standardise(double* column, int n);

// (rank / n) * 3.464101615, ties ranked by position (a stable ascending order).
void to_uniform_scores(double* column, int n);

// The stable insertion sort whose ranks to_uniform_scores reproduces; a NaN stays where it is
// and splits the column into stretches sorted apart.
void insertion_sort(double* values, int* rank, int n);

// What standardise will meet in values[0 .. n-1], with the same one-pass moments. A variance
// is called cancelled (no_variance) when it is below 2^-40 times the mean of squares: it then
// keeps fewer than 13 of its 53 bits, the rest lost to the cancellation of a large offset.
SeriesFlags flags_of(const double* values, int n);

// rho = sum_{t>=1} (s_t - m)(s_{t-1} - m) / sum_t (s_t - m)^2 of values[0 .. n-1], m their
// mean, each sum in ascending t; NaN when a value is not finite, all are equal, or the sum of
// squares is not finite and positive.
double lag1_autocorrelation(const double* values, int n);

// The autocorrelation of values[0 .. n-1], its effective sample size and the persistent flag,
// set in `flags`.
void set_persistence(SeriesFlags& flags, const double* values, int n);

}  // namespace nlgc::stats
