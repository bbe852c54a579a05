// The library against the literal references on inputs made to hit the degenerate paths:
// constant series, ties, NaN and infinities (in a series and in the lead alone), a value so
// far away that its kernels underflow, observations so far apart that every kernel does, and
// the shortest run, n = 2. Each input runs with 0, 1 and 2 conditioning series, lag 1 and
// mixed lags, each transform and the programs' four runs, once per implementation. Besides
// them: gaps dropped under lags of different lengths, and layouts of many coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "comparison.h"
#include "implementations.h"
#include "knobs.h"
#include "random_source.h"

namespace nlgc_test {
namespace {

using nlgc::Transform;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The series of one case: cause, effect, then the conditioning ones, N values each.
using SeriesSet = std::vector<std::vector<double>>;

struct Edge {
  const char* name;
  int N;  // with lag 1; the mixed lags add two values
  void (*change)(SeriesSet& s, RandomSource& rng);
};

void set_all(std::vector<double>& s, double v) { s.assign(s.size(), v); }

const Edge kEdges[] = {
    {"constant_cause", 30, [](SeriesSet& s, RandomSource&) { set_all(s[0], 2.5); }},
    {"constant_effect", 30, [](SeriesSet& s, RandomSource&) { set_all(s[1], -1.0); }},
    {"constant_conditioning", 30,
     [](SeriesSet& s, RandomSource&) {
       if (s.size() > 2) set_all(s.back(), 0.25);
     }},
    {"all_constant", 30,
     [](SeriesSet& s, RandomSource&) {
       for (auto& series : s) set_all(series, 7.0);
     }},
    {"ties", 40,
     [](SeriesSet& s, RandomSource& rng) {
       for (auto& series : s)
         for (auto& v : series) v = rng.chance(0.5) ? 1.0 : (rng.chance(0.5) ? -0.0 : 0.0);
     }},
    {"nan_in_cause", 30, [](SeriesSet& s, RandomSource&) { s[0][11] = kNaN; }},
    // the effect's last value appears in the lead alone
    {"nan_in_the_lead_only", 30, [](SeriesSet& s, RandomSource&) { s[1].back() = kNaN; }},
    {"nan_in_conditioning", 30, [](SeriesSet& s, RandomSource&) { s.back()[0] = kNaN; }},
    {"infinity_in_effect", 30, [](SeriesSet& s, RandomSource&) { s[1][5] = kInf; }},
    {"minus_infinity_in_cause", 30, [](SeriesSet& s, RandomSource&) { s[0][17] = -kInf; }},
    // its kernels underflow on raw values; standardised, it squeezes the others together
    {"one_value_far_away", 30, [](SeriesSet& s, RandomSource&) { s[0][13] = 1e7; }},
    {"every_kernel_underflows", 20,
     [](SeriesSet& s, RandomSource&) {
       for (std::size_t c = 0; c < s.size(); ++c)
         for (std::size_t t = 0; t < s[c].size(); ++t) s[c][t] = 1e6 * static_cast<double>(t * (c + 1));
     }},
    {"squares_overflow", 20,
     [](SeriesSet& s, RandomSource& rng) {
       for (auto& series : s)
         for (auto& v : series) v = 1e200 * rng.gaussian();
     }},
    {"large_offset", 30,
     [](SeriesSet& s, RandomSource&) {
       for (std::size_t t = 0; t < s[0].size(); ++t) s[0][t] = 100000000.0 + (t % 10) / 10.0;
     }},
    {"shortest_run", 3, [](SeriesSet&, RandomSource&) {}},
};

void PrintTo(const Edge& e, std::ostream* os) { *os << e.name; }

using Implementation = nlgc::kernels::ImplementationInfo;

class EdgeCases : public testing::TestWithParam<std::tuple<Implementation, Edge>> {};

TEST_P(EdgeCases, MatchTheReferenceBitForBit) {
  const auto& [implementation, edge] = GetParam();
  const Knobs knobs = compare_knobs();
  if (const std::string why = skip_reason(implementation, knobs.implementations); !why.empty())
    GTEST_SKIP() << why;
  const std::string replay = std::string("compare_random_test --gtest_filter='*EdgeCases*/") +
                             implementation.name + "_" + edge.name + "'";
  std::uint64_t seed = 1;
  for (int k = 0; k <= 2; ++k) {
    for (const bool mixed : {false, true}) {
      Case base;
      if (mixed) {
        base.lags.cause = 2;
        base.lags.effect = 3;
        base.lags.conditioning.assign(static_cast<std::size_t>(k), 1);
        if (k > 0) base.lags.conditioning[0] = 2;
      }
      const int N = edge.N + base.largest_lag() - 1;
      RandomSource rng(seed++);
      SeriesSet s(static_cast<std::size_t>(2 + k), std::vector<double>(static_cast<std::size_t>(N)));
      for (auto& series : s)
        for (auto& v : series) v = rng.gaussian();
      edge.change(s, rng);
      base.cause = s[0];
      base.effect = s[1];
      base.conditioning.assign(s.begin() + 2, s.end());
      base.story = edge.name;
      // K = 1 leaves the shortest run valid; elsewhere the default
      if (N - base.largest_lag() <= 2) base.variance_lags = 1;

      std::vector<Case> cases;
      for (const Transform t : {Transform::none, Transform::standardise, Transform::ranks}) {
        cases.push_back(base);
        cases.back().transform = t;
      }
      cases.push_back(base);
      cases.back().four_runs = true;
      for (const Case& c : cases) {
        const Outcome outcome = compare_case(c, implementation);
        EXPECT_TRUE(outcome.mismatches.empty()) << report(c, outcome.mismatches, replay);
      }
    }
  }
}

// Layouts beyond the compiled-in shapes' small arrays: 17 coordinates, 26, and the most the
// library takes, 64.
class WideLayouts : public testing::TestWithParam<Implementation> {};

TEST_P(WideLayouts, MatchTheReferenceBitForBit) {
  const Implementation& implementation = GetParam();
  const Knobs knobs = compare_knobs();
  if (const std::string why = skip_reason(implementation, knobs.implementations); !why.empty())
    GTEST_SKIP() << why;
  struct Wide {
    int cause, effect;
    std::vector<int> conditioning;
  };
  const Wide layouts[] = {{4, 4, {4, 4}}, {5, 5, {5, 5, 5}}, {20, 20, {23}}};
  std::uint64_t seed = 100;
  for (const Wide& w : layouts) {
    Case c;
    c.lags.cause = w.cause;
    c.lags.effect = w.effect;
    c.lags.conditioning = w.conditioning;
    const int N = c.largest_lag() + 40;
    RandomSource rng(seed++);
    auto series = [&] {
      std::vector<double> v(static_cast<std::size_t>(N));
      for (double& x : v) x = rng.gaussian();
      return v;
    };
    c.cause = series();
    c.effect = series();
    for (std::size_t i = 0; i < w.conditioning.size(); ++i) c.conditioning.push_back(series());
    c.story = "wide layout";
    const Outcome outcome = compare_case(c, implementation);
    EXPECT_TRUE(outcome.mismatches.empty())
        << report(c, outcome.mismatches,
                  std::string("compare_random_test --gtest_filter='*WideLayouts*/") +
                      implementation.name + "'");
  }
}

// Gaps under lags of different lengths: each coordinate leaves out only the observations
// whose own lags (or lead) reach the gap. Lags 2 4 [1], so L = 4 and the observations are at
// t = 3 .. N - 2; a gap at time g in a series of lag l is in the observations t = g .. g + l - 1,
// a gap in the effect also in t = g - 1 (its lead). The wide comparison drew the first series
// with a layout's lags and 3 complete observations counted on others; it has 1.
class GapsUnderMixedLags : public testing::TestWithParam<Implementation> {};

TEST_P(GapsUnderMixedLags, LeaveOutTheObservationsTheirLagsReach) {
  const Implementation& implementation = GetParam();
  const Knobs knobs = compare_knobs();
  if (const std::string why = skip_reason(implementation, knobs.implementations); !why.empty())
    GTEST_SKIP() << why;
  auto gapped_case = [](int N, std::uint64_t seed) {
    Case c;
    c.lags = {.cause = 2, .effect = 4, .conditioning = {1}};
    c.missing = nlgc::Missing::drop;
    RandomSource rng(seed);
    auto series = [&] {
      std::vector<double> v(static_cast<std::size_t>(N));
      for (double& x : v) x = rng.gaussian();
      return v;
    };
    c.cause = series();
    c.effect = series();
    c.conditioning = {series()};
    c.cause[2] = kNaN;      // t = 2, 3: only t = 3 is an observation
    c.effect[2] = kInf;     // t = 2 .. 5 by the effect's lags, t = 1 by the lead
    return c;
  };

  // N = 8: t = 3 .. 6, of which 3, 4 and 5 hold a gap.
  {
    const Case c = gapped_case(8, 7);
    try {
      nlgc::run_test(c.cause, c.effect, c.conditioning_series(), c.options(1));
      ADD_FAILURE() << "the library ran a test on 1 complete observation";
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(nlgc::ErrorCode::too_few_values, e.code());
      EXPECT_EQ("missing", e.argument());
      EXPECT_STREQ("missing: 1 complete observation left of 4 (3 hold a NaN or an infinity); a "
                   "test needs at least 2",
                   e.what());
    }
  }

  // N = 14: t = 3 .. 12. Besides t = 3, 4, 5: the cause (lag 2) at 7 takes t = 7, 8, the
  // conditioning series (lag 1) at 9 takes t = 9 alone, and the effect's last value is the
  // lead of t = 12 alone. Left: t = 6, 10 and 11.
  Case c = gapped_case(14, 8);
  c.cause[7] = kNaN;
  c.conditioning[0][9] = -kInf;
  c.effect[13] = kNaN;
  c.story = "gaps under lags 2 4 [1]";
  for (const Transform t : {Transform::none, Transform::standardise, Transform::ranks}) {
    c.transform = t;
    const nlgc::Result r = nlgc::run_test(c.cause, c.effect, c.conditioning_series(), c.options(2));
    EXPECT_EQ(3, r.n);
    EXPECT_EQ(7, r.dropped);
    const Outcome outcome = compare_case(c, implementation);
    EXPECT_TRUE(outcome.mismatches.empty())
        << report(c, outcome.mismatches,
                  std::string("compare_random_test --gtest_filter='*GapsUnderMixedLags*/") +
                      implementation.name + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(Library, EdgeCases,
                         testing::Combine(testing::ValuesIn(every_implementation()),
                                          testing::ValuesIn(kEdges)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Library, GapsUnderMixedLags, testing::ValuesIn(every_implementation()),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Library, WideLayouts, testing::ValuesIn(every_implementation()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlgc_test
