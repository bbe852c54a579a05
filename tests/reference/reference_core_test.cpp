// The reference behind the driver's core seam: the four runs as the programs ran them on the
// literal routines (the run-wide state from N, the ranked run on what the standardised run
// left, the raw values again for the reverse direction), announced and reported in run order.
#include "reference_core.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"
#include "run_setup.h"

namespace {

std::vector<std::vector<double>> some_series(int series, int N) {
  std::vector<std::vector<double>> s(static_cast<std::size_t>(series));
  for (int c = 0; c < series; c++) {
    for (int t = 0; t < N; t++) s[c].push_back(std::sin(0.9 * t * (c + 2)) + 0.1 * c);
  }
  return s;
}

// The four runs by hand on the literal routines, from the state that the programs set up.
std::vector<nlgc::RunResults> by_hand(const std::vector<std::vector<double>>& raw,
                                      const nlgc_ref::RunSetup& setup) {
  const int N = static_cast<int>(raw[0].size());
  nlgc_ref::EPS = setup.EPS;
  nlgc_ref::eps2 = setup.eps2;
  nlgc_ref::C2 = setup.C2;
  nlgc_ref::K = setup.K;
  nlgc_ref::ohm = setup.ohm;
  nlgc_ref::h.assign(N, 0.0);
  for (auto& a : nlgc_ref::A) a.assign(N, 0.0);
  nlgc_ref::cov.assign(setup.K, 0.0);
  std::vector<nlgc::RunResults> results;
  for (int direction = 0; direction < 2; ++direction) {
    std::vector<std::vector<double>> s = raw;
    double* cause = s[direction].data();
    double* effect = s[1 - direction].data();
    std::vector<double> z(effect + 1, effect + N);
    for (int mode = 0; mode < 2; ++mode) {
      if (s.size() == 3)
        nlgc_ref::testcaus(z.data(), cause, effect, s[2].data(), N - 1, setup.EPS, mode);
      else
        nlgc_ref::testcaus(z.data(), cause, effect, s[2].data(), s[3].data(), N - 1, setup.EPS,
                           mode);
      results.push_back({nlgc_ref::p_T2, nlgc_ref::T2_TVAL, nlgc_ref::p_HJ, nlgc_ref::HJ_TVAL,
                         false, false});
    }
  }
  return results;
}

TEST(ReferenceCore, RunsEitherProgramAsTheProgramsDidInRunOrder) {
  const int N = 20;
  for (int conditioning : {1, 2}) {
    SCOPED_TRACE(testing::Message() << conditioning << " conditioning series");
    const auto raw = some_series(2 + conditioning, N);
    const nlgc_ref::RunSetup setup = nlgc_ref::run_setup(N, conditioning);
    ASSERT_EQ(setup.K, 2);

    nlgc::FourRuns input{raw[0], raw[1], {}, setup.EPS, setup.eps2, setup.K};
    for (int c = 0; c < conditioning; ++c) input.conditioning.emplace_back(raw[2 + c]);
    std::string calls;
    std::vector<nlgc::RunResults> results;
    reference_core().four_runs(
        input, [&](int run) { calls += "before " + std::to_string(run) + ";"; },
        [&](int run, const nlgc::RunResults& r) {
          calls += "after " + std::to_string(run) + ";";
          results.push_back(r);
        });
    EXPECT_EQ(calls, "before 0;after 0;before 1;after 1;before 2;after 2;before 3;after 3;");
    ASSERT_EQ(results.size(), 4u);

    const std::vector<nlgc::RunResults> expected = by_hand(raw, setup);
    for (int run = 0; run < 4; ++run) {
      SCOPED_TRACE(testing::Message() << "run " << run);
      EXPECT_BITS(expected[run].p_T2, results[run].p_T2);
      EXPECT_BITS(expected[run].T2_TVAL, results[run].T2_TVAL);
      EXPECT_BITS(expected[run].p_HJ, results[run].p_HJ);
      EXPECT_BITS(expected[run].HJ_TVAL, results[run].HJ_TVAL);
      EXPECT_TRUE(std::isfinite(results[run].T2_TVAL) && std::isfinite(results[run].HJ_TVAL));
    }
  }
}

}  // namespace
