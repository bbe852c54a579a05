// The lag-1 reference behind the driver's test-runner seam runs the four runs as the programs run
// them: the lead built from the untouched effect, the ranked run on what the standardised
// run left, the series restored between the directions; each run announced before it starts
// and reported after it ends.
#include "reference/reference_test_runner.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "bit_equal.h"
#include "reference/nlgc_ref.h"

namespace {

using Series = std::vector<double>;

std::vector<Series> some_series(int count, int N) {
  std::vector<Series> s(static_cast<std::size_t>(count));
  for (int c = 0; c < count; c++)
    for (int t = 0; t < N; t++) s[c].push_back(std::sin(0.9 * t * (c + 2)) + 0.1 * c);
  return s;
}

// The four runs written out once more, straight on the reference's routines.
std::array<nlgc::Result, 4> by_hand(const std::vector<Series>& input, double EPS, int K) {
  const int N = static_cast<int>(input[0].size()), n = N - 1;
  nlgc_ref::h.assign(static_cast<std::size_t>(N), 0.0);
  for (auto& a : nlgc_ref::A) a.assign(static_cast<std::size_t>(N), 0.0);
  nlgc_ref::cov.assign(static_cast<std::size_t>(K), 0.0);
  std::array<nlgc::Result, 4> out{};
  int run = 0;
  for (int direction = 0; direction < 2; direction++) {
    std::vector<Series> s = input;  // restored from the untouched copies
    Series& cause = s[direction];
    Series& effect = s[1 - direction];
    Series z(static_cast<std::size_t>(N), 0.0);
    for (int t = 0; t < n; t++) z[t] = effect[t + 1];
    for (int mode : {0, 1}) {
      if (s.size() == 3)
        nlgc_ref::testcaus(z.data(), cause.data(), effect.data(), s[2].data(), n, EPS, mode);
      else
        nlgc_ref::testcaus(z.data(), cause.data(), effect.data(), s[2].data(), s[3].data(), n,
                           EPS, mode);
      nlgc::Result& r = out[run++];
      r.p_T2 = nlgc_ref::p_T2;
      r.T2_z = nlgc_ref::T2_TVAL;
      r.p_HJ = nlgc_ref::p_HJ;
      r.HJ_z = nlgc_ref::HJ_TVAL;
    }
  }
  return out;
}

TEST(ReferenceTestRunner, RunsTheFourRunsAsTheProgramsDo) {
  const int N = 14;
  const double EPS = 0.9, eps2 = 1.3;
  const int K = 2;
  for (int conditioning : {1, 2}) {
    SCOPED_TRACE(testing::Message() << conditioning << " conditioning series");
    const auto s = some_series(2 + conditioning, N);
    nlgc_app::FourTests input;
    input.x = s[0];
    input.y = s[1];
    for (int c = 0; c < conditioning; c++) input.conditioning.emplace_back(s[2 + c]);
    input.options.bandwidth = EPS;
    input.options.sharpening_bandwidth = eps2;
    input.options.variance_lags = K;
    std::vector<int> events;  // run + 1 before, -(run + 1) after
    std::array<nlgc::Result, 4> reported{};
    nlgc_ref::reference_test_runner().run_four_tests(
        input, [&](int run) { events.push_back(run + 1); },
        [&](int run, const nlgc::Result& r) {
          events.push_back(-(run + 1));
          reported[run] = r;
        });
    EXPECT_EQ((std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4}), events);

    nlgc_ref::eps2 = eps2;
    nlgc_ref::C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
    nlgc_ref::K = K;
    nlgc_ref::ohm = {1.0, 1.0};
    const auto expected = by_hand(s, EPS, K);
    for (int run = 0; run < 4; run++) {
      SCOPED_TRACE(testing::Message() << "run " << run);
      EXPECT_BITS(expected[run].p_T2, reported[run].p_T2);
      EXPECT_BITS(expected[run].T2_z, reported[run].T2_z);
      EXPECT_BITS(expected[run].p_HJ, reported[run].p_HJ);
      EXPECT_BITS(expected[run].HJ_z, reported[run].HJ_z);
      EXPECT_TRUE(std::isfinite(reported[run].T2_z) && std::isfinite(reported[run].HJ_z));
    }
  }
}

}  // namespace
