#include "long_run_variance.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>

namespace nlgc::detail {

// The constant is the double nearest to sqrt(2); the argument is divided by it, not
// multiplied by its reciprocal, which would differ in the last bit.
double tail(double s) {
  constexpr double kSqrt2 = 1.4142135623730951;
  if (s > 0) return 0.5 - 0.5 * std::erf(s / kSqrt2);
  return 0.5 * std::erf(-s / kSqrt2) + 0.5;  // s <= 0, and NaN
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

// What rounding alone can make of a variance: the errors e of the entries it is formed from
// (h, or the four A arrays) reach it as 2 |x| e + e^2 per product of two entries, times the
// weights; and the sum of its m terms adds m (m + 4) units of roundoff of their magnitudes.
// A variance at or below that floor, or not positive, gives a standardised value that is noise.
struct NoiseFloor {
  double from_entries = 0.0;
  double magnitude = 0.0;  // sum of the terms' absolute values
  double terms = 0.0;      // their number
  bool covers(double variance) const {
    if (!(variance > 0.0)) return true;
    return variance <= from_entries + terms * (terms + 4.0) * kUnitRoundoff * magnitude;
  }
};

double largest_magnitude(const std::vector<double>& v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace

void hj_covariance(const KernelSums& sums, int n, int start, const std::vector<double>& weights,
                   double V[kGroups][kGroups]) {
  const auto& A = sums.A;
  const int K = static_cast<int>(weights.size());
  for (int a = 0; a < kGroups; ++a) {
    for (int b = 0; b < kGroups; ++b) {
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
  double V[kGroups][kGroups];
  hj_covariance(sums, n, start, weights, V);
  const double g[kGroups] = {1.0 / C[1], -C[0] / (C[1] * C[1]), -1.0 / C[3],
                             C[2] / (C[3] * C[3])};
  double var_HJ = 0.0;
  for (int a = 0; a < kGroups; ++a)
    for (int b = 0; b < kGroups; ++b) var_HJ = var_HJ + (V[a][b] * g[a]) * g[b];

  // T2: the autocovariances of h and their weighted sum.
  double var_T2 = 0.0;
  NoiseFloor T2_floor, HJ_floor;
  double weight_sum = 0.0;
  for (int k = 0; k < K; ++k) {
    double sum = 0.0;
    double magnitude = 0.0;
    for (int t = start + k; t < n; ++t) {
      sum = sum + sums.h[t - k] * sums.h[t];
      magnitude = magnitude + std::fabs(sums.h[t - k] * sums.h[t]);
    }
    const double divisor = static_cast<double>(n - k);
    var_T2 = var_T2 + (9.0 * weights[k]) * (sum / divisor);
    T2_floor.magnitude += 9.0 * std::fabs(weights[k]) * (magnitude / divisor);
    if (n - start - k > 0) T2_floor.terms += static_cast<double>(n - start - k);
    weight_sum += std::fabs(weights[k]);
  }

  const double root_n = std::sqrt(static_cast<double>(n));
  s.HJ_z = (root_n * sums.HJ) / std::sqrt(var_HJ);
  s.T2_z = (root_n * sums.T2) / std::sqrt(var_T2);
  s.HJ_p = tail(s.HJ_z);
  s.T2_p = tail(s.T2_z);
  s.T2_variance = var_T2;
  s.HJ_variance = var_HJ;

  const double eh = sums.h_error;
  T2_floor.from_entries = 9.0 * weight_sum * (2.0 * largest_magnitude(sums.h) * eh + eh * eh);
  double gradient = 0.0, largest_A = 0.0;
  for (int a = 0; a < kGroups; ++a) {
    gradient += std::fabs(g[a]);
    largest_A = std::max(largest_A, largest_magnitude(sums.A[a]));
  }
  const double eA = sums.A_error;
  HJ_floor.from_entries =
      gradient * gradient * 4.0 * weight_sum * (2.0 * largest_A * eA + eA * eA);
  for (int a = 0; a < kGroups; ++a)
    for (int b = 0; b < kGroups; ++b)
      HJ_floor.magnitude += std::fabs(V[a][b] * g[a] * g[b]);
  HJ_floor.terms = T2_floor.terms * 32.0;
  s.T2_unreliable = T2_floor.covers(var_T2);
  s.HJ_unreliable = HJ_floor.covers(var_HJ);
  return s;
}

}  // namespace nlgc::detail
