// The production core against the literal reference on one long run per program, at an n
// where blocking and partitioning of the pair loops come into play.
//
// Another length: NLGC_COMPARE_LARGE_N=6000 tests/compare/compare_long_runs_test
#include <gtest/gtest.h>

#include "both_cores.h"
#include "knobs.h"
#include "production_configs.h"
#include "test_case.h"

namespace nlgc_test {
namespace {

class LongRuns : public testing::TestWithParam<ProductionConfig> {
 protected:
  void run(int conditioning, int mode) {
    const Knobs knobs = compare_knobs();
    GetParam().apply();
    const Case c = make_large_case(knobs.seed, knobs.large_n, conditioning, mode);
    const std::vector<Mismatch> mismatches = run_both(c);
    EXPECT_TRUE(mismatches.empty())
        << report(c, mismatches,
                  "NLGC_COMPARE_SEED=" + std::to_string(c.seed) +
                      " NLGC_COMPARE_LARGE_N=" + std::to_string(knobs.large_n));
  }
};

// One run each keeps the pair within the time of a CI step: the reference alone costs about
// 20 n^2 exponentials per run.
TEST_P(LongRuns, OneConditioningSeriesStandardised) { run(1, 0); }
TEST_P(LongRuns, TwoConditioningSeriesRanked) { run(2, 1); }

INSTANTIATE_TEST_SUITE_P(Production, LongRuns, testing::ValuesIn(production_configs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace nlgc_test
