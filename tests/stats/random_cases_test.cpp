// The library against the literal references, bit for bit, on generated cases: k = 0 to 3
// conditioning series, lags 1 to 3 mixed, each transform (differences included), default and explicit bandwidths and
// K, single tests (some with NaNs and infinities dropped) and the programs' four runs, every
// implementation and thread count.
//
// Each implementation is a test of its own ("Library/RandomCases.MatchTheReferenceBitForBit/
// avx2_vexp_fused_one_test_k2"); one that this process cannot run is skipped.
//
// Larger runs: NLGC_COMPARE_MAXN=1000 NLGC_COMPARE_CASES=200 tests/stats/compare_random_test
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "comparison.h"
#include "implementations.h"
#include "knobs.h"

namespace nlgc_test {
namespace {

struct Family {
  int k;            // conditioning series
  bool four_runs;   // run_both_directions instead of run_test
};

std::string family_name(const Family& f) {
  return std::string(f.four_runs ? "four_runs" : "one_test") + "_k" + std::to_string(f.k);
}

void PrintTo(const Family& f, std::ostream* os) { *os << family_name(f); }

using Implementation = nlgc::kernels::ImplementationInfo;

class RandomCases : public testing::TestWithParam<std::tuple<Implementation, Family>> {};

std::string param_name(const Implementation& implementation, const Family& f) {
  return std::string(implementation.name) + "_" + family_name(f);
}

TEST_P(RandomCases, MatchTheReferenceBitForBit) {
  const Knobs knobs = compare_knobs();
  const auto& [implementation, family] = GetParam();
  if (const std::string why = skip_reason(implementation, knobs.implementations); !why.empty())
    GTEST_SKIP() << why;
  // A case of the four runs is four runs: half as many of them.
  const int cases = family.four_runs ? (knobs.cases + 1) / 2 : knobs.cases;
  int failed = 0, finite = 0, gapped = 0, differenced = 0;
  for (int i = 0; i < cases; ++i) {
    const Case c = random_case(knobs.seed + static_cast<std::uint64_t>(i), family.k,
                               family.four_runs, knobs.max_n);
    const Outcome outcome = compare_case(c, implementation);
    finite += outcome.finite;
    gapped += c.missing == nlgc::Missing::drop;
    differenced += c.transform == nlgc::Transform::differences;
    if (outcome.mismatches.empty()) continue;
    // Past the first few failing cases the messages would only repeat themselves.
    if (++failed <= 3)
      ADD_FAILURE() << report(c, outcome.mismatches,
                              "NLGC_COMPARE_SEED=" + std::to_string(c.seed) +
                                  " NLGC_COMPARE_CASES=1 NLGC_COMPARE_MAXN=" +
                                  std::to_string(knobs.max_n) +
                                  " compare_random_test --gtest_filter='*/" +
                                  param_name(implementation, family) + "'");
  }
  EXPECT_EQ(0, failed) << "cases that differ, of " << cases << " from seed " << knobs.seed
                       << " with n up to " << knobs.max_n;
  // Most comparisons must be between numbers, not between NaNs.
  if (cases >= 10) {
    EXPECT_GE(finite, cases / 2);
    // The rule of dropped observations must be among the comparisons.
    if (!family.four_runs) {
      EXPECT_GT(gapped, 0);
      EXPECT_GT(differenced, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Library, RandomCases,
    testing::Combine(testing::ValuesIn(every_implementation()),
                     testing::Values(Family{0, false}, Family{1, false}, Family{2, false},
                                     Family{3, false}, Family{0, true}, Family{1, true},
                                     Family{2, true}, Family{3, true})),
    [](const auto& info) {
      return param_name(std::get<0>(info.param), std::get<1>(info.param));
    });

// Every layout of up to 9 coordinates once per implementation: the drawn cases reach only some
// of the layouts up to 8 coordinates, whose loops each have a fixed shape of their own.
class EveryLayout : public testing::TestWithParam<Implementation> {};

TEST_P(EveryLayout, MatchesTheReferenceBitForBit) {
  const Knobs knobs = compare_knobs();
  const Implementation& implementation = GetParam();
  if (const std::string why = skip_reason(implementation, knobs.implementations); !why.empty())
    GTEST_SKIP() << why;
  int layouts = 0, failed = 0;
  for (int cause = 1; cause <= 7; ++cause)
    for (int effect = 1; cause + effect + 1 <= 9; ++effect)
      for (int conditioning = 0; cause + effect + 1 + conditioning <= 9; ++conditioning) {
        const nlgc::kernels::Layout layout{cause, effect, conditioning};
        const Case c = random_case_of_layout(knobs.seed + static_cast<std::uint64_t>(layouts++),
                                             layout, knobs.max_n);
        ASSERT_EQ(layout.coords(), nlgc::coordinates(c.lags, c.k()));
        const Outcome outcome = compare_case(c, implementation);
        if (!outcome.mismatches.empty() && ++failed <= 3)
          ADD_FAILURE() << report(c, outcome.mismatches,
                                  "NLGC_COMPARE_SEED=" + std::to_string(knobs.seed) +
                                      " NLGC_COMPARE_MAXN=" + std::to_string(knobs.max_n) +
                                      " compare_random_test --gtest_filter='*EveryLayout*/" +
                                      implementation.name + "'");
      }
  EXPECT_EQ(84, layouts);
  EXPECT_EQ(0, failed) << "layouts whose cases differ, from seed " << knobs.seed;
}

// The layout's lags replace the drawn ones after the gaps were placed: the cases must still
// leave two complete observations at least, and more than K, as the library requires (the
// seeds of the default and of the wide runs, and a few others).
TEST(LayoutCases, LeaveEnoughCompleteObservations) {
  int gapped = 0;
  for (const int max_n : {300, 600})
    for (const std::uint64_t first : {20240611ULL, 1ULL, 777ULL, 99999ULL, 123456ULL}) {
      std::uint64_t seed = first;
      for (int cause = 1; cause <= 7; ++cause)
        for (int effect = 1; cause + effect + 1 <= 9; ++effect)
          for (int conditioning = 0; cause + effect + 1 + conditioning <= 9; ++conditioning) {
            const Case c = random_case_of_layout(seed++, {cause, effect, conditioning}, max_n);
            if (c.missing != nlgc::Missing::drop) continue;
            ++gapped;
            const int complete = complete_observations(c);
            EXPECT_GE(complete, 2) << describe(c);
            EXPECT_LT(c.variance_lags, complete) << describe(c);
          }
    }
  EXPECT_GT(gapped, 50);
}

INSTANTIATE_TEST_SUITE_P(Library, EveryLayout, testing::ValuesIn(every_implementation()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nlgc_test
