#include "stats/long_run_variance.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>

namespace nlgc::stats {

// erfc keeps its relative accuracy far into the upper tail, where 1 - erf rounds to 0. The
// constant is the double nearest to sqrt(2); the argument is divided by it, not multiplied by
// its reciprocal, which would differ in the last bit.
double tail(double s) {
  constexpr double kSqrt2 = 1.4142135623730951;
  return 0.5 * std::erfc(s / kSqrt2);
}

std::vector<double> bartlett_weights(int K) {
  std::vector<double> w(static_cast<std::size_t>(K), 0.0);
  if (K > 0) w[0] = 1.0;
  for (int k = 1; k < K; ++k)
    w[k] = 2.0 * (1.0 - static_cast<double>(k) / static_cast<double>(K));
  return w;
}

namespace {

constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;

double largest_magnitude(const std::vector<double>& v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

void hj_covariance(const KernelSums& sums, int n, int start, const std::vector<double>& weights,
                   double V[kernels::kGroups][kernels::kGroups]) {
  const auto& A = sums.A;
  const int K = static_cast<int>(weights.size());
  for (int a = 0; a < kernels::kGroups; ++a) {
    for (int b = 0; b < kernels::kGroups; ++b) {
      double sum = 0.0;
      for (int k = 0; k < K; ++k) {
        const double weight = 4.0 * weights[k];
        const double divisor = static_cast<double>(std::int64_t{2} * (n - k));
        for (int t = start + k; t < n; ++t)
          sum = sum + ((A[b][t] * A[a][t - k] + A[a][t] * A[b][t - k]) * weight) / divisor;
      }
      V[a][b] = sum;
    }
  }
}

Standardised standardise_statistics(const KernelSums& sums, int n, int start,
                                    const std::vector<double>& weights) {
  const int K = static_cast<int>(weights.size());
  const double* C = sums.C;
  Standardised s{};

  // HJ: the gradient of HJ = C[0]/C[1] - C[2]/C[3] through the covariance matrix.
  double V[kernels::kGroups][kernels::kGroups];
  hj_covariance(sums, n, start, weights, V);
  const double g[kernels::kGroups] = {1.0 / C[1], -C[0] / (C[1] * C[1]), -1.0 / C[3],
                             C[2] / (C[3] * C[3])};
  double var_HJ = 0.0;
  for (int a = 0; a < kernels::kGroups; ++a)
    for (int b = 0; b < kernels::kGroups; ++b) var_HJ = var_HJ + (V[a][b] * g[a]) * g[b];

  // T2: the autocovariances of h and their weighted sum.
  double var_T2 = 0.0;
  for (int k = 0; k < K; ++k) {
    double sum = 0.0;
    for (int t = start + k; t < n; ++t) sum = sum + sums.h[t - k] * sums.h[t];
    var_T2 = var_T2 + (9.0 * weights[k]) * (sum / static_cast<double>(n - k));
  }

  const double root_n = std::sqrt(static_cast<double>(n));
  s.HJ_z = (root_n * sums.HJ) / std::sqrt(var_HJ);
  s.T2_z = (root_n * sums.T2) / std::sqrt(var_T2);
  s.p_HJ = tail(s.HJ_z);
  s.p_T2 = tail(s.T2_z);
  s.T2_variance = var_T2;
  s.HJ_variance = var_HJ;
  const VarianceNoise noise = variance_noise(sums, n, start, weights, g);
  s.T2_unreliable = !(var_T2 > noise.T2);
  s.HJ_unreliable = !(var_HJ > noise.HJ);
  return s;
}

// The densities are at most f = max |A| + |C| (A is the density minus C). An entry of h sums
// products of two densities and n products of a density and a kernel value (at most 1), so
// it carries at most e_h = (n + 8) u 2 (f + f^2) of rounding error; an entry of A at most
// e_A = (n + 8) u f. Through a product of two entries of size x such errors reach a variance
// as 2 x e + e^2, times the weights (and the gradient, for HJ); a sum of m terms adds at most
// m u times the sum of their magnitudes. A variance at or below the total is what rounding
// alone can make.
VarianceNoise variance_noise(const KernelSums& sums, int n, int start,
                             const std::vector<double>& weights, const double g[kernels::kGroups]) {
  const int K = static_cast<int>(weights.size());
  const auto& A = sums.A;
  double f = 0.0, largest_A = 0.0;
  for (int a = 0; a < kernels::kGroups; ++a) {
    f = std::max(f, largest_magnitude(A[a]) + std::fabs(sums.C[a]));
    largest_A = std::max(largest_A, largest_magnitude(A[a]));
  }
  const double roundoff = (static_cast<double>(n) + 8.0) * kUnitRoundoff;
  const double eh = roundoff * (2.0 * (f + f * f));
  const double eA = roundoff * f;

  double weight_sum = 0.0, terms = 0.0, T2_magnitude = 0.0;
  for (int k = 0; k < K; ++k) {
    weight_sum = weight_sum + std::fabs(weights[k]);
    double magnitude = 0.0;
    for (int t = start + k; t < n; ++t) {
      magnitude = magnitude + std::fabs(sums.h[t - k] * sums.h[t]);
      terms = terms + 1.0;
    }
    T2_magnitude = T2_magnitude + (9.0 * std::fabs(weights[k])) * (magnitude / (n - k));
  }
  // The magnitudes of the terms of every entry of V, through the gradient.
  double gradient = 0.0, HJ_magnitude = 0.0;
  for (int a = 0; a < kernels::kGroups; ++a) {
    gradient = gradient + std::fabs(g[a]);
    for (int b = 0; b < kernels::kGroups; ++b) {
      double magnitude = 0.0;
      for (int k = 0; k < K; ++k)
        for (int t = start + k; t < n; ++t)
          magnitude = magnitude + std::fabs(((A[b][t] * A[a][t - k] + A[a][t] * A[b][t - k]) *
                                             (4.0 * weights[k])) /
                                            static_cast<double>(std::int64_t{2} * (n - k)));
      HJ_magnitude = HJ_magnitude + std::fabs((magnitude * g[a]) * g[b]);
    }
  }
  const double h_size = largest_magnitude(sums.h);
  VarianceNoise noise;
  noise.T2 = (9.0 * weight_sum) * (2.0 * h_size * eh + eh * eh) +
             (terms + 4.0) * kUnitRoundoff * T2_magnitude;
  noise.HJ = ((gradient * gradient) * (4.0 * weight_sum)) * (2.0 * largest_A * eA + eA * eA) +
             (terms + 20.0) * kUnitRoundoff * HJ_magnitude;
  return noise;
}

}  // namespace nlgc::stats
