// What one test returns: the sizes it used, both statistics with their standardised values
// and p-values, the surrogate p-values when asked for, and flags for data that make the
// numbers meaningless (the library never prints; callers word the flags).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace nlgc {

// Conditions of one input series, as the standardisation of the run sees its values (every
// window of it that the run uses). Any of them makes the results that involve it meaningless.
struct SeriesFlags {
  bool not_finite = false;   // an inf or nan value among those the run uses
  bool no_variance = false;  // all equal, or the one-pass variance is zero or negative or has
                             // kept fewer than 13 of its 53 bits (below 2^-40 times the mean
                             // of squares: a large offset beside a small spread)
  bool too_large = false;    // squares or sums of the values overflow
  bool any() const { return not_finite || no_variance || too_large; }
};

struct Diagnostics {
  // One entry per input series: the cause, the effect, then each conditioning series.
  std::vector<SeriesFlags> series;
  // Pairs (a, b), a < b, of input series (indices as above) whose N values are all identical:
  // a test of a series on itself means nothing.
  std::vector<std::pair<int, int>> identical;
  // The long-run variance of T2 (of HJ) is not positive or no larger than the rounding error
  // of the terms it sums, so that the standardised value is noise.
  bool T2_variance_unreliable = false;
  bool HJ_variance_unreliable = false;

  bool any() const;
};

struct PermutationResult {
  int surrogates = 0;   // B
  int neighbours = 0;   // k
  std::uint64_t seed = 0;
  double T2_p = 0.0;    // (1 + #{surrogate T2_z >= observed T2_z}) / (B + 1)
  double HJ_p = 0.0;
  double T2_mean = 0.0, T2_sd = 0.0;  // of the surrogates' standardised T2
  double HJ_mean = 0.0, HJ_sd = 0.0;
  // Each surrogate's standardised statistics, in surrogate order, when Options asked to keep
  // them (keep_surrogates); empty otherwise.
  std::vector<double> T2_z, HJ_z;
};

struct Result {
  int n = 0;                          // observations used: N minus the largest lag, minus
                                      // the dropped ones
  int dropped = 0;                    // observations left out for a NaN or infinity in one
                                      // of their coordinates (Missing::drop)
  int d = 0;                          // coordinates of an observation
  double bandwidth = 0.0;             // epsilon of the test kernel
  double sharpening_bandwidth = 0.0;  // 0 when the sharpening was off
  int variance_lags = 0;              // K
  double T2 = 0.0, T2_z = 0.0, T2_p = 0.0;  // raw, standardised, asymptotic p-value
  double HJ = 0.0, HJ_z = 0.0, HJ_p = 0.0;  // HJ numerator, standardised, p-value
  std::optional<PermutationResult> permutation;
  Diagnostics diagnostics;
};

}  // namespace nlgc
