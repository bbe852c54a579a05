// The general reference: bit-for-bit agreement with the lag-1 reference in the programs'
// configurations, and the rules it adds at the level of a whole run (defaults from the series
// length, the bivariate test, refused configurations). The worked figures of its stages
// (embedding, defaults by d, lagged sums from the largest lag) run on every variant in tests/stats.
#include "reference/general_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "reference/nlgc_ref.h"
#include "reference/run_setup.h"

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
  // The lag-1 reference keeps the programs' tail; the general one takes 0.5 erfc of the same z.
  EXPECT_BITS(gen::tail(e.T2_TVAL), r.p_T2);
  EXPECT_BITS(gen::tail(e.HJ_TVAL), r.p_HJ);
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

// ---- run-wide parameters --------------------------------------------------------------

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
    EXPECT_BITS(rc.p_T2, rb.p_T2);
    EXPECT_BITS(rc.p_HJ, rb.p_HJ);
    for (int i = 0; i < rb.n; i++) {
      EXPECT_BITS(c.h[i], b.h[i]) << i;
      for (int g = 0; g < 4; g++) EXPECT_BITS(c.A[g][i], b.A[g][i]) << g << "," << i;
    }
  }
}

// ---- refused configurations -----------------------------------------------------------

// A series whose value at time t is base + t.
Series timeline(double base, int N) {
  Series s;
  for (int t = 0; t < N; t++) s.push_back(base + t);
  return s;
}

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
