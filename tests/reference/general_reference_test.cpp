// The general reference: bit-for-bit agreement with the lag-1 reference in the programs'
// configurations, and worked cases of the rules it adds (embedding order, default rates by d,
// lagged sums from the largest lag, the bivariate test).
#include "general_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "nlgc_ref.h"
#include "run_setup.h"

namespace {

namespace gen = nlgc_ref::general;
using nlgc::Transform;
using Series = std::vector<double>;

gen::Config make_config(const Series& cause, const Series& effect,
                        const std::vector<Series>& conditioning) {
  gen::Config c;
  c.cause = cause;
  c.effect = effect;
  c.conditioning = conditioning;
  return c;
}

// ---- agreement with the lag-1 reference ------------------------------------------------

// The state the lag-1 reference leaves after one testcaus call.
struct LagOneRun {
  double T2, Q, T2_TVAL, HJ_TVAL, p_T2, p_HJ;
  double C[4];
  std::vector<double> h;
  std::array<std::vector<double>, 4> A;
};

LagOneRun capture(int n) {
  LagOneRun r{nlgc_ref::T2,
              nlgc_ref::Q,
              nlgc_ref::T2_TVAL,
              nlgc_ref::HJ_TVAL,
              nlgc_ref::p_T2,
              nlgc_ref::p_HJ,
              {},
              {},
              {}};
  for (int g = 0; g < 4; g++) {
    r.C[g] = nlgc_ref::C[g];
    r.A[g].assign(nlgc_ref::A[g].begin(), nlgc_ref::A[g].begin() + n);
  }
  r.h.assign(nlgc_ref::h.begin(), nlgc_ref::h.begin() + n);
  return r;
}

// The two runs of direction x on y as the programs make them: the lead of y, then mode 0,
// then mode 1 on the arrays as mode 0 left them.
std::array<LagOneRun, 2> lag_one_runs(Series x, Series y, std::vector<Series> w) {
  const int N = static_cast<int>(x.size()), n = N - 1;
  const nlgc_ref::RunSetup setup = nlgc_ref::run_setup(N, static_cast<int>(w.size()));
  nlgc_ref::EPS = setup.EPS;
  nlgc_ref::eps2 = setup.eps2;
  nlgc_ref::C2 = setup.C2;
  nlgc_ref::K = setup.K;
  nlgc_ref::ohm = setup.ohm;
  nlgc_ref::h.assign(static_cast<std::size_t>(N), 0.0);
  for (auto& a : nlgc_ref::A) a.assign(static_cast<std::size_t>(N), 0.0);
  nlgc_ref::cov.assign(static_cast<std::size_t>(setup.K), 0.0);

  Series z(static_cast<std::size_t>(N), 0.0);
  for (int t = 0; t < n; t++) z[t] = y[t + 1];
  std::array<LagOneRun, 2> runs;
  for (int mode : {0, 1}) {
    if (w.size() == 1) {
      nlgc_ref::testcaus(z.data(), x.data(), y.data(), w[0].data(), n, setup.EPS, mode);
    } else {
      nlgc_ref::testcaus(z.data(), x.data(), y.data(), w[0].data(), w[1].data(), n, setup.EPS,
                         mode);
    }
    runs[mode] = capture(n);
  }
  return runs;
}

void expect_same(const LagOneRun& e, const nlgc::Result& r, const gen::Intermediates& s) {
  EXPECT_BITS(e.T2, r.T2);
  EXPECT_BITS(e.Q, r.HJ);
  EXPECT_BITS(e.T2_TVAL, r.T2_z);
  EXPECT_BITS(e.HJ_TVAL, r.HJ_z);
  EXPECT_BITS(e.p_T2, r.T2_p);
  EXPECT_BITS(e.p_HJ, r.HJ_p);
  for (int g = 0; g < 4; g++) {
    EXPECT_BITS(e.C[g], s.C[g]) << "group " << g;
    ASSERT_EQ(e.A[g].size(), s.A[g].size());
    for (std::size_t i = 0; i < e.A[g].size(); i++) {
      EXPECT_BITS(e.A[g][i], s.A[g][i]) << "A[" << g << "][" << i << "]";
    }
  }
  ASSERT_EQ(e.h.size(), s.h.size());
  for (std::size_t i = 0; i < e.h.size(); i++) EXPECT_BITS(e.h[i], s.h[i]) << "h[" << i << "]";
}

// Series with some dependence between them; `coarse` rounds to halves, so ranks meet ties.
std::vector<Series> random_series(std::uint64_t seed, int count, int N, bool coarse) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> normal;
  std::vector<Series> s(static_cast<std::size_t>(count), Series(static_cast<std::size_t>(N)));
  for (int t = 0; t < N; t++) {
    for (int c = 0; c < count; c++) {
      double v = normal(rng);
      if (t > 0) v = v + 0.6 * s[c][t - 1] + (c > 0 ? 0.5 * s[c - 1][t - 1] : 0.0);
      s[c][t] = coarse ? std::round(2.0 * v) / 2.0 : v;
    }
  }
  return s;
}

TEST(GeneralReference, MatchesLagOneReferenceBitForBit) {
  struct Case {
    int k, N;
    std::uint64_t seed;
    bool coarse;
  };
  const Case cases[] = {{1, 10, 1, false}, {1, 23, 2, true}, {1, 41, 3, false}, {1, 60, 4, true},
                        {2, 12, 5, false}, {2, 29, 6, true}, {2, 47, 7, false}, {2, 60, 8, false}};
  int finite = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "k=" << c.k << " N=" << c.N << " seed=" << c.seed);
    const auto s = random_series(c.seed, 2 + c.k, c.N, c.coarse);
    const std::vector<Series> w(s.begin() + 2, s.end());
    const auto expected = lag_one_runs(s[0], s[1], w);

    const nlgc_ref::RunSetup setup = nlgc_ref::run_setup(c.N, c.k);
    const std::vector<Transform> modes[] = {{Transform::standardise},
                                            {Transform::standardise, Transform::ranks}};
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      gen::Config config = make_config(s[0], s[1], w);
      config.transforms = modes[mode];
      gen::Intermediates inter;
      const nlgc::Result r = gen::run(config, &inter);
      EXPECT_EQ(c.N - 1, r.n);
      EXPECT_EQ(3 + c.k, r.d);
      EXPECT_BITS(setup.EPS, r.bandwidth);
      EXPECT_BITS(setup.eps2, r.sharpening_bandwidth);
      EXPECT_EQ(setup.K, r.variance_lags);
      expect_same(expected[mode], r, inter);
      finite += std::isfinite(r.T2_z) && std::isfinite(r.HJ_z);
    }
  }
  // The comparisons above are between numbers, not between NaNs.
  EXPECT_GE(finite, 12);
}

// ---- embedding ------------------------------------------------------------------------

// A series whose value at time t is base + t.
Series timeline(double base, int N) {
  Series s;
  for (int t = 0; t < N; t++) s.push_back(base + t);
  return s;
}

TEST(GeneralReferenceEmbedding, MixedLagsOrderAndWindows) {
  // lX = 2, lY = 1, lQ = 3, lU = 2: L = 3, n = 8 - 3, observation i at time t = 2 + i.
  const int N = 8;
  gen::Config config =
      make_config(timeline(100, N), timeline(200, N), {timeline(300, N), timeline(400, N)});
  config.lag_cause = 2;
  config.lag_effect = 1;
  config.lag_conditioning = {3, 2};
  // Each coordinate: its series (by base) and its time offset from t.
  struct Coordinate {
    double base;
    int offset;
  };
  const Coordinate expected[] = {{100, 0},  {100, -1}, {200, 0}, {200, 1}, {300, 0},
                                 {300, -1}, {300, -2}, {400, 0}, {400, -1}};
  for (const auto& transforms :
       {std::vector<Transform>{}, std::vector<Transform>{Transform::none}}) {
    config.transforms = transforms;
    gen::Intermediates s;
    const nlgc::Result r = gen::run(config, &s);
    EXPECT_EQ(3, s.L);
    EXPECT_EQ(5, s.n);
    EXPECT_EQ(5, r.n);
    EXPECT_EQ(9, s.d);
    EXPECT_EQ(9, r.d);
    ASSERT_EQ(9u, s.columns.size());
    for (int c = 0; c < 9; c++) {
      ASSERT_EQ(5u, s.columns[c].size());
      for (int i = 0; i < 5; i++) {
        EXPECT_EQ(expected[c].base + 2 + i + expected[c].offset, s.columns[c][i])
            << "coordinate " << c << ", observation " << i;
      }
    }
  }

  // Kernel groups by coordinate index: x0 x1 y0 z q0 q1 q2 u0 u1.
  const auto groups = gen::kernel_groups(config);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), groups[0]);  // all
  EXPECT_EQ((std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8}), groups[1]);     // all but the lead
  EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 8}), groups[2]);        // all but the cause
  EXPECT_EQ((std::vector<int>{2, 4, 5, 6, 7, 8}), groups[3]);           // effect, conditioning

  // Bivariate with two effect lags: x0 y0 y1 z.
  gen::Config bivariate = make_config(timeline(0, N), timeline(10, N), {});
  bivariate.lag_effect = 2;
  const auto two = gen::kernel_groups(bivariate);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), two[0]);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), two[1]);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), two[2]);
  EXPECT_EQ((std::vector<int>{1, 2}), two[3]);
}

TEST(GeneralReferenceEmbedding, EachWindowTransformedOnItsOwn) {
  // Cause lag 2 on 3 1 4 1 5 9: the windows x_t = 1 4 1 5 and x_{t-1} = 3 1 4 1 rank
  // differently, and the tie 1, 1 ranks by position in each.
  gen::Config config = make_config({3, 1, 4, 1, 5, 9}, timeline(0, 6), {});
  config.lag_cause = 2;
  config.transforms = {Transform::ranks};
  gen::Intermediates s;
  gen::run(config, &s);
  const double step = 3.464101615;
  auto score = [&](int rank) { return (rank / 4.0) * step; };
  const int rank_xt[] = {0, 2, 1, 3}, rank_xt1[] = {2, 0, 3, 1};
  for (int i = 0; i < 4; i++) {
    EXPECT_BITS(score(rank_xt[i]), s.columns[0][i]) << i;
    EXPECT_BITS(score(rank_xt1[i]), s.columns[1][i]) << i;
  }
}

TEST(GeneralReferenceEmbedding, TransformsApplyInTurn) {
  // Standardising rounds 1 + 2^-52 and 1 to the same value beside an offset of -600, so
  // ranking afterwards ties them by position, while ranking the raw values does not.
  const double above_one = 1.0 + 0x1p-52;
  gen::Config config = make_config({above_one, 1.0, -1000, -1000, -1000, 0}, timeline(0, 6), {});
  const double step = 3.464101615;
  struct Row {
    std::vector<Transform> transforms;
    std::vector<int> ranks;
  };
  const Row rows[] = {{{Transform::ranks}, {4, 3, 0, 1, 2}},
                      {{Transform::standardise, Transform::ranks}, {3, 4, 0, 1, 2}}};
  for (const Row& row : rows) {
    config.transforms = row.transforms;
    gen::Intermediates s;
    gen::run(config, &s);
    for (int i = 0; i < 5; i++) {
      EXPECT_BITS((row.ranks[i] / 5.0) * step, s.columns[0][i])
          << row.transforms.size() << " transforms, observation " << i;
    }
  }
}

// ---- run-wide parameters --------------------------------------------------------------

std::string fixed6(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

TEST(GeneralReferenceDefaults, RatesByCoordinateCount) {
  struct Row {
    int d;
    double r, s;
  };
  // d = 4 and 5 keep the programs' decimals; the others are the fractions as doubles.
  const Row rows[] = {{3, -2.0 / 11.0, -1.0 / 6.0},
                      {4, -0.16666667, -0.14285714},
                      {5, -0.153846, -0.125},
                      {6, -2.0 / 14.0, -1.0 / 9.0}};
  for (const Row& row : rows) {
    for (int N : {40, 500, 15000, 100000}) {
      SCOPED_TRACE(testing::Message() << "d=" << row.d << " N=" << N);
      EXPECT_BITS(2.4 * std::pow(static_cast<double>(N), row.r), gen::default_bandwidth(N, row.d));
      EXPECT_BITS(4.0 * std::pow(static_cast<double>(N), row.s),
                  gen::default_sharpening_bandwidth(N, row.d));
    }
  }
  // The decimals are not the fractions: the figures the programs print come from them.
  EXPECT_NE(nlgc_test::bits(2.4 * std::pow(500.0, -2.0 / 12.0)),
            nlgc_test::bits(gen::default_bandwidth(500, 4)));
  EXPECT_EQ("0.851889", fixed6(gen::default_bandwidth(500, 4)));
  EXPECT_EQ("0.922541", fixed6(gen::default_bandwidth(500, 5)));
  EXPECT_EQ("0.483277", fixed6(gen::default_bandwidth(15000, 4)));
  EXPECT_EQ("0.546684", fixed6(gen::default_bandwidth(15000, 5)));
}

TEST(GeneralReferenceDefaults, VarianceLagsAndWeights) {
  struct Row {
    int N, K;
  };
  for (Row r : {Row{15, 1}, Row{624, 4}, Row{625, 5}, Row{15000, 11}, Row{100000, 17}}) {
    EXPECT_EQ(r.K, gen::default_variance_lags(r.N)) << "N=" << r.N;
  }
  EXPECT_EQ((std::vector<double>{1.0, 1.5, 1.0, 0.5}), gen::bartlett_weights(4));
  EXPECT_EQ((std::vector<double>{1.0}), gen::bartlett_weights(1));
}

TEST(GeneralReferenceDefaults, RunTakesThemFromSeriesLengthAndKeepsExplicitOnes) {
  // d = 6 (lX = 2, lQ = 2, one effect lag, the lead): L = 2, so n = 38 while N = 40.
  const auto s = random_series(11, 3, 40, false);
  gen::Config config = make_config(s[0], s[1], {s[2]});
  config.lag_cause = 2;
  config.lag_conditioning = {2};
  config.transforms = {Transform::standardise};
  nlgc::Result r = gen::run(config);
  EXPECT_EQ(38, r.n);
  EXPECT_EQ(6, r.d);
  EXPECT_BITS(gen::default_bandwidth(40, 6), r.bandwidth);
  EXPECT_BITS(gen::default_sharpening_bandwidth(40, 6), r.sharpening_bandwidth);
  EXPECT_EQ(2, r.variance_lags);

  config.bandwidth = 0.7;
  r = gen::run(config);
  EXPECT_BITS(0.7, r.bandwidth);
  EXPECT_BITS(gen::default_sharpening_bandwidth(40, 6), r.sharpening_bandwidth);
  config.sharpening_bandwidth = 1.3;
  config.variance_lags = 3;
  r = gen::run(config);
  EXPECT_BITS(0.7, r.bandwidth);
  EXPECT_BITS(1.3, r.sharpening_bandwidth);
  EXPECT_EQ(3, r.variance_lags);
}

// ---- long-run variances ---------------------------------------------------------------

// A run's state set by hand: n = 8 with largest lag 3, so the lagged sums start at t = 3 + k.
// The entries before t = 3 are huge: any of them in a sum would swamp it.
class GeneralReferenceLongRun : public testing::Test {
 protected:
  void SetUp() override {
    s_.n = 8;
    s_.L = 3;
    s_.h = {1e6, -1e6, 1e6, 0.5, -1.0, 2.0, 0.25, -0.75};
    const double w[] = {-3e5, 2e5, 4e5, 0.3, -0.2, 0.6, -0.1, 0.4};
    const double a[] = {1.0, -0.5, 0.25, 2.0};  // A[g][t] = a[g] * w[t]
    for (int g = 0; g < 4; g++) {
      s_.A[g].clear();
      for (double wt : w) s_.A[g].push_back(a[g] * wt);
    }
    const double C[] = {0.3, 0.5, 0.4, 0.9};
    for (int g = 0; g < 4; g++) s_.C[g] = C[g];
    s_.Q = 0.3 / 0.5 - 0.4 / 0.9;
    s_.T2 = 0.01;
  }
  gen::Intermediates s_;
  const std::vector<double> ohm_ = gen::bartlett_weights(2);  // 1, 1
};

TEST_F(GeneralReferenceLongRun, SumsStartAtLargestLag) {
  // 9 * (cov0 + cov1), cov0 over t = 3..7 divided by 8, cov1 over t = 4..7 divided by 7.
  const auto& h = s_.h;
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

  const gen::Standardised z = gen::statistics(s_, ohm_);
  EXPECT_NEAR(9 * (cov0 + cov1), s_.var_T2, 1e-14);
  EXPECT_NEAR(4 * (gamma0 + gamma1), s_.var_HJ, 1e-14);
  EXPECT_NEAR(std::sqrt(8.0) * 0.01 / std::sqrt(s_.var_T2), z.T2_z, 1e-13);
  EXPECT_NEAR(std::sqrt(8.0) * s_.Q / std::sqrt(s_.var_HJ), z.HJ_z, 1e-13);
  EXPECT_BITS(gen::tail(z.T2_z), z.T2_p);
  EXPECT_BITS(gen::tail(z.HJ_z), z.HJ_p);

  // Observations before L enter no sum; observation L does.
  const double var_T2 = s_.var_T2, var_HJ = s_.var_HJ;
  for (int t = 0; t < 3; t++) {
    s_.h[t] = -s_.h[t] * 3;
    for (auto& a : s_.A) a[t] = a[t] * 7;
  }
  gen::statistics(s_, ohm_);
  EXPECT_BITS(var_T2, s_.var_T2);
  EXPECT_BITS(var_HJ, s_.var_HJ);
  s_.h[3] = 0.125;
  s_.A[0][3] = 0.125;
  gen::statistics(s_, ohm_);
  EXPECT_NE(nlgc_test::bits(var_T2), nlgc_test::bits(s_.var_T2));
  EXPECT_NE(nlgc_test::bits(var_HJ), nlgc_test::bits(s_.var_HJ));
}

// ---- the bivariate test ---------------------------------------------------------------

// A conditioning series that is constant adds exactly 0 to every squared distance when the
// data are taken as given, so with the same bandwidths and lags the bivariate run (k = 0)
// must give the bits of the run that conditions on it.
TEST(GeneralReferenceBivariate, EqualsConditioningOnAConstant) {
  struct Lags {
    int cause, effect;
  };
  for (Lags lags : {Lags{1, 1}, Lags{2, 1}, Lags{1, 3}}) {
    SCOPED_TRACE(testing::Message() << "lX=" << lags.cause << " lY=" << lags.effect);
    const auto s = random_series(21 + lags.cause + lags.effect, 2, 36, false);
    gen::Config bivariate = make_config(s[0], s[1], {});
    bivariate.lag_cause = lags.cause;
    bivariate.lag_effect = lags.effect;
    bivariate.bandwidth = 0.9;
    bivariate.sharpening_bandwidth = 1.4;
    gen::Config conditioned = bivariate;
    conditioned.conditioning = {Series(36, 0.75)};

    gen::Intermediates b, c;
    const nlgc::Result rb = gen::run(bivariate, &b);
    const nlgc::Result rc = gen::run(conditioned, &c);
    EXPECT_EQ(lags.cause + lags.effect + 1, rb.d);
    EXPECT_EQ(36 - std::max(lags.cause, lags.effect), rb.n);
    EXPECT_EQ(rb.d + 1, rc.d);
    ASSERT_TRUE(std::isfinite(rb.T2_z) && std::isfinite(rb.HJ_z));
    EXPECT_BITS(rc.T2, rb.T2);
    EXPECT_BITS(rc.HJ, rb.HJ);
    EXPECT_BITS(rc.T2_z, rb.T2_z);
    EXPECT_BITS(rc.HJ_z, rb.HJ_z);
    EXPECT_BITS(rc.T2_p, rb.T2_p);
    EXPECT_BITS(rc.HJ_p, rb.HJ_p);
    for (int i = 0; i < rb.n; i++) {
      EXPECT_BITS(c.h[i], b.h[i]) << i;
      for (int g = 0; g < 4; g++) EXPECT_BITS(c.A[g][i], b.A[g][i]) << g << "," << i;
    }
  }
}

// ---- refused configurations -----------------------------------------------------------

TEST(GeneralReference, RefusesWhatItCannotCompute) {
  const Series ten = timeline(0, 10), nine = timeline(0, 9);
  struct Row {
    const char* what;
    gen::Config config;
  };
  auto with = [&](auto change) {
    gen::Config c = make_config(ten, ten, {ten});
    change(c);
    return c;
  };
  const Row rows[] = {
      {"effect length", with([&](gen::Config& c) { c.effect = nine; })},
      {"conditioning length", with([&](gen::Config& c) { c.conditioning.push_back(nine); })},
      {"lag list size", with([](gen::Config& c) {
         c.lag_conditioning = {1, 1};
       })},
      {"cause lag 0", with([](gen::Config& c) { c.lag_cause = 0; })},
      {"effect lag -1", with([](gen::Config& c) { c.lag_effect = -1; })},
      {"conditioning lag 0", with([](gen::Config& c) { c.lag_conditioning = {0}; })},
      {"one observation", with([](gen::Config& c) { c.lag_conditioning = {9}; })},
      {"negative variance lags", with([](gen::Config& c) { c.variance_lags = -1; })},
  };
  for (const Row& row : rows) EXPECT_THROW(gen::run(row.config), std::invalid_argument) << row.what;
  // Two observations are enough.
  EXPECT_EQ(2, gen::run(with([](gen::Config& c) { c.lag_conditioning = {8}; })).n);
}

}  // namespace
