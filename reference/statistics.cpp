// One test run: transforms, kernel sums, then the standardised HJ and T2 with their
// one-sided normal p-values.
#include <cmath>

#include "reference/nlgc_ref.h"

namespace nlgc_ref {

double tail(double s) {
  // 1.4142135623730951 is the double nearest to sqrt(2); the argument is divided by it.
  if (s > 0) return 0.5 - (0.5 * std::erf(s / 1.4142135623730951));
  return (0.5 * std::erf(-s / 1.4142135623730951)) + 0.5;
}

void statistics() {
  // HJ covariance matrix: every entry computed, each lagged term divided before it is added.
  double V[4][4];
  for (int a = 0; a < 4; a++) {
    for (int b = 0; b < 4; b++) {
      V[a][b] = 0.0;
      for (int k = 0; k < K; k++) {
        for (int t = Mmax + k; t < n; t++) {
          V[a][b] = V[a][b] +
                    ((((A[b][t] * A[a][t - k]) + (A[a][t] * A[b][t - k])) * (4.0 * ohm[k])) /
                     static_cast<double>(2 * (n - k)));
        }
      }
    }
  }

  // Gradient of Q = C0/C1 - C2/C3.
  double g[4];
  g[0] = 1.0 / C[1];
  g[1] = -C[0] / (C[1] * C[1]);
  g[2] = -1.0 / C[3];
  g[3] = C[2] / (C[3] * C[3]);

  double var_HJ = 0.0;
  for (int a = 0; a < 4; a++) {
    for (int b = 0; b < 4; b++) {
      var_HJ = var_HJ + ((V[a][b] * g[a]) * g[b]);
    }
  }
  HJ_TVAL = (std::sqrt(static_cast<double>(n)) * Q) / std::sqrt(var_HJ);

  for (int k = 0; k < K; k++) {
    cov[k] = 0.0;
    for (int t = Mmax + k; t < n; t++) cov[k] = cov[k] + (h[t - k] * h[t]);
    cov[k] = cov[k] / static_cast<double>(n - k);
  }
  double var_T2 = 0.0;
  for (int k = 0; k < K; k++) var_T2 = var_T2 + ((9.0 * ohm[k]) * cov[k]);
  T2_TVAL = (std::sqrt(static_cast<double>(n)) * T2) / std::sqrt(var_T2);

  p_HJ = tail(HJ_TVAL);
  p_T2 = tail(T2_TVAL);
}

void testcaus(double* z, double* x, double* y, double* q, int count, double EPS, int mode) {
  if (mode > 0) {
    uniform(z, count);
    uniform(x, count);
    uniform(y, count);
    uniform(q, count);
  } else {
    normalise(z, count);
    normalise(x, count);
    normalise(y, count);
    normalise(q, count);
  }
  redun(x, y, z, q, count, EPS);
  statistics();
}

void testcaus(double* z, double* x, double* y, double* q, double* u, int count, double EPS,
              int mode) {
  if (mode > 0) {
    uniform(z, count);
    uniform(x, count);
    uniform(y, count);
    uniform(q, count);
    uniform(u, count);
  } else {
    normalise(z, count);
    normalise(x, count);
    normalise(y, count);
    normalise(q, count);
    normalise(u, count);
  }
  redun(x, y, z, q, u, count, EPS);
  statistics();
}

}  // namespace nlgc_ref
