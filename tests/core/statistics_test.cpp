// The tail rule, the long-run variances on hand-made densities and projections, and the
// transform that each mode of testcaus selects.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bits.h"
#include "nlgc.h"
#include "statistics.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Tail, UpperNormalTail) {
  const struct {
    double s;
    double expected;  // exact where the rule gives it exactly, else the figure
    double tolerance;
  } cases[] = {
      {0.0, 0.5, 0.0},       {kInf, 0.0, 0.0},       {-kInf, 1.0, 0.0},
      {kNaN, kNaN, 0.0},     {1.96, 0.025, 1e-4},    {-1.96, 0.975, 1e-4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("s=" + std::to_string(c.s));
    if (c.tolerance == 0.0)
      EXPECT_BITS(c.expected, nlgc::tail(c.s));
    else
      EXPECT_NEAR(c.expected, nlgc::tail(c.s), c.tolerance);
  }
}

// Each branch divides by the double nearest sqrt(2); multiplying by its reciprocal, or
// taking one branch for both signs, changes last bits.
TEST(Tail, BranchesFollowTheirFormulas) {
  constexpr double kSqrt2 = 1.4142135623730951;
  for (double s : {1e-3, 0.3, 1.0, 1.96, 2.5, 6.0}) {
    SCOPED_TRACE("s=" + std::to_string(s));
    EXPECT_BITS(0.5 - 0.5 * std::erf(s / kSqrt2), nlgc::tail(s));
    EXPECT_BITS(0.5 * std::erf(s / kSqrt2) + 0.5, nlgc::tail(-s));
    EXPECT_NEAR(1.0, nlgc::tail(s) + nlgc::tail(-s), 1e-15);
  }
}

// Shared state of a run as redun would leave it: n observations, K lags, Bartlett-style
// weights, densities in A, and the projection h.
struct RunState {
  std::vector<double> ohm;
  std::vector<double> h;
  double T2;
};

void install(const RunState& s) {
  const int n = static_cast<int>(s.h.size());
  nlgc::n = n;
  nlgc::K = static_cast<int>(s.ohm.size());
  nlgc::ohm = s.ohm;
  nlgc::allocate_shared_arrays(n, nlgc::K);
  nlgc::h = s.h;
  nlgc::T2 = s.T2;
  // HJ side: only group XYZW varies, A[0][1] = 2 (observation 0 must not count), and with
  // C = (1/4, 1/2, 1/2, 1/4) the gradient is (2, -1, -4, 8) and Q = 1/2 - 2.
  for (auto& a : nlgc::A) a[0] = kNaN;
  if (n > 1) nlgc::A[0][1] = 2.0;
  const double C[4] = {0.25, 0.5, 0.5, 0.25};
  for (int g = 0; g < 4; ++g) nlgc::C[g] = C[g];
  nlgc::Q = -1.5;
}

std::vector<double> alternating_sine(int n) {
  std::vector<double> h(n);
  for (int t = 0; t < n; ++t) h[t] = (t % 2 ? -1.0 : 1.0) * std::sin(std::numbers::pi * t / n);
  return h;
}

// With K = 1 only lag 0 enters, var_T2 = (9/n) * sum of h[t]^2 and V = (4/n) * sum of
// A[a][t] A[b][t], over t = 1 .. n-1. Observation 0 enters neither, so its NaN does no harm.
TEST(Standardise, SingleLagOnExactValues) {
  install({{1.0}, {kNaN, 2.0, 0.0, 0.0}, 1.5});
  nlgc::detail::standardise_results();
  // var_T2 = (9/4) * 4 = 9, T2_TVAL = (sqrt(4) * 1.5) / 3
  EXPECT_BITS(1.0, nlgc::cov[0]);
  EXPECT_BITS(1.0, nlgc::T2_TVAL);
  EXPECT_BITS(nlgc::tail(1.0), nlgc::p_T2);
  // V[0][0] = (4/4) * 4 = 4 and nothing else, var_HJ = 4 * 2 * 2 = 16,
  // HJ_TVAL = (sqrt(4) * -1.5) / 4
  EXPECT_BITS(-0.75, nlgc::HJ_TVAL);
  EXPECT_BITS(nlgc::tail(-0.75), nlgc::p_HJ);
}

TEST(Standardise, DegenerateT2Variance) {
  const struct {
    const char* name;
    RunState state;
    double T2_TVAL, p_T2;
  } cases[] = {
      {"zero variance, positive T2", {{1.0}, {5.0, 0.0, 0.0, 0.0}, 0.5}, kInf, 0.0},
      {"zero variance, negative T2", {{1.0}, {5.0, 0.0, 0.0, 0.0}, -0.5}, -kInf, 1.0},
      {"zero variance, zero T2", {{1.0}, {5.0, 0.0, 0.0, 0.0}, 0.0}, kNaN, kNaN},
      // the only lag has an empty sum: cov[0] = 0 / 1
      {"n = 1", {{1.0}, {3.0}, 0.25}, kInf, 0.0},
      // K = 2 with weights 1 and 1 lets the lag-1 autocovariance outweigh lag 0
      {"negative variance", {{1.0, 1.0}, alternating_sine(20), 0.1}, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install(c.state);
    nlgc::detail::standardise_results();
    EXPECT_BITS(c.T2_TVAL, nlgc::T2_TVAL);
    EXPECT_BITS(c.p_T2, nlgc::p_T2);
  }
}

// A negative T2 variance makes NaN of T2 alone; the HJ results do not depend on h.
TEST(Standardise, NegativeT2VarianceLeavesHJAlone) {
  install({{1.0, 1.0}, std::vector<double>(20, 0.0), 0.1});
  nlgc::detail::standardise_results();
  const double HJ_TVAL = nlgc::HJ_TVAL;
  const double p_HJ = nlgc::p_HJ;
  ASSERT_TRUE(std::isfinite(HJ_TVAL));

  install({{1.0, 1.0}, alternating_sine(20), 0.1});
  nlgc::detail::standardise_results();
  EXPECT_TRUE(std::isnan(nlgc::T2_TVAL));
  EXPECT_TRUE(std::isnan(nlgc::p_T2));
  EXPECT_BITS(HJ_TVAL, nlgc::HJ_TVAL);
  EXPECT_BITS(p_HJ, nlgc::p_HJ);
}

// Every entry is summed on its own, yet V[a][b] and V[b][a] are built from the same two
// products and must agree to the bit.
TEST(Standardise, HJCovarianceIsSymmetric) {
  const int n = 30;
  nlgc::n = n;
  nlgc::K = 3;
  nlgc::ohm = {1.0, 2.0 * (1.0 - 1.0 / 3.0), 2.0 * (1.0 - 2.0 / 3.0)};
  nlgc::allocate_shared_arrays(n, nlgc::K);
  for (int g = 0; g < 4; ++g)
    for (int t = 0; t < n; ++t) nlgc::A[g][t] = std::sin(0.7 * t + 1.3 * g) / (1.0 + g + t % 7);
  double V[4][4];
  nlgc::detail::hj_covariance(V);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) EXPECT_BITS(V[a][b], V[b][a]) << a << "," << b;
}

// Mode > 0 ranks, anything else standardises, and every series of the run, u included, is
// left transformed in the caller's arrays. Each series is a permutation of 1..4, so its
// transform is the same permutation of the worked figures for 1, 2, 3, 4.
TEST(Testcaus, ModeSelectsTheTransform) {
  const double normalised[4] = {-1.3416407864998738, -0.4472135954999579, 0.4472135954999579,
                                1.3416407864998738};
  const double scores[4] = {0, 0.86602540375, 1.7320508075, 2.59807621125};
  constexpr double kSentinel = 99.0;  // the value behind the count stays
  for (int W : {1, 2}) {
    for (int mode : {-1, 0, 1, 2}) {
      SCOPED_TRACE("W=" + std::to_string(W) + " mode=" + std::to_string(mode));
      nlgc::EPS = 0.9;
      nlgc::eps2 = 1.0;
      nlgc::C2 = 0.4;
      nlgc::K = 1;
      nlgc::ohm = {1.0};
      nlgc::allocate_shared_arrays(5, 1);
      // z, x, y, q, u in the order of testcaus
      std::vector<double> s[5] = {{1, 2, 3, 4, kSentinel}, {4, 3, 2, 1, kSentinel},
                                  {2, 4, 1, 3, kSentinel}, {3, 1, 4, 2, kSentinel},
                                  {1, 3, 2, 4, kSentinel}};
      const std::vector<double> raw[5] = {s[0], s[1], s[2], s[3], s[4]};
      if (W == 1)
        nlgc::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), 4, 0.9, mode);
      else
        nlgc::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), 4, 0.9,
                       mode);
      const double* expected = mode > 0 ? scores : normalised;
      for (int v = 0; v < 3 + W; ++v) {
        for (int t = 0; t < 4; ++t)
          EXPECT_BITS(expected[static_cast<int>(raw[v][t]) - 1], s[v][t]) << v << "," << t;
        EXPECT_BITS(kSentinel, s[v][4]);
      }
    }
  }
}

}  // namespace
