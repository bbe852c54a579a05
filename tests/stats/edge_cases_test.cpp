// The library against the literal references on inputs made to hit the degenerate paths:
// constant series, ties, NaN and infinities (in a series and in the lead alone), a value so
// far away that its kernels underflow, observations so far apart that every kernel does, and
// the shortest run, n = 2. Each input runs with 0, 1 and 2 conditioning series, lag 1 and
// mixed lags, each transform and the programs' four runs, once per implementation.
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

INSTANTIATE_TEST_SUITE_P(Library, EdgeCases,
                         testing::Combine(testing::ValuesIn(every_implementation()),
                                          testing::ValuesIn(kEdges)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Library, WideLayouts, testing::ValuesIn(every_implementation()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlgc_test
