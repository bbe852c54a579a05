// The seam between the driver and a statistical core. The programs bind the production core;
// the tests and the benchmark bind the literal reference core behind the very same driver.
#pragma once

#include <vector>

namespace nlgc {

struct RunResults {
  double p_T2, T2_TVAL, p_HJ, HJ_TVAL;
};

struct CoreOps {
  // Stores the run-wide parameters in the core's shared state and sizes its arrays for N.
  void (*install)(int N, double EPS, double eps2, double C2, const std::vector<double>& ohm);
  // One test run; u is nullptr when there is a single conditioning series.
  void (*testcaus)(double* z, double* x, double* y, double* q, double* u, int count,
                   double EPS, int mode);
  RunResults (*results)();
  // Releases the shared arrays after the last run.
  void (*release)();
};

// The core that the entry files run: the production core (app/production_core.cpp) in the
// shipped programs. The test tree links the same entry files with another definition (the
// literal reference core, or a recording stand-in) to get programs that differ in the core
// alone.
CoreOps production_core();

}  // namespace nlgc
