// The permutation p-value and the surrogates' mean and standard deviation, against figures
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bit_equal.h"
#include "nlgc/error.hpp"
#include "stats/surrogate_summary.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Summarise, WorkedCases) {
  struct Case {
    const char* name;
    double observed;
    std::vector<double> values;
    double p, mean, sd;
  };
  const std::vector<double> zeros(199, 0.0);
  const Case cases[] = {
      // 1.0 ties with the observed value and counts; deviations -0.125, 0.375, 1.375, -1.625
      {"tie counts", 1.0, {0.5, 1.0, 2.0, -1.0}, 0.6, 0.625, 1.25},
      {"signed zeros tie", 0.0, {-0.0}, 1.0, 0.0, 0.0},  // the sum starts from +0
      {"one surrogate above", 0.0, {3.0}, 1.0, 3.0, 0.0},
      {"one surrogate below", 5.0, {3.0}, 0.5, 3.0, 0.0},
      {"none of 199 reaches", 1.0, zeros, 0.005, 0.0, 0.0},
      {"observed NaN", kNaN, {1.0, 2.0}, kNaN, 1.5, std::sqrt(0.5)},
      // the NaN never counts and is left out of the mean: (1 - 1 + 3) / 3, sqrt(8 / 2)
      {"NaN surrogate", 0.0, {kNaN, 1.0, -1.0, 3.0}, 0.6, 1.0, 2.0},
      // +inf reaches 10, -inf does not; both stay out of the mean and sd of {2, 4}
      {"infinite surrogates", 10.0, {kInf, -kInf, 2.0, 4.0}, 0.4, 3.0, std::sqrt(2.0)},
      {"observed +inf", kInf, {kInf, 1.0}, 0.66666666666666663, 1.0, 0.0},
      {"observed -inf", -kInf, {kNaN, -kInf, 0.0}, 0.75, 0.0, 0.0},
      {"no finite surrogate", 1.0, {kNaN, kInf}, 2.0 / 3.0, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlgc::stats::SurrogateSummary s = nlgc::stats::summarise(c.observed, c.values);
    EXPECT_BITS(c.p, s.p);
    EXPECT_BITS(c.mean, s.mean);
    EXPECT_BITS(c.sd, s.sd);
  }
}

TEST(Summarise, RefusesNoSurrogates) {
  try {
    nlgc::stats::summarise(1.0, {});
    ADD_FAILURE() << "no error for B = 0";
  } catch (const nlgc::Error& e) {
    EXPECT_EQ(e.code(), nlgc::ErrorCode::bad_permutation);
    EXPECT_STREQ(e.what(), "surrogates B = 0 is below 1");
  }
}

}  // namespace
