// Test statistics of one run: the long-run variances of HJ and T2, the standardised values
// and their one-sided p-values, and testcaus, which runs the whole test.
#include <cmath>
#include <initializer_list>

#include "statistics.h"

namespace nlgc {

// The constant is the double nearest to sqrt(2); the argument is divided by it, not
// multiplied by its reciprocal, which would differ in the last bit.
double tail(double s) {
  constexpr double kSqrt2 = 1.4142135623730951;
  if (s > 0) return 0.5 - 0.5 * std::erf(s / kSqrt2);
  return 0.5 * std::erf(-s / kSqrt2) + 0.5;  // s <= 0, and NaN
}

namespace detail {

// Every lag-k sum starts at t = Mmax + k, so observation 0 enters no variance; a sum is
// divided by n - k (twice that for HJ), not by its number of terms. Each term is divided
// before it is added.
void hj_covariance(double V[kGroups][kGroups]) {
  for (int a = 0; a < kGroups; ++a) {
    for (int b = 0; b < kGroups; ++b) {
      double sum = 0.0;
      for (int k = 0; k < K; ++k) {
        const double weight = 4.0 * ohm[k];
        const double divisor = static_cast<double>(2 * (n - k));
        for (int t = Mmax + k; t < n; ++t)
          sum = sum + ((A[b][t] * A[a][t - k] + A[a][t] * A[b][t - k]) * weight) / divisor;
      }
      V[a][b] = sum;
    }
  }
}

namespace {

double hj_variance() {
  double V[kGroups][kGroups];
  hj_covariance(V);
  // gradient of Q = C[0]/C[1] - C[2]/C[3]
  const double g[kGroups] = {1.0 / C[1], -C[0] / (C[1] * C[1]), -1.0 / C[3],
                             C[2] / (C[3] * C[3])};
  double var = 0.0;
  for (int a = 0; a < kGroups; ++a)
    for (int b = 0; b < kGroups; ++b) var = var + (V[a][b] * g[a]) * g[b];
  return var;
}

// Autocovariances of h into cov, then their weighted sum.
double t2_variance() {
  if (cov.size() < static_cast<std::size_t>(K)) cov.resize(static_cast<std::size_t>(K));
  for (int k = 0; k < K; ++k) {
    double sum = 0.0;
    for (int t = Mmax + k; t < n; ++t) sum = sum + h[t - k] * h[t];
    cov[k] = sum / static_cast<double>(n - k);
  }
  double var = 0.0;
  for (int k = 0; k < K; ++k) var = var + (9.0 * ohm[k]) * cov[k];
  return var;
}

void transform(double* series, int count, int mode) {
  if (mode > 0) {
    uniform(series, count);
  } else {
    normalise(series, count);
  }
}

}  // namespace

// A variance of zero or below is not guarded: the results become infinite or NaN.
void standardise_results() {
  const double root_n = std::sqrt(static_cast<double>(n));
  HJ_TVAL = (root_n * Q) / std::sqrt(hj_variance());
  T2_TVAL = (root_n * T2) / std::sqrt(t2_variance());
  p_HJ = tail(HJ_TVAL);
  p_T2 = tail(T2_TVAL);
}

}  // namespace detail

void testcaus(double* z, double* x, double* y, double* q, int count, double EPS, int mode) {
  for (double* series : {z, x, y, q}) detail::transform(series, count, mode);
  redun(x, y, z, q, count, EPS);
  detail::standardise_results();
}

void testcaus(double* z, double* x, double* y, double* q, double* u, int count, double EPS,
              int mode) {
  for (double* series : {z, x, y, q, u}) detail::transform(series, count, mode);
  redun(x, y, z, q, u, count, EPS);
  detail::standardise_results();
}

}  // namespace nlgc
