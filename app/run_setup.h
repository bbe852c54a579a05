// Run-wide parameters that follow from the series length N alone.
#pragma once

#include <vector>

namespace nlgc {

struct RunSetup {
  double EPS;   // bandwidth of the test kernel
  double eps2;  // bandwidth of the sharpening kernel
  double C2;    // sharpening multiplier EPS^2 / (2 eps2^2)
  int K;        // number of lags of the long-run variances
  std::vector<double> ohm;  // K Bartlett lag weights
};

RunSetup run_setup(int N, double rate_EPS, double rate_eps2);

}  // namespace nlgc
