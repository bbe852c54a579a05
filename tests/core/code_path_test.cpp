// The forced code path and thread count are the ones a run really uses. (That every path and
// thread count gives the reference's bits is the comparison's job, tests/compare.)
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "nlgc.h"

namespace nlgc {
void PrintTo(CodePath path, std::ostream* os) { *os << code_path_name(path); }
}  // namespace nlgc

namespace {

// One run of n observations on ramps, with the shared arrays sized for it.
void run(int W, int n) {
  std::vector<double> s[5];
  for (int c = 0; c < 5; ++c)
    for (int t = 0; t < n; ++t) s[c].push_back(0.01 * ((t * (c + 3)) % 17));
  nlgc::eps2 = 1.0;
  nlgc::C2 = 0.5;
  nlgc::allocate_shared_arrays(n, 1);
  if (W == 1)
    nlgc::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), n, 0.7);
  else
    nlgc::redun(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), n, 0.7);
}

class CodePathTest : public testing::TestWithParam<nlgc::CodePath> {
 protected:
  void SetUp() override {
    if (!nlgc::cpu_runs_code_path(GetParam())) GTEST_SKIP() << "this CPU cannot run the path";
  }
  void TearDown() override {
    nlgc::reset_code_path();
    nlgc::set_threads(0);
  }
};

TEST_P(CodePathTest, ForcedPathAndThreadsAreTheOnesThatRun) {
  const nlgc::CodePath path = GetParam();
  // The vector path's exp is whatever the exp self-check (or a test) put in force.
  const nlgc::ExpPath exp =
      path == nlgc::CodePath::Avx2VectorExp ? nlgc::current_exp_path() : nlgc::ExpPath::Scalar;
  ASSERT_TRUE(nlgc::set_code_path(path));
  EXPECT_EQ(path, nlgc::current_code_path());
  for (int W : {1, 2}) {
    for (int threads : {1, 3}) {
      SCOPED_TRACE("W=" + std::to_string(W) + " threads=" + std::to_string(threads));
      nlgc::set_threads(threads);
      // n = 203: a dozen blocks of rows, the last one short, and padding in the last vector
      run(W, 203);
      const nlgc::RunTrace trace = nlgc::last_run();
      EXPECT_EQ(path, trace.path);
      EXPECT_EQ(exp, trace.exp);
      EXPECT_EQ(nlgc::built_with_threads() ? threads : 1, trace.threads);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllPaths, CodePathTest, testing::ValuesIn(nlgc::kAllCodePaths),
                         [](const auto& info) { return nlgc::code_path_name(info.param); });

// Without a choice the core takes its fastest path: the vector exp wherever AVX2 runs.
TEST(CodePath, DefaultIsTheFastestPathTheCpuRuns) {
  nlgc::reset_code_path();
  const bool avx2 = nlgc::cpu_runs_code_path(nlgc::CodePath::Avx2);
  EXPECT_EQ(avx2 ? nlgc::CodePath::Avx2VectorExp : nlgc::CodePath::Scalar,
            nlgc::current_code_path());
  run(1, 9);
  EXPECT_EQ(nlgc::current_code_path(), nlgc::last_run().path);
}

}  // namespace
