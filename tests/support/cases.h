// Generated inputs of the comparison: the series, lags, transform and parameters of one test
// (or of the programs' four runs), made from a seed alone so that any case replays on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/shape.h"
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
  nlgc::Missing missing = nlgc::Missing::refuse;              // drop: gaps were put in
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
// case in five) off, series from a scenario that the seed picks. A third of the single tests
// of n >= 6 get NaNs and infinities at a few places and drop the incomplete observations.
Case random_case(std::uint64_t seed, int k, bool four_runs, int max_n);

// A random case as above (one test) whose observations have the given layout: its cause and
// effect lags, and the conditioning coordinates spread over series of lag 3 at most. The
// series are lengthened, where the lags need it, to at least 3 observations, and K kept below
// their count. Gaps that leave fewer than two complete observations under the layout's lags
// are taken out again, and an explicit K they no longer allow goes back to the default.
Case random_case_of_layout(std::uint64_t seed, const nlgc::kernels::Layout& layout, int max_n);

// With Transform::differences, the same case on the first differences of its series with the
// standardise transform, which is the test it asks for; any other case as it is.
Case on_differences(const Case& c);

// Observations (of the N - L) whose every coordinate is finite, the lead included.
int complete_observations(const Case& c);

// The lags, transform, parameters and story of a case; with gaps, how many of its
// observations are complete.
std::string describe(const Case& c);

}  // namespace nlgc_test
