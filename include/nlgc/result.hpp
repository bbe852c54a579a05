/// @file
/// What one test returns: the sizes it used, both statistics with their standardised values
/// and p-values, the surrogate p-values when asked for, and flags for data that make the
/// numbers meaningless (the library never prints; callers word the flags).
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "nlgc/options.hpp"

namespace nlgc {

/// Conditions of one input series, as the standardisation of the run sees its values (every
/// window of it that the run uses). Any of them makes the results that involve it meaningless.
struct SeriesFlags {
  bool not_finite = false;   ///< an inf or nan value among those the run uses
  bool no_variance = false;  ///< all equal, or the one-pass variance is zero or negative or has
                             ///< kept fewer than 13 of its 53 bits (below 2^-40 times the mean
                             ///< of squares: a large offset beside a small spread)
  bool too_large = false;    ///< squares or sums of the values overflow
  /// Lag-1 autocorrelation rho of the series' present values as the run uses them (its n
  /// observations in time order, before the column transforms; with Transform::differences,
  /// of the differences the test runs on): sum over t >= 1 of (s_t - m)(s_{t-1} - m)
  /// over the sum of (s_t - m)^2, m their mean. NaN for a constant series, one with an inf or
  /// nan value, or one whose sums overflow; NaN too in a result of the test on samples, whose
  /// rows need not be a time order.
  double autocorrelation = std::numeric_limits<double>::quiet_NaN();
  /// The effective sample size n (1 - rho) / (1 + rho) of an AR(1) series with that rho.
  double effective_size = std::numeric_limits<double>::quiet_NaN();
  /// rho is at least kPersistentAutocorrelation: the series is nearly integrated, and
  /// permutation p-values on its levels may reject too often or find nothing. Not one of the
  /// degenerate conditions: any() leaves it out.
  bool persistent = false;
  /// Whether any of the three degenerate conditions is set.
  bool any() const { return not_finite || no_variance || too_large; }
};

/// The lag-1 autocorrelation from which a series counts as persistent (SeriesFlags).
inline constexpr double kPersistentAutocorrelation = 0.95;

/// The degenerate-data flags of one test: of its input series, of identical series and of
/// the long-run variances.
struct Diagnostics {
  /// One entry per input series: the cause, the effect, then each conditioning series.
  std::vector<SeriesFlags> series;
  /// Pairs (a, b), a < b, of input series (indices as above) whose N values are all identical:
  /// a test of a series on itself means nothing.
  std::vector<std::pair<int, int>> identical;
  /// The long-run variance of T2 is not positive or no larger than the rounding error of the
  /// terms it sums, so that the standardised value is noise.
  bool T2_variance_unreliable = false;
  /// The same for HJ.
  bool HJ_variance_unreliable = false;

  /// Whether any series is flagged, any pair identical or either variance unreliable
  /// (SeriesFlags::any: a persistent series is not counted).
  bool any() const;
};

/// The local-permutation p-values of one test and the spread of its surrogates.
struct PermutationResult {
  int surrogates = 0;   ///< B, the number of surrogates
  int neighbours = 0;   ///< K, the neighbours asked for (Permutation::neighbours)
  std::uint64_t seed = 0;  ///< the seed the surrogates were made with
  Neighbourhood neighbourhood = Neighbourhood::adaptive;  ///< the scheme of the neighbours
  /// k, the neighbours among which the cause was exchanged: K, or fewer under the adaptive
  /// scheme when the conditioning predicts the cause well
  int neighbours_used = 0;
  /// The largest R2 of a cause column's least squares on the conditioning coordinates, which
  /// set the weights and k of the adaptive scheme; 0 under nearest and where the scheme fell
  /// back to weights 1 (no conditioning coordinate, too few complete observations)
  double r_squared = 0.0;
  double p_T2 = 0.0;    ///< p-value of T2: (1 + #{surrogate T2_z >= observed T2_z}) / (B + 1)
  double p_HJ = 0.0;    ///< p-value of HJ, in the same manner
  /// @var T2_mean
  /// Mean of the surrogates' standardised T2.
  /// @var T2_sd
  /// Standard deviation of the surrogates' standardised T2.
  double T2_mean = 0.0, T2_sd = 0.0;
  /// @var HJ_mean
  /// Mean of the surrogates' standardised HJ.
  /// @var HJ_sd
  /// Standard deviation of the surrogates' standardised HJ.
  double HJ_mean = 0.0, HJ_sd = 0.0;
  /// @var T2_z
  /// Each surrogate's standardised T2, in surrogate order, when Options asked to keep them
  /// (Options::keep_surrogates); empty otherwise.
  /// @var HJ_z
  /// The same for HJ.
  std::vector<double> T2_z, HJ_z;
};

/// What one test returns: its sizes and bandwidths, both statistics with their standardised
/// values and asymptotic p-values, the permutation p-values when asked for, and the flags.
struct Result {
  int n = 0;                          ///< observations used: N minus the largest lag, minus
                                      ///< the dropped ones
  int dropped = 0;                    ///< observations left out for a NaN or infinity in one
                                      ///< of their coordinates (Missing::drop)
  int d = 0;                          ///< coordinates of an observation
  double bandwidth = 0.0;             ///< epsilon of the test kernel
  double sharpening_bandwidth = 0.0;  ///< bandwidth of the sharpening; 0 when it was off
  int variance_lags = 0;              ///< K, the lags of the long-run variances
  /// @var T2
  /// The statistic T2, raw.
  /// @var T2_z
  /// T2 standardised by its long-run standard error.
  /// @var p_T2
  /// The one-sided asymptotic p-value of T2_z (standard normal).
  double T2 = 0.0, T2_z = 0.0, p_T2 = 0.0;
  /// @var HJ
  /// The numerator of the statistic HJ.
  /// @var HJ_z
  /// HJ standardised by its long-run standard error.
  /// @var p_HJ
  /// The one-sided asymptotic p-value of HJ_z (standard normal).
  double HJ = 0.0, HJ_z = 0.0, p_HJ = 0.0;
  std::optional<PermutationResult> permutation;  ///< with Options::permutation.surrogates > 0
  Diagnostics diagnostics;            ///< degenerate-data flags
};

}  // namespace nlgc
