// Standardisation, uniform scores and the insertion sort behind them, against worked figures,
// on every variant; the conditions of a column that make its standardisation meaningless; the
// first differences of a series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stage_variants.h"
#include "reference/nlgc_ref.h"
#include "stats/transforms.h"

namespace nlgc_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kScale = 3.464101615;  // the scores' scale, sqrt(12) cut to ten digits

// Scores of a constant series of n values: ties go by position, so (t / n) * scale.
std::vector<double> ramp(int n) {
  std::vector<double> scores;
  for (int t = 0; t < n; ++t) scores.push_back((static_cast<double>(t) / n) * kScale);
  return scores;
}

enum class Which { standardise, uniform };

struct TransformCase {
  const char* name;
  Which transform;
  std::vector<double> in;
  std::vector<double> out;
};

TEST(Transforms, MatchTheWorkedFigures) {
  const TransformCase cases[] = {
      {"standardise 1..4", Which::standardise, {1, 2, 3, 4},
       {-1.3416407864998738, -0.4472135954999579, 0.4472135954999579, 1.3416407864998738}},
      // The one-pass variance of a large offset beside a small spread cancels to exactly 0
      // (the true variance is 0.0825), so every value goes to the infinity of its sign.
      {"standardise large offset", Which::standardise,
       {100000000.0, 100000000.1, 100000000.2, 100000000.3, 100000000.4, 100000000.5,
        100000000.6, 100000000.7, 100000000.8, 100000000.9},
       {-kInf, -kInf, -kInf, -kInf, -kInf, kInf, kInf, kInf, kInf, kInf}},
      {"standardise one value", Which::standardise, {5}, {kNaN}},
      {"standardise with a NaN", Which::standardise, {1, kNaN, 3}, {kNaN, kNaN, kNaN}},
      {"standardise empty", Which::standardise, {}, {}},
      {"uniform 3 1 3 2", Which::uniform, {3, 1, 3, 2},
       {1.7320508075, 0, 2.59807621125, 0.86602540375}},
      {"uniform tie", Which::uniform, {2, 2}, {0, 1.7320508075}},
      {"uniform signed zeros tie", Which::uniform, {0.0, -0.0}, {0, 1.7320508075}},
      // ties are ranked by position, so a constant series becomes the ramp (t/n)*scale
      {"uniform constant", Which::uniform, {7, 7, 7, 7},
       {0, 0.86602540375, 1.7320508075, 2.59807621125}},
      // from n = 9 on, (rank * scale) / n differs from (rank / n) * scale for some ranks
      {"uniform constant, n = 10", Which::uniform, std::vector<double>(10, -3.0), ramp(10)},
      // the NaN keeps rank 2; (5, 3) share ranks 0..1 and (4, 1) ranks 3..4
      {"uniform with a NaN", Which::uniform, {5, 3, kNaN, 4, 1},
       {(1.0 / 5.0) * kScale, 0, (2.0 / 5.0) * kScale, (4.0 / 5.0) * kScale,
        (3.0 / 5.0) * kScale}},
      {"uniform one value", Which::uniform, {9}, {0}},
      {"uniform empty", Which::uniform, {}, {}},
  };
  for (const TransformVariant& variant : transform_variants()) {
    for (const TransformCase& c : cases) {
      SCOPED_TRACE(variant.name + ": " + c.name);
      std::vector<double> data = c.in;
      (c.transform == Which::standardise ? variant.standardise : variant.uniform)(data);
      EXPECT_BITS_EACH(c.out, data);
    }
  }
}

// d_t = x_{t+1} - x_t, one rounding each; a NaN enters the differences on both sides of it.
TEST(Transforms, FirstDifferencesMatchTheWorkedFigures) {
  const struct {
    const char* name;
    std::vector<double> in, out;
  } cases[] = {
      {"1 2 4 7", {1, 2, 4, 7}, {1, 2, 3}},
      {"one rounding: 0.3 - 0.1", {0.1, 0.3}, {0.19999999999999998}},
      {"a NaN inside", {1, kNaN, 4, 7}, {kNaN, kNaN, 3}},
      {"a NaN first", {kNaN, 2, 4}, {kNaN, 2}},
      {"infinities", {1, kInf, kInf, 2}, {kInf, kNaN, -kInf}},
      {"one value", {5}, {}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_BITS_EACH(c.out, nlgc::stats::first_differences(c.in));
  }
  // Then standardised with the one-pass moments: mean 2, variance 14/3 - 4.
  std::vector<double> d = nlgc::stats::first_differences(std::vector<double>{1, 2, 4, 7});
  nlgc::stats::standardise(d.data(), 3);
  EXPECT_BITS_EACH((std::vector<double>{-1.2247448713915887, 0.0, 1.2247448713915887}), d);
}

struct SortCase {
  const char* name;
  std::vector<double> in;
  std::vector<double> sorted;
  std::vector<int> rank;
};

TEST(InsertionSort, IsStableAndLeavesNaNStretches) {
  const SortCase cases[] = {
      {"worked example", {3, 1, 3, 2}, {1, 2, 3, 3}, {2, 0, 3, 1}},
      {"equal pair", {2, 2}, {2, 2}, {0, 1}},
      // -0.0 and +0.0 compare equal, so neither moves past the other
      {"signed zeros", {0.0, -0.0, -1.0}, {-1.0, 0.0, -0.0}, {1, 2, 0}},
      // nothing moves past a NaN: the stretches before and after it are sorted on their own
      {"NaN splits the sort", {5, 3, kNaN, 4, 1}, {3, 5, kNaN, 1, 4}, {1, 0, 2, 4, 3}},
      {"NaN and ties", {3, 1, kNaN, 2, 0, 2}, {1, 3, kNaN, 0, 2, 2}, {1, 0, 2, 4, 3, 5}},
      {"NaN first", {kNaN, 2, 1}, {kNaN, 1, 2}, {0, 2, 1}},
      {"one value", {4}, {4}, {0}},
  };
  for (const TransformVariant& variant : transform_variants()) {
    for (const SortCase& c : cases) {
      SCOPED_TRACE(variant.name + ": " + c.name);
      std::vector<double> values = c.in;
      EXPECT_EQ(c.rank, variant.insertion_sort(values));
      EXPECT_BITS_EACH(c.sorted, values);
    }
  }
}

// The library ranks by a merge sort, the stretches between NaNs apart; its scores must be the
// lag-1 reference's, from the insertion sort, ties (signed zeros among them), infinities and
// NaNs included. Values from a handful of levels make long runs of ties; the sizes reach past
// the merge sort's small-run cut-off. The last level is a NaN: spread 9 scatters them, and
// spread 10 (two of them) makes runs of NaNs.
TEST(Transforms, UniformScoresMatchTheReferenceInsertionSort) {
  const double levels[] = {-0.0, 0.0, 1.5, -2.25, kInf, -kInf, 1e300, -1e-300, kNaN, kNaN};
  std::mt19937_64 engine(20240611);
  for (int n : {2, 7, 16, 33, 200, 1001}) {
    for (int spread : {2, 8, 9, 10}) {
      SCOPED_TRACE("n=" + std::to_string(n) + " levels=" + std::to_string(spread));
      std::vector<double> series(static_cast<std::size_t>(n));
      for (double& v : series) v = levels[engine() % spread];
      std::vector<double> expected = series;
      nlgc_ref::uniform(expected.data(), n);
      nlgc::stats::to_uniform_scores(series.data(), n);
      EXPECT_BITS_EACH(expected, series);
    }
  }
}

// The conditions the library reports for a column, with the standardisation's own moments.
TEST(SeriesFlags, NameWhatMakesTheStandardisationMeaningless) {
  struct Row {
    const char* name;
    std::vector<double> values;
    bool not_finite, no_variance, too_large;
  };
  const Row rows[] = {
      {"ordinary", {1, 2, 3, 4}, false, false, false},
      {"a NaN", {1, kNaN, 3}, true, false, false},
      {"an infinity", {1, 2, -kInf}, true, false, false},
      {"all equal", {5, 5, 5}, false, true, false},
      // the variance 0.25 is far below 2^-26 of the mean of squares, 1e16: its bits are gone
      {"offset beside a small spread", {1e8, 1e8 + 1, 1e8, 1e8 + 1}, false, true, false},
      {"squares overflow", {1e200, -1e200, 3e199}, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const nlgc::SeriesFlags f =
        nlgc::stats::flags_of(row.values.data(), static_cast<int>(row.values.size()));
    EXPECT_EQ(row.not_finite, f.not_finite);
    EXPECT_EQ(row.no_variance, f.no_variance);
    EXPECT_EQ(row.too_large, f.too_large);
  }
}

// A step of h zeros then h ones: mean 1/2, deviations +-1/2, so the sums are exact:
// squares h/2, products (2h - 3)/4, rho = 1 - 3/(2h), 0.95 exactly at h = 30.
std::vector<double> step(int h) {
  std::vector<double> values(static_cast<std::size_t>(2 * h), 0.0);
  for (int t = h; t < 2 * h; ++t) values[t] = 1.0;
  return values;
}

// rho and the effective size against worked figures; the flag from rho = 0.95 on.
TEST(SeriesFlags, PersistenceFromTheLagOneAutocorrelation) {
  struct Row {
    const char* name;
    std::vector<double> values;
    double rho;  // NaN: none
    bool persistent;
  };
  const Row rows[] = {
      // mean 2.5, deviations -1.5 -0.5 1.5 0.5: products 0.75 - 0.75 + 0.75, squares 5
      {"worked", {1, 2, 4, 3}, 0.15, false},
      // deviations +-1: products -3, squares 4
      {"alternating", {-1, 1, -1, 1}, -0.75, false},
      {"step below the threshold", step(29), 55.0 / 58.0, false},
      {"step at the threshold", step(30), 0.95, true},
      {"step above the threshold", step(31), 59.0 / 62.0, true},
      {"constant", {2, 2, 2}, kNaN, false},
      {"a NaN", {1, kNaN, 3, 4}, kNaN, false},
      {"an infinity", {1, 2, kInf, 4}, kNaN, false},
      {"squares overflow", {1e200, -1e200, 3e199}, kNaN, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int n = static_cast<int>(row.values.size());
    nlgc::SeriesFlags f;
    nlgc::stats::set_persistence(f, row.values.data(), n);
    if (std::isnan(row.rho)) {
      EXPECT_TRUE(std::isnan(f.autocorrelation));
      EXPECT_TRUE(std::isnan(f.effective_size));
    } else {
      EXPECT_EQ(row.rho, f.autocorrelation);
      EXPECT_DOUBLE_EQ(n * (1.0 - row.rho) / (1.0 + row.rho), f.effective_size);
    }
    EXPECT_EQ(row.persistent, f.persistent);
    EXPECT_FALSE(f.any());  // not a degenerate condition
  }
}

// On rounded values the sums follow the literal formula operation by operation.
TEST(SeriesFlags, AutocorrelationRoundsAsTheLiteralFormula) {
  std::mt19937_64 random(5);
  std::normal_distribution<double> normal;
  std::vector<double> s(301);
  s[0] = 40.0;
  for (std::size_t t = 1; t < s.size(); ++t) s[t] = 0.97 * s[t - 1] + normal(random);
  const int n = static_cast<int>(s.size());
  double sum = 0.0;
  for (int t = 0; t < n; ++t) sum = sum + s[t];
  const double mean = sum / n;
  double numerator = 0.0, denominator = 0.0;
  for (int t = 1; t < n; ++t) numerator = numerator + (s[t] - mean) * (s[t - 1] - mean);
  for (int t = 0; t < n; ++t) denominator = denominator + (s[t] - mean) * (s[t] - mean);
  EXPECT_BITS(numerator / denominator, nlgc::stats::lag1_autocorrelation(s.data(), n));
}

}  // namespace
}  // namespace nlgc_test
