// The run-wide parameters that the driver derives from the series length N, written out
// plainly so that tests can set up either core the way the programs do.
#pragma once

#include <vector>

namespace nlgc_ref {

struct RunSetup {
  double EPS, eps2, C2;
  int K;
  std::vector<double> ohm;
};

// conditioning_series: 1 for nlgc, 2 for nlgc_4vars (they differ in their rate constants).
RunSetup run_setup(int N, int conditioning_series);

}  // namespace nlgc_ref
