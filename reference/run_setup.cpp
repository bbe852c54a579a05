/*
 * Turns the series length into one set of run parameters: two bandwidths that shrink as powers of
 * N, the factor C2 from their squared ratio, and K lag weights.
 */
#include "reference/run_setup.h"

#include <cmath>

namespace nlgc_ref {

RunSetup run_setup(int N, int conditioning_series) {
  const double C_EPS = 2.4;
  const double C_eps2 = 4.0;
  // The rates are these decimals as doubles, not the fractions they approximate.
  const double rate_EPS = conditioning_series == 1 ? -0.16666667 : -0.153846;
  const double rate_eps2 = conditioning_series == 1 ? -0.14285714 : -0.125;

  RunSetup s;
  s.EPS = C_EPS * std::pow(static_cast<double>(N), rate_EPS);
  s.eps2 = C_eps2 * std::pow(static_cast<double>(N), rate_eps2);
  s.C2 = (s.EPS * s.EPS) / ((s.eps2 + s.eps2) * s.eps2);
  s.K = static_cast<int>(std::sqrt(std::sqrt(static_cast<double>(N))));
  s.ohm.assign(static_cast<std::size_t>(s.K), 0.0);
  if (s.K > 0) s.ohm[0] = 1.0;
  // For N = 100, K is 3 and the weights are 1, 4/3 and 2/3.
  for (int j = 1; j < s.K; j++) {
    s.ohm[j] = 2.0 * (1.0 - (static_cast<double>(j) / static_cast<double>(s.K)));
  }
  return s;
}

}  // namespace nlgc_ref
