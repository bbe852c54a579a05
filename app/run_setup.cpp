/*
 * Derives the run's parameters from N: two bandwidths as scaled powers of N, their multiplier, and
 * the lag weights.
 */
#include "run_setup.h"

#include <cmath>

#include "driver.h"

namespace nlgc {

RunSetup run_setup(int N, double rate_EPS, double rate_eps2) {
  RunSetup s;
  const double dN = static_cast<double>(N);
  s.EPS = C_EPS * std::pow(dN, rate_EPS);
  s.eps2 = C_eps2 * std::pow(dN, rate_eps2);
  s.C2 = (s.EPS * s.EPS) / ((s.eps2 + s.eps2) * s.eps2);
  // Fourth root of N, truncated: 500 -> 4, 625 -> 5 (exact), 15000 -> 11.
  s.K = static_cast<int>(std::sqrt(std::sqrt(dN)));
  s.ohm.assign(static_cast<std::size_t>(s.K), 0.0);
  if (s.K > 0) s.ohm[0] = 1.0;
  // Lag 0 counts once, later lags twice with falling weight: K = 4 gives 1, 1.5, 1, 0.5.
  for (int j = 1; j < s.K; ++j)
    s.ohm[j] = 2.0 * (1.0 - static_cast<double>(j) / static_cast<double>(s.K));
  return s;
}

}  // namespace nlgc
