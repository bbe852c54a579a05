// Sizes and seed of the randomized comparisons, from the environment:
//   NLGC_COMPARE_CASES            random cases per test (default 40; tests of the four runs
//                                 take half as many)
//   NLGC_COMPARE_MAXN             largest n of a random case (default 300)
//   NLGC_COMPARE_SEED             seed of the first case; case c uses seed + c (default 20240611)
//   NLGC_COMPARE_LARGE_N          n of the long runs labelled slow (default 2999)
//   NLGC_COMPARE_IMPLEMENTATIONS  comma-separated names of the implementations to compare
//                                 (default: every one this process runs)
// A knob that is set but malformed fails the test instead of being ignored.
#pragma once

#include <cstdint>
#include <string>

namespace nlgc_test {

struct Knobs {
  int cases;
  int max_n;
  std::uint64_t seed;
  int large_n;
  std::string implementations;  // empty: all
};

Knobs compare_knobs();

}  // namespace nlgc_test
