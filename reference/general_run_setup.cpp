// The run-wide parameters that follow from the series length N and the coordinate count d.
#include <cmath>
#include <cstddef>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

namespace {

// The rates balance the squared bias left after sharpening against the variance of the
// density estimates. For d = 4 and d = 5 they are the programs' own decimals, as doubles.
double test_rate(int d) {
  if (d == 4) return -0.16666667;
  if (d == 5) return -0.153846;
  return -2.0 / static_cast<double>(d + 8);
}

double sharpening_rate(int d) {
  if (d == 4) return -0.14285714;
  if (d == 5) return -0.125;
  return -1.0 / static_cast<double>(d + 3);
}

}  // namespace

double default_bandwidth(int N, int d) {
  return 2.4 * std::pow(static_cast<double>(N), test_rate(d));
}

double default_sharpening_bandwidth(int N, int d) {
  return 4.0 * std::pow(static_cast<double>(N), sharpening_rate(d));
}

int default_variance_lags(int N) {
  return static_cast<int>(std::sqrt(std::sqrt(static_cast<double>(N))));
}

std::vector<double> bartlett_weights(int K) {
  std::vector<double> ohm(static_cast<std::size_t>(K), 0.0);
  if (K > 0) ohm[0] = 1.0;
  for (int j = 1; j < K; j++) {
    ohm[j] = 2.0 * (1.0 - (static_cast<double>(j) / static_cast<double>(K)));
  }
  return ohm;
}

}  // namespace nlgc_ref::general
