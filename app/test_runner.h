// The seam between the driver and what runs the programs' four tests. The shipped programs
// run them through the library (library_test_runner.cpp); the tests and the benchmark link
// the very same driver to the literal reference or to a recording stand-in instead.
#pragma once

#include <functional>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace nlgc_app {

// The inputs of the four tests: the series as read (N values each) and the options that the
// driver derived from N (the bandwidths and the variance lags resolved, lag 1 everywhere).
struct FourTests {
  nlgc::Series x, y;
  std::vector<nlgc::Series> conditioning;  // Q, then U
  nlgc::Options options;
};

struct TestRunner {
  // Runs x on y standardised, then ranked, then y on x in both forms; calls before(run) as
  // run 0 .. 3 starts and after(run, result) when it ends. Exceptions from the callbacks
  // pass through. The report reads each result's T2_z and HJ_z and its variance flags.
  void (*run_four_tests)(const FourTests& input, const std::function<void(int run)>& before,
                         const std::function<void(int run, const nlgc::Result&)>& after);
};

// The runner that the entry files use: the library in the shipped programs. The test tree
// links the same entry files with another definition to get programs that differ in the
// runner alone.
TestRunner programs_test_runner();

}  // namespace nlgc_app
