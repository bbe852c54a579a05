// Internal to the core: the checks of a test's arguments, each failure an nlgc::Error whose
// message names the argument.
#pragma once

#include <span>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace nlgc::stats {

// The settings of a test once its defaults are resolved.
struct Settings {
  int N = 0;  // values of every series; n + L when incomplete observations are dropped
  int d = 0;  // coordinates of an observation
  int n = 0;  // observations used
  // Missing::drop: the complete observations (of the N - L) and how many were left out.
  bool drop = false;
  std::vector<int> kept;
  int dropped = 0;
  double bandwidth = 0.0, sharpening_bandwidth = 0.0;  // 0: no sharpening
  int variance_lags = 0;
  int threads = 1;
};

// The series that a test runs on: those given, or under Transform::differences their first
// differences (N - 1 values each). Series of unequal lengths and empty ones are kept as given,
// for check_arguments to refuse in the caller's terms; a single value, which has no
// difference, is refused here. The spans stay valid while the object lives (and when it moves).
class TestSeries {
 public:
  TestSeries(Series cause, Series effect, std::span<const Series> conditioning,
             Transform transform);
  TestSeries(TestSeries&&) = default;
  TestSeries(const TestSeries&) = delete;
  TestSeries& operator=(const TestSeries&) = delete;

  Series cause, effect;
  std::vector<Series> conditioning;

 private:
  std::vector<std::vector<double>> differenced_;
};

// The transforms of every coordinate column for a test's transform: under differences the
// series are differenced already, and each column is then standardised.
std::span<const Transform> column_transforms(const Transform& transform);

// Checks everything but the permutation, finds the complete observations when they are asked
// for, and resolves the defaults.
Settings check_arguments(Series cause, Series effect, std::span<const Series> conditioning,
                         const Options& options);

// Checks the permutation settings against n (surrogates >= 1, 1 <= neighbours <= n).
void check_permutation(const Permutation& permutation, int n);

}  // namespace nlgc::stats
