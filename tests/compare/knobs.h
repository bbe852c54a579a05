// Sizes and seed of the comparison, from the environment:
//   NLGC_COMPARE_CASES   number of random cases per configuration (default 240)
//   NLGC_COMPARE_MAXN    largest n of a random case (default 300)
//   NLGC_COMPARE_SEED    seed of the first case; case c uses seed + c (default 20240611)
//   NLGC_COMPARE_LARGE_N n of the long runs labelled slow (default 2999)
#pragma once

#include <cstdint>

namespace nlgc_test {

struct Knobs {
  int cases;
  int max_n;
  std::uint64_t seed;
  int large_n;
};

Knobs compare_knobs();

}  // namespace nlgc_test
