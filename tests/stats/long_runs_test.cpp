// The library against the general reference on long runs, where every loop is cut into many
// blocks per thread and the last block of each is short: the lag-1 shape of the programs,
// mixed lags (the run-time shape), the bivariate test on raw values and a test on first
// differences, once per implementation. Labelled slow.
//
// Another length: NLGC_COMPARE_LARGE_N=6000 tests/stats/compare_long_runs_test
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparison.h"
#include "implementations.h"
#include "knobs.h"
#include "shapes.h"

namespace nlgc_test {
namespace {

using nlgc::Transform;

Case long_case(std::uint64_t seed, int n, int k, const nlgc::Lags& lags, Transform transform) {
  Case c;
  c.seed = seed;
  c.lags = lags;
  c.transform = transform;
  int L = std::max(lags.cause, lags.effect);
  for (const int l : lags.conditioning) L = std::max(L, l);
  const int N = n + L;
  RandomSource rng(seed);
  const Shape shapes[] = {Shape::gaussian, Shape::student_t, Shape::ties, Shape::cauchy,
                          Shape::gaussian};
  c.cause = make_series(shapes[0], N, rng);
  c.effect = make_series(shapes[1], N, rng);
  for (int s = 0; s < k; ++s) c.conditioning.push_back(make_series(shapes[2 + s], N, rng));
  c.story = "long run: gaussian cause, student-t effect, ties and cauchy conditioning";
  return c;
}

using Implementation = nlgc::kernels::ImplementationInfo;

void expect_match(const Case& c, const Implementation& implementation, const Knobs& knobs) {
  const Outcome outcome = compare_case(c, implementation);
  EXPECT_TRUE(outcome.mismatches.empty())
      << report(c, outcome.mismatches,
                "NLGC_COMPARE_SEED=" + std::to_string(c.seed) +
                    " NLGC_COMPARE_LARGE_N=" + std::to_string(knobs.large_n));
  EXPECT_TRUE(outcome.finite);
}

class LongRuns : public testing::TestWithParam<Implementation> {
 protected:
  void SetUp() override {
    if (const std::string why = skip_reason(GetParam(), knobs.implementations); !why.empty())
      GTEST_SKIP() << why;
  }
  const Knobs knobs = compare_knobs();
};

TEST_P(LongRuns, OneConditioningSeriesStandardised) {
  expect_match(long_case(knobs.seed, knobs.large_n, 1, {}, Transform::standardise), GetParam(),
               knobs);
}

TEST_P(LongRuns, TwoConditioningSeriesMixedLagsRanked) {
  nlgc::Lags lags;
  lags.cause = 2;
  lags.conditioning = {1, 3};
  expect_match(long_case(knobs.seed + 1, knobs.large_n, 2, lags, Transform::ranks), GetParam(),
               knobs);
}

TEST_P(LongRuns, BivariateOnRawValues) {
  expect_match(long_case(knobs.seed + 2, knobs.large_n, 0, {}, Transform::none), GetParam(),
               knobs);
}

TEST_P(LongRuns, OneConditioningSeriesDifferenced) {
  nlgc::Lags lags;
  lags.effect = 2;
  expect_match(long_case(knobs.seed + 3, knobs.large_n, 1, lags, Transform::differences),
               GetParam(), knobs);
}

INSTANTIATE_TEST_SUITE_P(Library, LongRuns, testing::ValuesIn(every_implementation()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlgc_test
