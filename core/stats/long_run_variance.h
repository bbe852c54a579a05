// Internal to the core: the long-run variances of T2 and HJ, the standardised statistics and
// their one-sided p-values.
#pragma once

#include <vector>

#include "stats/kernel_sums.h"

namespace nlgc::stats {

// Upper tail of the standard normal distribution, 1 - Phi(s).
double tail(double s);

// The Bartlett weights of K lags: 1, then 2 (1 - k / K).
std::vector<double> bartlett_weights(int K);

struct Standardised {
  double T2_z, p_T2, HJ_z, p_HJ;
  double T2_variance, HJ_variance;
  // The variance is not positive or no larger than the rounding error of what it sums.
  bool T2_unreliable, HJ_unreliable;
};

// Every lag-k sum runs over t = start + k .. n - 1 (start: the largest lag), so the first
// observations enter no variance; a sum is divided by n - k (twice that for HJ), not by its
// number of terms, and each term is divided before it is added.
Standardised standardise_statistics(const KernelSums& sums, int n, int start,
                                    const std::vector<double>& weights);

// What rounding alone can make of each variance (see long_run_variance.cpp); a variance not
// above it is noise.
struct VarianceNoise {
  double T2 = 0.0;
  double HJ = 0.0;
};
VarianceNoise variance_noise(const KernelSums& sums, int n, int start,
                             const std::vector<double>& weights, const double g[kernels::kGroups]);

// The HJ covariance matrix alone (V[a][b] in the group order), for tests.
void hj_covariance(const KernelSums& sums, int n, int start, const std::vector<double>& weights,
                   double V[kernels::kGroups][kernels::kGroups]);

}  // namespace nlgc::stats
