// The standardised HJ and T2 with their one-sided normal p-values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

double tail(double s) {
  // 1.4142135623730951 is the double nearest to sqrt(2); the argument is divided by it.
  return 0.5 * std::erfc(s / 1.4142135623730951);
}

Standardised statistics(Intermediates& s, const std::vector<double>& ohm) {
  const int n = s.n;
  const int L = s.L;
  const int K = static_cast<int>(ohm.size());
  const auto& A = s.A;

  // HJ covariance matrix: every entry computed, each lagged term divided before it is added.
  // The lag-k sums start at t = L + k, so that t - k never falls below the largest lag.
  double V[4][4];
  for (int a = 0; a < 4; a++) {
    for (int b = 0; b < 4; b++) {
      V[a][b] = 0.0;
      for (int k = 0; k < K; k++) {
        for (int t = L + k; t < n; t++) {
          V[a][b] =
              V[a][b] + ((((A[b][t] * A[a][t - k]) + (A[a][t] * A[b][t - k])) * (4.0 * ohm[k])) /
                         static_cast<double>(std::int64_t{2} * (n - k)));
        }
      }
    }
  }

  // Gradient of Q = C0/C1 - C2/C3.
  double g[4];
  g[0] = 1.0 / s.C[1];
  g[1] = -s.C[0] / (s.C[1] * s.C[1]);
  g[2] = -1.0 / s.C[3];
  g[3] = s.C[2] / (s.C[3] * s.C[3]);

  s.var_HJ = 0.0;
  for (int a = 0; a < 4; a++) {
    for (int b = 0; b < 4; b++) {
      s.var_HJ = s.var_HJ + ((V[a][b] * g[a]) * g[b]);
    }
  }
  Standardised r;
  r.HJ_z = (std::sqrt(static_cast<double>(n)) * s.Q) / std::sqrt(s.var_HJ);

  std::vector<double> cov(static_cast<std::size_t>(K), 0.0);
  for (int k = 0; k < K; k++) {
    cov[k] = 0.0;
    for (int t = L + k; t < n; t++) cov[k] = cov[k] + (s.h[t - k] * s.h[t]);
    cov[k] = cov[k] / static_cast<double>(static_cast<std::int64_t>(n - k));
  }
  s.var_T2 = 0.0;
  for (int k = 0; k < K; k++) s.var_T2 = s.var_T2 + ((9.0 * ohm[k]) * cov[k]);
  r.T2_z = (std::sqrt(static_cast<double>(n)) * s.T2) / std::sqrt(s.var_T2);

  r.p_HJ = tail(r.HJ_z);
  r.p_T2 = tail(r.T2_z);
  return r;
}

}  // namespace nlgc_ref::general
