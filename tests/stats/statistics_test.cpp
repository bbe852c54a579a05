// The tail rule and the long-run variances on hand-made densities and projections, against
// worked figures, on every variant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stage_variants.h"
#include "stats/long_run_variance.h"

namespace nlgc_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Tail, UpperNormalTail) {
  const struct {
    double s;
    double expected;  // exact where the rule gives it exactly, else the figure
    double tolerance;
  } cases[] = {
      {0.0, 0.5, 0.0},    {kInf, 0.0, 0.0},          {-kInf, 1.0, 0.0},
      {kNaN, kNaN, 0.0},  {1.96, 0.0249979, 5e-8},   {-1.96, 0.9750021, 5e-8},
  };
  for (const StatisticsVariant& variant : statistics_variants()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(variant.name + ": s=" + std::to_string(c.s));
      if (c.tolerance == 0.0)
        EXPECT_BITS(c.expected, variant.tail(c.s));
      else
        EXPECT_NEAR(c.expected, variant.tail(c.s), c.tolerance);
    }
  }
}

// The lag-1 reference keeps the programs' branches (1 - erf above 0), each dividing by the
// double nearest sqrt(2); multiplying by its reciprocal, or taking one branch for both signs,
// changes last bits. The library and the general reference take 0.5 erfc of the same quotient.
TEST(Tail, FollowsEachVariantsFormula) {
  constexpr double kSqrt2 = 1.4142135623730951;
  for (const StatisticsVariant& variant : statistics_variants()) {
    const bool programs_formula = variant.name == "lag-1 reference";
    for (double s : {1e-3, 0.1, 0.3, 1.0, 1.96, 2.5, 6.0, 7.0}) {
      SCOPED_TRACE(variant.name + ": s=" + std::to_string(s));
      if (programs_formula) {
        EXPECT_BITS(0.5 - 0.5 * std::erf(s / kSqrt2), variant.tail(s));
        EXPECT_BITS(0.5 * std::erf(s / kSqrt2) + 0.5, variant.tail(-s));
      } else {
        EXPECT_BITS(0.5 * std::erfc(s / kSqrt2), variant.tail(s));
        EXPECT_BITS(0.5 * std::erfc(-s / kSqrt2), variant.tail(-s));
      }
      EXPECT_NEAR(1.0, variant.tail(s) + variant.tail(-s), 1e-15);
    }
  }
}

// Distance in units in the last place between two positive finite doubles.
long long ulps_apart(double a, double b) {
  long long ia, ib;
  std::memcpy(&ia, &a, sizeof a);
  std::memcpy(&ib, &b, sizeof b);
  return ia > ib ? ia - ib : ib - ia;
}

// The tail of the library and the general reference holds its relative accuracy up to
// z = 37 (p near 1e-300), where 1 - erf has long rounded to 0. The figures are 0.5 erfc(q),
// q the double quotient z / 1.4142135623730951 as the rule rounds it, evaluated with 300-bit
// arithmetic and rounded to the nearest double.
TEST(Tail, HoldsTheFarTail) {
  const struct {
    double z, p;
  } cases[] = {
      {-8.0, 0x1.ffffffffffffap-1},   {-1.0, 0x1.aec4bd120d37dp-1},
      {0.5, 0x1.3bf143b9aa713p-2},    {1.96, 0x1.9990c58859312p-6},
      {3.0, 0x1.61de1f985b5dcp-10},   {5.0, 0x1.33ca2f213383dp-22},
      {7.64, 0x1.874fd8ac3be7ep-47},  {8.527, 0x1.150e1adc0e35ep-57},
      {10.0, 0x1.26c75e84fb13cp-77},  {15.0, 0x1.5f9bd44cdd5abp-168},
      {20.0, 0x1.c0bd0f188089cp-295}, {26.0, 0x1.44347411791bbp-494},
      {30.0, 0x1.7795ad05ea6a0p-656}, {37.0, 0x1.eaccc6bfeb3fep-995},
  };
  for (const StatisticsVariant& variant : statistics_variants()) {
    if (variant.name == "lag-1 reference") continue;  // the programs' formula
    for (const auto& c : cases) {
      SCOPED_TRACE(variant.name + ": z=" + std::to_string(c.z));
      const double p = variant.tail(c.z);
      ASSERT_GT(p, 0.0);
      EXPECT_LE(ulps_apart(c.p, p), 4) << std::hexfloat << p << " for " << c.p;
    }
  }
}

// A run as the kernel sums would leave it: n = h.size() observations, the lag weights, the
// projection h and T2. HJ side: only the joint group varies, A[0][1] = 2 (observation 0 must
// not count, so its entries are NaN), and with C = (1/4, 1/2, 1/2, 1/4) the gradient is
// (2, -1, -4, 8) and HJ = 1/2 - 2.
StatisticsInput state(std::vector<double> weights, std::vector<double> h, double T2) {
  StatisticsInput in;
  in.n = static_cast<int>(h.size());
  in.start = 1;
  in.weights = std::move(weights);
  in.sums.h = std::move(h);
  in.sums.T2 = T2;
  for (auto& a : in.sums.A) {
    a.assign(static_cast<std::size_t>(in.n), 0.0);
    a[0] = kNaN;
  }
  if (in.n > 1) in.sums.A[0][1] = 2.0;
  const double C[4] = {0.25, 0.5, 0.5, 0.25};
  for (int g = 0; g < 4; ++g) in.sums.C[g] = C[g];
  in.sums.HJ = -1.5;
  return in;
}

std::vector<double> alternating_sine(int n) {
  std::vector<double> h(static_cast<std::size_t>(n));
  for (int t = 0; t < n; ++t) h[t] = (t % 2 ? -1.0 : 1.0) * std::sin(std::numbers::pi * t / n);
  return h;
}

// With K = 1 only lag 0 enters, var_T2 = (9/n) * sum of h[t]^2 and V = (4/n) * sum of
// A[a][t] A[b][t], over t = 1 .. n-1. Observation 0 enters neither, so its NaN does no harm.
TEST(Standardise, SingleLagOnExactValues) {
  for (const StatisticsVariant& variant : statistics_variants()) {
    SCOPED_TRACE(variant.name);
    const Statistics z = variant.run(state({1.0}, {kNaN, 2.0, 0.0, 0.0}, 1.5));
    // var_T2 = (9/4) * 4 = 9, T2_z = (sqrt(4) * 1.5) / 3
    EXPECT_BITS(1.0, z.T2_z);
    EXPECT_BITS(variant.tail(1.0), z.p_T2);
    // V[0][0] = (4/4) * 4 = 4 and nothing else, var_HJ = 4 * 2 * 2 = 16,
    // HJ_z = (sqrt(4) * -1.5) / 4
    EXPECT_BITS(-0.75, z.HJ_z);
    EXPECT_BITS(variant.tail(-0.75), z.p_HJ);
  }
}

TEST(Standardise, DegenerateT2Variance) {
  const struct {
    const char* name;
    StatisticsInput state;
    double T2_z, p_T2;
  } cases[] = {
      {"zero variance, positive T2", state({1.0}, {5.0, 0.0, 0.0, 0.0}, 0.5), kInf, 0.0},
      {"zero variance, negative T2", state({1.0}, {5.0, 0.0, 0.0, 0.0}, -0.5), -kInf, 1.0},
      {"zero variance, zero T2", state({1.0}, {5.0, 0.0, 0.0, 0.0}, 0.0), kNaN, kNaN},
      // the only lag has an empty sum: 0 / 1
      {"n = 1", state({1.0}, {3.0}, 0.25), kInf, 0.0},
      // K = 2 with weights 1 and 1 lets the lag-1 autocovariance outweigh lag 0
      {"negative variance", state({1.0, 1.0}, alternating_sine(20), 0.1), kNaN, kNaN},
  };
  for (const StatisticsVariant& variant : statistics_variants()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(variant.name + ": " + c.name);
      const Statistics z = variant.run(c.state);
      EXPECT_BITS(c.T2_z, z.T2_z);
      EXPECT_BITS(c.p_T2, z.p_T2);
    }
  }
}

// A negative T2 variance makes NaN of T2 alone; the HJ results do not depend on h.
TEST(Standardise, NegativeT2VarianceLeavesHJAlone) {
  for (const StatisticsVariant& variant : statistics_variants()) {
    SCOPED_TRACE(variant.name);
    const Statistics plain = variant.run(state({1.0, 1.0}, std::vector<double>(20, 0.0), 0.1));
    ASSERT_TRUE(std::isfinite(plain.HJ_z));
    const Statistics z = variant.run(state({1.0, 1.0}, alternating_sine(20), 0.1));
    EXPECT_TRUE(std::isnan(z.T2_z));
    EXPECT_TRUE(std::isnan(z.p_T2));
    EXPECT_BITS(plain.HJ_z, z.HJ_z);
    EXPECT_BITS(plain.p_HJ, z.p_HJ);
  }
}

// n = 8 with largest lag 3, so the lagged sums start at t = 3 + k. The entries before t = 3
// are huge: any of them in a sum would swamp it.
StatisticsInput lagged_state() {
  StatisticsInput in;
  in.n = 8;
  in.start = 3;
  in.weights = {1.0, 1.0};
  in.sums.h = {1e6, -1e6, 1e6, 0.5, -1.0, 2.0, 0.25, -0.75};
  const double w[] = {-3e5, 2e5, 4e5, 0.3, -0.2, 0.6, -0.1, 0.4};
  const double a[] = {1.0, -0.5, 0.25, 2.0};  // A[g][t] = a[g] * w[t]
  for (int g = 0; g < 4; ++g)
    for (const double wt : w) in.sums.A[g].push_back(a[g] * wt);
  const double C[] = {0.3, 0.5, 0.4, 0.9};
  for (int g = 0; g < 4; ++g) in.sums.C[g] = C[g];
  in.sums.HJ = 0.3 / 0.5 - 0.4 / 0.9;
  in.sums.T2 = 0.01;
  return in;
}

TEST(Standardise, LaggedSumsStartAtTheLargestLag) {
  // 9 * (cov0 + cov1), cov0 over t = 3..7 divided by 8, cov1 over t = 4..7 divided by 7.
  const StatisticsInput in = lagged_state();
  const auto& h = in.sums.h;
  const double cov0 = (h[3] * h[3] + h[4] * h[4] + h[5] * h[5] + h[6] * h[6] + h[7] * h[7]) / 8;
  const double cov1 = (h[3] * h[4] + h[4] * h[5] + h[5] * h[6] + h[6] * h[7]) / 7;
  // L(t) = sum of g[a] * A[a][t] = (g . a) * w[t]; var_HJ = 4 * (gamma0 + gamma1).
  const double c0 = 0.3, c1 = 0.5, c2 = 0.4, c3 = 0.9;
  const double ga =
      1.0 / c1 * 1.0 + (-c0 / (c1 * c1)) * -0.5 + (-1.0 / c3) * 0.25 + (c2 / (c3 * c3)) * 2.0;
  const double w[] = {0.3, -0.2, 0.6, -0.1, 0.4};  // w[3..7]
  const double gamma0 =
      ga * ga * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + w[3] * w[3] + w[4] * w[4]) / 8;
  const double gamma1 = ga * ga * (w[0] * w[1] + w[1] * w[2] + w[2] * w[3] + w[3] * w[4]) / 7;
  const double T2_z = std::sqrt(8.0) * 0.01 / std::sqrt(9 * (cov0 + cov1));
  const double HJ_z = std::sqrt(8.0) * in.sums.HJ / std::sqrt(4 * (gamma0 + gamma1));

  for (const StatisticsVariant& variant : statistics_variants()) {
    if (!variant.accepts(in.start)) continue;
    SCOPED_TRACE(variant.name);
    const Statistics z = variant.run(in);
    EXPECT_NEAR(T2_z, z.T2_z, 1e-12);
    EXPECT_NEAR(HJ_z, z.HJ_z, 1e-12);
    EXPECT_BITS(variant.tail(z.T2_z), z.p_T2);
    EXPECT_BITS(variant.tail(z.HJ_z), z.p_HJ);

    // Observations before the largest lag enter no sum; the one at it does.
    StatisticsInput changed = in;
    for (int t = 0; t < 3; ++t) {
      changed.sums.h[t] = -changed.sums.h[t] * 3;
      for (auto& a : changed.sums.A) a[t] = a[t] * 7;
    }
    const Statistics same = variant.run(changed);
    EXPECT_BITS(z.T2_z, same.T2_z);
    EXPECT_BITS(z.HJ_z, same.HJ_z);
    changed.sums.h[3] = 0.125;
    changed.sums.A[0][3] = 0.125;
    const Statistics other = variant.run(changed);
    EXPECT_NE(bits(z.T2_z), bits(other.T2_z));
    EXPECT_NE(bits(z.HJ_z), bits(other.HJ_z));
  }
}

// Every entry is summed on its own, yet V[a][b] and V[b][a] are built from the same two
// products and must agree to the bit.
TEST(Standardise, HJCovarianceIsSymmetric) {
  const int n = 30;
  nlgc::stats::KernelSums sums;
  for (int g = 0; g < 4; ++g)
    for (int t = 0; t < n; ++t) sums.A[g].push_back(std::sin(0.7 * t + 1.3 * g) / (1.0 + g + t % 7));
  double V[4][4];
  nlgc::stats::hj_covariance(sums, n, 2, nlgc::stats::bartlett_weights(3), V);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) EXPECT_BITS(V[a][b], V[b][a]) << a << "," << b;
}

}  // namespace
}  // namespace nlgc_test
