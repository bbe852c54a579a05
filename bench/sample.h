// The series the benchmarks run on: a cause, an effect and conditioning series with some
// structure, the same for the same N on every run.
#pragma once

#include <vector>

namespace nlgc_bench {

struct Sample {
  std::vector<double> x, y;
  std::vector<std::vector<double>> conditioning;  // q, u, then further noise series
};

// N values of x, y and `conditioning` (at least 2) conditioning series: X and Q
// autoregressive, Y driven by lagged X and Q, U and the rest noise.
Sample make_sample(int N, int conditioning = 2);

}  // namespace nlgc_bench
