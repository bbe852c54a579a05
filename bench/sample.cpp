/*
 * Builds the series in one pass over time, from engines seeded by N alone.
 */
#include "sample.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace nlgc_bench {

Sample make_sample(int N, int conditioning) {
  // The references q and u below need two entries to exist.
  conditioning = std::max(conditioning, 2);
  std::mt19937_64 engine(20240611u + static_cast<unsigned>(N));
  std::mt19937_64 further(20240612u + static_cast<unsigned>(N));  // keeps x, y, q, u as they were
  std::normal_distribution<double> noise;
  Sample s;
  s.x.resize(N);
  s.y.resize(N);
  s.conditioning.assign(conditioning, std::vector<double>(N));
  std::vector<double>& q = s.conditioning[0];
  std::vector<double>& u = s.conditioning[1];
  for (int t = 0; t < N; ++t) {
    // At t = 0 the lag is 0 itself: x and q read their initial zero, y the x and q just drawn.
    const int p = t > 0 ? t - 1 : 0;
    s.x[t] = 0.5 * s.x[p] + noise(engine);
    q[t] = 0.3 * q[p] + noise(engine);
    s.y[t] = 0.4 * s.x[p] + 0.2 * q[p] + noise(engine);
    u[t] = noise(engine);
    for (int k = 2; k < conditioning; ++k) s.conditioning[k][t] = noise(further);
  }
  return s;
}

}  // namespace nlgc_bench
