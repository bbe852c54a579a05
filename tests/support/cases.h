// Generated inputs of the comparison: the series, lags, transform and parameters of one test
// (or of the programs' four runs), made from a seed alone so that any case replays on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nlgc/nlgc.hpp"

namespace nlgc_test {

struct Case {
  std::uint64_t seed = 0;
  bool four_runs = false;  // run_both_directions instead of run_test
  std::vector<double> cause, effect;              // x and y of the four runs
  std::vector<std::vector<double>> conditioning;  // k series
  nlgc::Lags lags;
  nlgc::Transform transform = nlgc::Transform::standardise;  // of a single test
  double bandwidth = 0.0, sharpening_bandwidth = 0.0;        // 0: the default rule
  bool sharpening = true;
  int variance_lags = 0;                                     // 0: the default
  std::string story;                                         // how the series were made

  int N() const { return static_cast<int>(cause.size()); }
  int k() const { return static_cast<int>(conditioning.size()); }
  int largest_lag() const;
  int conditioning_lag(int series) const;
  // The programs' configurations: one or two conditioning series, lag 1 everywhere.
  bool programs_configuration() const;
  std::vector<nlgc::Series> conditioning_series() const;
  nlgc::Options options(int threads) const;
};

// A random case with k conditioning series and n of at most max_n: lags 1 to 3 mixed (or 1
// throughout), any transform, default or explicit bandwidths and K, sharpening on or (one
// case in five) off, series from a scenario that the seed picks.
Case random_case(std::uint64_t seed, int k, bool four_runs, int max_n);

std::string describe(const Case& c);

}  // namespace nlgc_test
