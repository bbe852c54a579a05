// The production core against the literal reference, bit for bit, on generated cases of
// both programs: every shape family, both entry points, both transforms and many bandwidths.
//
// Larger runs: NLGC_COMPARE_MAXN=2000 NLGC_COMPARE_CASES=60 tests/compare/compare_random_test
#include <gtest/gtest.h>

#include "both_cores.h"
#include "knobs.h"
#include "production_configs.h"
#include "test_case.h"

namespace nlgc_test {
namespace {

class RandomCases : public testing::TestWithParam<ProductionConfig> {};

TEST_P(RandomCases, MatchReferenceBitForBit) {
  const Knobs knobs = compare_knobs();
  GetParam().apply();
  int failed = 0;
  for (int i = 0; i < knobs.cases; i++) {
    const Case c = make_case(knobs.seed + static_cast<std::uint64_t>(i), knobs.max_n);
    const std::vector<Mismatch> mismatches = run_both(c);
    if (mismatches.empty()) continue;
    // Past the first few failing cases the messages would only repeat themselves.
    if (++failed <= 5) {
      ADD_FAILURE() << report(
          c, mismatches,
          "NLGC_COMPARE_SEED=" + std::to_string(c.seed) +
              " NLGC_COMPARE_CASES=1 NLGC_COMPARE_MAXN=" + std::to_string(knobs.max_n));
    }
  }
  EXPECT_EQ(0, failed) << "cases that differ, of " << knobs.cases << " from seed " << knobs.seed
                       << " with n up to " << knobs.max_n;
}

INSTANTIATE_TEST_SUITE_P(Production, RandomCases, testing::ValuesIn(production_configs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nlgc_test
