// The seam between the driver and a statistical core. The programs bind the library
// (production_core.cpp); the tests and the benchmark bind the literal reference core behind
// the very same driver.
#pragma once

#include <functional>
#include <span>
#include <vector>

namespace nlgc {

// The inputs of the four runs: the series as read (N values each) and the run-wide
// parameters the driver derived from N.
struct FourRuns {
  std::span<const double> x, y;
  std::vector<std::span<const double>> conditioning;  // Q, then U
  double EPS, eps2;
  int K;
};

// What the report takes from one run.
struct RunResults {
  double p_T2, T2_TVAL, p_HJ, HJ_TVAL;
  // The long-run variance of the statistic is not positive or lost in rounding error.
  bool T2_variance_unreliable, HJ_variance_unreliable;
};

struct CoreOps {
  // Runs x on y standardised, then ranked, then y on x in both forms; calls before(run) as
  // run 0 .. 3 starts and after(run, results) when it ends. Exceptions from the callbacks
  // pass through.
  void (*four_runs)(const FourRuns& input, const std::function<void(int run)>& before,
                    const std::function<void(int run, const RunResults&)>& after);
};

// The core that the entry files run: the library (app/production_core.cpp) in the shipped
// programs. The test tree links the same entry files with another definition (the literal
// reference core, or a recording stand-in) to get programs that differ in the core alone.
CoreOps production_core();

}  // namespace nlgc
