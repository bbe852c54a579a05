// The weights, R2 and k of the adaptive neighbourhood against figures worked by hand on
// columns whose centred versions are orthogonal or proportional, so that every step is exact
// or rounds visibly: z0 = (1, -1, 1, -1) and z1 = (1, 1, -1, -1), each of centred norm 2.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "reference/surrogates_reference.h"
#include "samples.h"
#include "stats/adaptive_neighbourhood.h"

namespace {

using Columns = std::vector<std::vector<double>>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  const char* name;
  Columns space, cause;
  int K;
  std::vector<double> weights;
  double r_squared;
  int k;
};

TEST(AdaptiveNeighbourhood, WeightsAndKAgainstWorkedFigures) {
  const std::vector<double> z0{1, -1, 1, -1}, z1{1, 1, -1, -1};
  const Case cases[] = {
      // c = 2 z1: t = (0, 4), no residual, R2 = 1, b = (0, 2), w = (0 + 0/2, 0 + 2/2)
      {"c exactly 2 z1", {z0, z1}, {{2, 2, -2, -2}}, 5, {0.0, 1.0}, 1.0, 2},
      {"the same with K = 1", {z0, z1}, {{2, 2, -2, -2}}, 1, {0.0, 1.0}, 1.0, 1},
      // two cause columns: b = (max(0, 1), max(2, 0)) = (1, 2), R2 = 1, w = (1/2, 1)
      {"cause lags 2 z1 and z0", {z0, z1}, {{2, 2, -2, -2}, z0}, 5, {0.5, 1.0}, 1.0, 2},
      // z1' = 3 z0 leaves no residual and is dropped; c = z0 + z1 / 2: t0 = 2, residual
      // z1 / 2 with RSS 1, TSS 5, R2 = 1 - 0.2 = 0.8, b = (1, 0), w = (0.2 + 0.8, 0.2)
      {"a collinear column dropped", {z0, {3, -3, 3, -3}}, {{1.5, -0.5, 0.5, -1.5}}, 5,
       {0.19999999999999996 + 0.8, 0.19999999999999996}, 0.8, 3},
      {"the same with K = 2", {z0, {3, -3, 3, -3}}, {{1.5, -0.5, 0.5, -1.5}}, 2,
       {0.19999999999999996 + 0.8, 0.19999999999999996}, 0.8, 2},
      // a NaN in Z and an infinity in c leave their observations out: the first case again
      {"non-finite observations left out", {{1, -1, kNaN, 1, 3, -1}, {1, 1, 0, -1, 0, -1}},
       {{2, 2, 7, -2, kInf, -2}}, 5, {0.0, 1.0}, 1.0, 2},
      // a constant cause: TSS = 0, every coefficient 0, so no weighting
      {"a constant cause", {z0, z1}, {{3, 3, 3, 3}}, 5, {1.0, 1.0}, 0.0, 5},
      // c orthogonal to both (the centred (1, -1, -1, 1)): R2 = 0, b = 0
      {"a cause unrelated to Z", {z0, z1}, {{1, -1, -1, 1}}, 4, {1.0, 1.0}, 0.0, 4},
      // fewer than d + 2 = 4 complete observations
      {"too few observations", {{1, -1, 1}, {1, 1, -1}}, {{2, 2, -2}}, 3, {1.0, 1.0}, 0.0, 3},
      {"no conditioning coordinate", {}, {{1, 2, 3, 4}}, 4, {}, 0.0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.cause[0].size());
    const auto space = nlgc_test::pointers(c.space);
    const auto cause = nlgc_test::pointers(c.cause);
    const nlgc::stats::NeighbourhoodChoice got = nlgc::stats::choose_neighbourhood(
        nlgc::Neighbourhood::adaptive, space, cause, n, c.K);
    EXPECT_BITS(c.r_squared, got.r_squared);
    EXPECT_EQ(c.k, got.neighbours);
    EXPECT_BITS_EACH(c.weights, got.weights);
    const nlgc_ref::AdaptiveNeighbourhood ref =
        nlgc_ref::adaptive_neighbourhood(c.space, c.cause, n, c.K);
    EXPECT_BITS(c.r_squared, ref.r_squared);
    EXPECT_EQ(c.k, ref.k);
    EXPECT_BITS_EACH(c.weights, ref.weights);

    // The nearest scheme never weights and keeps K.
    const nlgc::stats::NeighbourhoodChoice plain = nlgc::stats::choose_neighbourhood(
        nlgc::Neighbourhood::nearest, space, cause, n, c.K);
    EXPECT_EQ(c.K, plain.neighbours);
    EXPECT_EQ(0.0, plain.r_squared);
    EXPECT_EQ(std::vector<double>(c.space.size(), 1.0), plain.weights);
  }
}

}  // namespace
