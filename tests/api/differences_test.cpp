// Transform::differences: the test on the first differences of every series, through every
// entry point; its refusals; the flags it reports, which are those of the differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bit_equal.h"
#include "nlgc/nlgc.hpp"

namespace nlgc_test {
namespace {

using Values = std::vector<double>;
using nlgc::Transform;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x_{t+1} - x_t, written out here so that the library is checked against the plain loop.
Values differences_of(const Values& x) {
  Values d;
  for (std::size_t t = 1; t < x.size(); ++t) d.push_back(x[t] - x[t - 1]);
  return d;
}

// Random walks: y follows x one step later, q drifts on its own.
struct Walks {
  Values x, y, q;
};

Walks walks(int N, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> noise;
  Walks w;
  double x = 0.0, y = 0.0, q = 0.0, previous_dx = 0.0;
  for (int t = 0; t < N; ++t) {
    const double dx = noise(engine);
    y += 0.5 * previous_dx + noise(engine);
    previous_dx = dx;
    x += dx;
    q += noise(engine);
    w.x.push_back(x);
    w.y.push_back(y);
    w.q.push_back(q);
  }
  return w;
}

void expect_same_flags(const nlgc::Diagnostics& expected, const nlgc::Diagnostics& actual) {
  ASSERT_EQ(expected.series.size(), actual.series.size());
  for (std::size_t s = 0; s < expected.series.size(); ++s) {
    SCOPED_TRACE("series " + std::to_string(s));
    const nlgc::SeriesFlags& e = expected.series[s];
    const nlgc::SeriesFlags& a = actual.series[s];
    EXPECT_EQ(e.not_finite, a.not_finite);
    EXPECT_EQ(e.no_variance, a.no_variance);
    EXPECT_EQ(e.too_large, a.too_large);
    EXPECT_BITS(e.autocorrelation, a.autocorrelation);
    EXPECT_BITS(e.effective_size, a.effective_size);
    EXPECT_EQ(e.persistent, a.persistent);
  }
  EXPECT_EQ(expected.identical, actual.identical);
}

void expect_same_result(const nlgc::Result& e, const nlgc::Result& a) {
  EXPECT_EQ(e.n, a.n);
  EXPECT_EQ(e.d, a.d);
  EXPECT_EQ(e.dropped, a.dropped);
  EXPECT_EQ(e.variance_lags, a.variance_lags);
  EXPECT_BITS(e.bandwidth, a.bandwidth);
  EXPECT_BITS(e.sharpening_bandwidth, a.sharpening_bandwidth);
  for (const auto& [expected, actual] :
       {std::pair{e.T2, a.T2}, {e.T2_z, a.T2_z}, {e.p_T2, a.p_T2}, {e.HJ, a.HJ},
        {e.HJ_z, a.HJ_z}, {e.p_HJ, a.p_HJ}})
    EXPECT_BITS(expected, actual);
  ASSERT_EQ(e.permutation.has_value(), a.permutation.has_value());
  if (e.permutation) {
    EXPECT_BITS(e.permutation->p_T2, a.permutation->p_T2);
    EXPECT_BITS(e.permutation->p_HJ, a.permutation->p_HJ);
    EXPECT_BITS_EACH(e.permutation->T2_z, a.permutation->T2_z);
    EXPECT_BITS_EACH(e.permutation->HJ_z, a.permutation->HJ_z);
  }
  expect_same_flags(e.diagnostics, a.diagnostics);
}

// The test with differences is the standardised test on the differenced series, bit for bit:
// the default bandwidths and K of N - 1 values, the Missing rule on the NaNs that a NaN
// leaves in two differences, the surrogates exchanging differenced cause values.
TEST(Differences, AreTheStandardisedTestOnTheDifferencedSeries) {
  const struct {
    const char* name;
    std::function<void(Walks&, nlgc::Options&)> change;
  } rows[] = {
      {"defaults", [](Walks&, nlgc::Options&) {}},
      {"lags 2, 1 and 3, no sharpening",
       [](Walks&, nlgc::Options& o) {
         o.lags = {.cause = 2, .effect = 1, .conditioning = {3}};
         o.sharpening = false;
       }},
      {"explicit bandwidths and K",
       [](Walks&, nlgc::Options& o) {
         o.bandwidth = 0.9;
         o.sharpening_bandwidth = 1.3;
         o.variance_lags = 5;
       }},
      {"a NaN in the cause, dropped",
       [](Walks& w, nlgc::Options& o) {
         w.x[40] = kNaN;
         o.missing = nlgc::Missing::drop;
       }},
      {"a NaN in the cause, refused", [](Walks& w, nlgc::Options&) { w.x[40] = kNaN; }},
      {"permutation surrogates, kept",
       [](Walks&, nlgc::Options& o) {
         o.permutation = {.surrogates = 9, .neighbours = 5, .seed = 11};
         o.keep_surrogates = true;
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Walks w = walks(120, 5);
    nlgc::Options o;
    o.threads = 2;
    row.change(w, o);
    const Values dx = differences_of(w.x), dy = differences_of(w.y), dq = differences_of(w.q);
    nlgc::Options levels = o;
    levels.transform = Transform::standardise;
    nlgc::Options differenced = o;
    differenced.transform = Transform::differences;
    const nlgc::Result expected = nlgc::run_test(dx, dy, {dq}, levels);
    const nlgc::Result actual = nlgc::run_test(w.x, w.y, {w.q}, differenced);
    expect_same_result(expected, actual);
    if (o.missing == nlgc::Missing::drop) {
      EXPECT_EQ(2, actual.dropped);
    }
    expect_same_flags(nlgc::check_inputs(dx, dy, {dq}, levels),
                      nlgc::check_inputs(w.x, w.y, {w.q}, differenced));
    if (o.permutation.surrogates != 0) {
      const nlgc::SurrogateStatistics pieces =
          nlgc::surrogate_statistics(w.x, w.y, {w.q}, differenced, 3, 4);
      for (int b = 0; b < 4; ++b) {
        EXPECT_BITS(actual.permutation->T2_z[3 + b], pieces.T2_z[b]);
        EXPECT_BITS(actual.permutation->HJ_z[3 + b], pieces.HJ_z[b]);
      }
    }
  }
}

// A random walk is flagged on its levels; its differences are what the test then uses, and
// they are not persistent. Two series a constant apart are identical once differenced.
TEST(Differences, FlagTheDifferencesTheTestUses) {
  const Walks w = walks(300, 17);
  // Whole numbers, so that the shift and the differences are exact.
  Values whole, shifted;
  for (const double v : w.q) {
    whole.push_back(std::round(16.0 * v));
    shifted.push_back(whole.back() + 1000.0);
  }
  nlgc::Options o;
  const nlgc::Diagnostics levels = nlgc::check_inputs(w.x, w.y, {whole, shifted}, o);
  o.transform = Transform::differences;
  const nlgc::Diagnostics increments = nlgc::check_inputs(w.x, w.y, {whole, shifted}, o);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE("series " + std::to_string(s));
    EXPECT_TRUE(levels.series[s].persistent) << levels.series[s].autocorrelation;
    EXPECT_FALSE(increments.series[s].persistent) << increments.series[s].autocorrelation;
    EXPECT_LT(std::abs(increments.series[s].autocorrelation), 0.5);
  }
  EXPECT_TRUE(levels.identical.empty());
  EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 3}}), increments.identical);
}

// Refusals in the caller's terms: lengths as given, counts of differences, a single value,
// the samples that are lagged already.
TEST(Differences, RefuseWithOneLineEach) {
  nlgc::Options o;
  o.transform = Transform::differences;
  const Values four = {1, 2, 4, 7}, three = {1, 2, 4}, one = {3};
  const struct {
    const char* name;
    std::function<void()> call;
    nlgc::ErrorCode code;
    std::string argument, message;
  } rows[] = {
      {"lengths", [&] { nlgc::run_test(four, three, {}, o); }, nlgc::ErrorCode::length_mismatch,
       "effect", "effect: 3 values, but the cause has 4"},
      {"one value", [&] { nlgc::run_test(one, one, {}, o); }, nlgc::ErrorCode::too_few_values,
       "cause", "cause: 1 value has no first difference; a test needs at least 2 observations"},
      {"too few differences", [&] { nlgc::run_test(three, three, {}, o); },
       nlgc::ErrorCode::too_few_values, "cause",
       "cause: 2 first differences leave 1 observation for a largest lag of 1; a test needs "
       "at least 2"},
      {"samples", [&] {
         const nlgc::Series cause[] = {four};
         nlgc::run_test_on_samples({.cause = cause, .effect = four}, o);
       },
       nlgc::ErrorCode::bad_lag, "transform",
       "transform: differences are taken of the series before they are lagged; difference the "
       "series, then lag them into samples"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      row.call();
      ADD_FAILURE() << "not refused";
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(row.code, e.code());
      EXPECT_EQ(row.argument, e.argument());
      EXPECT_EQ(row.message, e.what());
    }
  }
  // Four values give the three differences of the worked figures: n = 2 at lag 1.
  EXPECT_EQ(2, nlgc::run_test(four, Values{0, 1, 0, 2}, {}, o).n);
}

// The programs' four runs ignore the transform, differences included.
TEST(Differences, LeaveTheFourRunsAlone) {
  const Walks w = walks(60, 3);
  nlgc::Options o;
  const auto standardised = nlgc::run_both_directions(w.x, w.y, {w.q}, o);
  o.transform = Transform::differences;
  const auto differenced = nlgc::run_both_directions(w.x, w.y, {w.q}, o);
  for (int run = 0; run < 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    expect_same_result(standardised[run], differenced[run]);
  }
}

}  // namespace
}  // namespace nlgc_test
