// The self-check and the forced paths: the check takes the pattern of glibc's exp and falls
// back, step by step, when a candidate is wrong; a forced path is the one that runs.
#include <gtest/gtest.h>

#include <vector>

#include "exp_test_support.h"
#include "vexp/vector_exp.h"

namespace nlgc::vexp::test {
namespace {

using namespace detail;

// A candidate with any fusing pattern, special lanes sent to the scalar exp unless the
// candidate is meant to forget them.
template <unsigned Pattern, bool FixSpecial = true>
NLGC_TARGET_AVX2_FMA void pattern_batch(const double* in, double* out, std::size_t count) {
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    int special = 0;
    const __m256d x = _mm256_loadu_pd(in + i);
    __m256d e = exp4_pattern<Pattern>(x, special);
    if (FixSpecial && special != 0) e = exp4_fix_special(x, e, special);
    _mm256_storeu_pd(out + i, e);
  }
  exp_batch_scalar(in + count / 4 * 4, out + count / 4 * 4, count % 4);
}

// The two real patterns, in the order: the one glibc runs here, the other one.
struct Patterns {
  ExpBatchFn right, wrong;
  ExpPath right_path;
};
Patterns patterns() {
  const bool fused = platform_pattern() == ExpPath::Fused;
  return {fused ? exp_batch_fused : exp_batch_unfused,
          fused ? exp_batch_unfused : exp_batch_fused, platform_pattern()};
}

class SelfCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cpu_runs_exp_path(ExpPath::Fused)) GTEST_SKIP() << "this CPU lacks AVX2 or FMA";
  }
};

TEST(SelfCheckChoice, IsThePatternOfTheRunningExp) {
  // With glibc's default build on an FMA CPU, the fused pattern.
  EXPECT_EQ(self_checked_exp_path(), expected_choice())
      << "chose " << exp_path_name(self_checked_exp_path());
  reset_exp_path();
  EXPECT_EQ(current_exp_path(), self_checked_exp_path());
}

TEST_F(SelfCheck, FallsBackPastWrongCandidates) {
  const Patterns p = patterns();
  const ExpPath second = ExpPath::Unfused;  // the label of choose_exp_path's second candidate
  struct Case {
    ExpBatchFn fused, unfused;
    ExpPath chosen;
  };
  const Case cases[] = {
      {p.right, p.wrong, ExpPath::Fused},
      {p.wrong, p.right, second},
      {p.wrong, p.wrong, ExpPath::Scalar},
      {nullptr, p.right, second},
      {nullptr, nullptr, ExpPath::Scalar},
      {exp_batch_scalar, nullptr, ExpPath::Fused},  // the platform itself passes, of course
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_exp_path(c.fused, c.unfused), c.chosen)
        << "case expecting " << exp_path_name(c.chosen);
  }
}

// A candidate that follows the right pattern but leaves its special lanes unfixed, so
// +-inf, NaN, |x| >= 512 come back from the main path.
TEST_F(SelfCheck, RejectsACandidateThatKeepsItsSpecialLanes) {
  const bool fused = platform_pattern() == ExpPath::Fused;
  const ExpBatchFn forgetful =
      fused ? pattern_batch<kFuseAll, false> : pattern_batch<kFuseNone, false>;
  EXPECT_FALSE(exp_candidate_matches(forgetful));
  EXPECT_TRUE(exp_candidate_matches(fused ? pattern_batch<kFuseAll> : pattern_batch<kFuseNone>));
}

// Every multiply-add whose fusing can change a result is pinned by some check argument: the
// check rejects the running pattern with that one step fused the other way. (Fusing
// x + kd * NegLn2hiN changes nothing, as the product is exact; p45 and tmp move results too
// seldom for any argument to be known, see core/exp_check_args.cpp.)
TEST_F(SelfCheck, RejectsEveryPatternThatFusesOneStepDifferently) {
  struct Deviation {
    const char* step;
    ExpBatchFn from_fused, from_unfused;
  };
  const Deviation deviations[] = {
      {"kd0", pattern_batch<kFuseAll ^ kFuseKd>, pattern_batch<kFuseKd>},
      {"r", pattern_batch<kFuseAll ^ kFuseRLo>, pattern_batch<kFuseRLo>},
      {"p23", pattern_batch<kFuseAll ^ kFuseP23>, pattern_batch<kFuseP23>},
      {"b", pattern_batch<kFuseAll ^ kFuseB>, pattern_batch<kFuseB>},
      {"result", pattern_batch<kFuseAll ^ kFuseResult>, pattern_batch<kFuseResult>},
  };
  const bool fused = platform_pattern() == ExpPath::Fused;
  for (const Deviation& d : deviations) {
    EXPECT_FALSE(exp_candidate_matches(fused ? d.from_fused : d.from_unfused))
        << "the check accepts the " << exp_path_name(platform_pattern())
        << " pattern with step " << d.step << " fused the other way";
  }
}

// The 8-wide exp's own check: the platform's pattern where AVX-512 runs, and past a wrong
// 8-wide candidate to the next one, down to the scalar exp.
TEST(SelfCheck8, ChoosesThePatternOfTheRunningExpOrFallsBack) {
  if (!nlgc::cpu::runs_here(nlgc::cpu::kAvx512)) {
    EXPECT_EQ(self_checked_exp8_path(), ExpPath::Scalar);
    GTEST_SKIP() << "this CPU or its operating system lacks AVX-512";
  }
  EXPECT_EQ(self_checked_exp8_path(), platform_pattern())
      << "chose " << exp_path_name(self_checked_exp8_path());
  const bool fused = platform_pattern() == ExpPath::Fused;
  const ExpBatchFn right = fused ? exp_batch8_fused : exp_batch8_unfused;
  const ExpBatchFn wrong = fused ? exp_batch8_unfused : exp_batch8_fused;
  EXPECT_EQ(choose_exp_path(wrong, right), ExpPath::Unfused);
  EXPECT_EQ(choose_exp_path(wrong, wrong), ExpPath::Scalar);
}

// A forced path is the one exp_batch runs: on an argument where the two patterns differ,
// the result is that of the forced pattern.
TEST(ForcedExpPath, IsTheOneThatRuns) {
  const double separating = std::bit_cast<double>(std::uint64_t{0xc031c0b3ae6589a9});
  for (const ExpPath path : {ExpPath::Scalar, ExpPath::Unfused, ExpPath::Fused}) {
    ASSERT_EQ(set_exp_path(path), cpu_runs_exp_path(path)) << exp_path_name(path);
    if (!cpu_runs_exp_path(path)) continue;
    EXPECT_EQ(current_exp_path(), path);
    double got = 0.0, want = 0.0;
    exp_batch(&separating, &got, 1);
    batch_of(path)(&separating, &want, 1);
    EXPECT_EQ(bits(got), bits(want)) << "forced " << exp_path_name(path);
  }
  if (cpu_runs_exp_path(ExpPath::Fused)) {
    double fused = 0.0, unfused = 0.0;
    exp_batch_fused(&separating, &fused, 1);
    exp_batch_unfused(&separating, &unfused, 1);
    EXPECT_NE(bits(fused), bits(unfused)) << "the argument no longer separates the patterns";
  }
  reset_exp_path();
  EXPECT_EQ(current_exp_path(), self_checked_exp_path());
}

}  // namespace
}  // namespace nlgc::vexp::test
