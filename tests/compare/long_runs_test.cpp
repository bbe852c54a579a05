// The library against the general reference on long runs, where every loop is cut into many
// blocks per thread and the last block of each is short: the lag-1 shape of the programs,
// mixed lags (the run-time shape) and the bivariate test on raw values. Labelled slow.
//
// Another length: NLGC_COMPARE_LARGE_N=6000 tests/compare/compare_long_runs_test
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparison.h"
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

void expect_match(const Case& c, const Knobs& knobs) {
  const Outcome outcome = compare_case(c, knobs.implementations);
  EXPECT_TRUE(outcome.mismatches.empty())
      << report(c, outcome.mismatches,
                "NLGC_COMPARE_SEED=" + std::to_string(c.seed) +
                    " NLGC_COMPARE_LARGE_N=" + std::to_string(knobs.large_n));
  EXPECT_TRUE(outcome.finite);
}

TEST(LongRuns, OneConditioningSeriesStandardised) {
  const Knobs knobs = compare_knobs();
  expect_match(long_case(knobs.seed, knobs.large_n, 1, {}, Transform::standardise), knobs);
}

TEST(LongRuns, TwoConditioningSeriesMixedLagsRanked) {
  const Knobs knobs = compare_knobs();
  nlgc::Lags lags;
  lags.cause = 2;
  lags.conditioning = {1, 3};
  expect_match(long_case(knobs.seed + 1, knobs.large_n, 2, lags, Transform::ranks), knobs);
}

TEST(LongRuns, BivariateOnRawValues) {
  const Knobs knobs = compare_knobs();
  expect_match(long_case(knobs.seed + 2, knobs.large_n, 0, {}, Transform::none), knobs);
}

}  // namespace
}  // namespace nlgc_test
