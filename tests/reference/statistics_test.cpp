// The reference statistics: the tail rule, the long-run variances on chosen inputs, and the
// selection of the transform by mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(ReferenceStatistics, TailValues) {
  EXPECT_BITS(0.5, nlgc_ref::tail(0.0));
  EXPECT_BITS(0.0, nlgc_ref::tail(kInf));
  EXPECT_BITS(1.0, nlgc_ref::tail(-kInf));
  EXPECT_TRUE(std::isnan(nlgc_ref::tail(kNaN)));
  EXPECT_NEAR(0.0249979, nlgc_ref::tail(1.96), 5e-8);
  EXPECT_NEAR(0.9750021, nlgc_ref::tail(-1.96), 5e-8);
  for (double s : {0.1, 1.0, 2.5, 7.0})
    EXPECT_NEAR(1.0, nlgc_ref::tail(s) + nlgc_ref::tail(-s), 1e-15);
}

// A run's state set by hand: n observations, lags from ohm, smooth positive A.
class ReferenceStatisticsOnChosenState : public testing::Test {
 protected:
  void SetUp() override {
    nlgc_ref::n = n_;
    nlgc_ref::h.assign(n_, 0.0);
    for (int g = 0; g < 4; g++) {
      nlgc_ref::A[g].assign(n_, 0.0);
      for (int t = 0; t < n_; t++) nlgc_ref::A[g][t] = std::sin(0.2 * t + g) * (g + 1) * 0.01;
    }
    const double C[] = {0.3, 0.5, 0.4, 0.9};
    for (int g = 0; g < 4; g++) nlgc_ref::C[g] = C[g];
    nlgc_ref::Q = 0.3 / 0.5 - 0.4 / 0.9;
    nlgc_ref::T2 = 0.01;
    set_lags({1.0});
  }
  void set_lags(const std::vector<double>& ohm) {
    nlgc_ref::ohm = ohm;
    nlgc_ref::K = static_cast<int>(ohm.size());
    nlgc_ref::cov.assign(ohm.size(), 0.0);
  }
  const int n_ = 20;
};

TEST_F(ReferenceStatisticsOnChosenState, NegativeLongRunVarianceMakesT2NaNAlone) {
  set_lags({1.0, 1.0});
  for (int t = 0; t < n_; t++)
    nlgc_ref::h[t] = std::sin(std::numbers::pi * t / n_) * (t % 2 ? -1 : 1);
  nlgc_ref::statistics();
  EXPECT_TRUE(std::isnan(nlgc_ref::T2_TVAL));
  EXPECT_TRUE(std::isnan(nlgc_ref::p_T2));
  const double HJ = nlgc_ref::HJ_TVAL, pHJ = nlgc_ref::p_HJ;
  EXPECT_TRUE(std::isfinite(HJ));

  // The HJ results do not depend on h at all.
  for (int t = 0; t < n_; t++) nlgc_ref::h[t] = 0.5;
  nlgc_ref::statistics();
  EXPECT_BITS(HJ, nlgc_ref::HJ_TVAL);
  EXPECT_BITS(pHJ, nlgc_ref::p_HJ);
}

TEST_F(ReferenceStatisticsOnChosenState, SingleLagIsPlainVarianceAndIgnoresObservationZero) {
  double sum_h2 = 0.0;
  for (int t = 0; t < n_; t++) {
    nlgc_ref::h[t] = std::cos(0.9 * t) * 0.02;
    if (t >= 1) sum_h2 += nlgc_ref::h[t] * nlgc_ref::h[t];
  }
  nlgc_ref::statistics();
  const double var_T2 = 9.0 / n_ * sum_h2;
  EXPECT_NEAR(std::sqrt(n_) * 0.01 / std::sqrt(var_T2), nlgc_ref::T2_TVAL, 1e-12);
  const double T2_TVAL = nlgc_ref::T2_TVAL, HJ_TVAL = nlgc_ref::HJ_TVAL;

  nlgc_ref::h[0] = 1e6;
  for (int g = 0; g < 4; g++) nlgc_ref::A[g][0] = -1e6;
  nlgc_ref::statistics();
  EXPECT_BITS(T2_TVAL, nlgc_ref::T2_TVAL);
  EXPECT_BITS(HJ_TVAL, nlgc_ref::HJ_TVAL);
}

TEST_F(ReferenceStatisticsOnChosenState, ZeroVarianceGivesInfinityOrNaN) {
  struct Row {
    double T2, T2_TVAL, p_T2;
  };
  for (Row r : {Row{0.01, kInf, 0.0}, Row{-0.01, -kInf, 1.0}, Row{0.0, kNaN, kNaN}}) {
    nlgc_ref::T2 = r.T2;
    nlgc_ref::statistics();
    EXPECT_BITS(r.T2_TVAL, nlgc_ref::T2_TVAL) << r.T2;
    EXPECT_BITS(r.p_T2, nlgc_ref::p_T2) << r.T2;
  }
}

// testcaus picks normalise for modes 0 and below, uniform above 0, for every series.
TEST(ReferenceTestcaus, ModeSelectsTransform) {
  const int n = 9;
  nlgc_ref::eps2 = 1.0;
  nlgc_ref::C2 = 0.5;
  nlgc_ref::K = 2;
  nlgc_ref::ohm = {1.0, 1.0};
  nlgc_ref::cov.assign(2, 0.0);
  nlgc_ref::h.assign(n, 0.0);
  for (auto& a : nlgc_ref::A) a.assign(n, 0.0);
  for (int columns : {4, 5}) {
    for (int mode : {-1, 0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << columns << " series, mode " << mode);
      std::vector<std::vector<double>> s(static_cast<std::size_t>(columns)), expected;
      for (int c = 0; c < columns; c++) {
        for (int t = 0; t < n; t++) s[c].push_back(std::sin(1.7 * t * (c + 1)));
      }
      expected = s;
      for (auto& e : expected) {
        if (mode > 0) {
          nlgc_ref::uniform(e.data(), n);
        } else {
          nlgc_ref::normalise(e.data(), n);
        }
      }
      if (columns == 4) {
        nlgc_ref::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), n, 0.9, mode);
      } else {
        nlgc_ref::testcaus(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), n,
                           0.9, mode);
      }
      for (int c = 0; c < columns; c++) {
        for (int t = 0; t < n; t++) EXPECT_BITS(expected[c][t], s[c][t]) << c << "," << t;
      }
    }
  }
}

}  // namespace
