// Whole surrogates through the public API against one written out from the literal
// references alone: the general reference's embedding and transforms, the neighbour lists and
// donors of the surrogates' reference, and the general reference's kernel sums and statistics
// of each surrogate's own columns. Without sharpening the library forms the sums of the groups
// without the cause once per test and shares them among its surrogates; with it every
// surrogate forms all of its sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "implementations.h"
#include "nlgc/nlgc.hpp"
#include "random_source.h"
#include "reference/general_reference.h"
#include "reference/surrogates_reference.h"

namespace {

namespace gen = nlgc_ref::general;

struct Statistics {
  double T2_z, HJ_z;
};

// The conditioning space of the test `config` as the neighbour lists see it, and their k, from
// K neighbours asked for: the transformed effect-lag and conditioning columns of the observed
// run; under the adaptive scheme each weighted by the reference's least squares of the
// transformed cause columns on them, with its k.
struct Space {
  gen::Columns columns;
  int k;
  double r_squared;
};

Space neighbour_space(const gen::Config& config, nlgc::Neighbourhood scheme, int K) {
  const gen::Columns raw = gen::embed(config);
  const int n = static_cast<int>(raw[0].size());
  const auto groups = gen::kernel_groups(config);
  Space s{{}, K, 0.0};
  for (const int c : groups[3]) {
    gen::Column column = raw[c];
    gen::transform(column, config.transforms);
    s.columns.push_back(column);
  }
  if (scheme == nlgc::Neighbourhood::nearest) return s;
  gen::Columns cause;
  for (int c = 0; c < config.lag_cause; ++c) {
    gen::Column column = raw[c];
    gen::transform(column, config.transforms);
    cause.push_back(column);
  }
  const nlgc_ref::AdaptiveNeighbourhood a = nlgc_ref::adaptive_neighbourhood(s.columns, cause, n, K);
  for (std::size_t j = 0; j < s.columns.size(); ++j)
    for (double& v : s.columns[j]) v = a.weights[j] * v;
  s.k = a.k;
  s.r_squared = a.r_squared;
  return s;
}

// Surrogate b of the test `config` with the neighbour space and the seed: the cause columns of
// every observation from its donor, which the neighbour lists on that space give; then the
// observed run's transforms of the raw columns, its bandwidths and K.
Statistics reference_surrogate(const gen::Config& config, const Space& space, std::uint64_t seed,
                               int b) {
  const gen::Columns raw = gen::embed(config);
  const int n = static_cast<int>(raw[0].size());
  const auto groups = gen::kernel_groups(config);
  const int k = space.k;
  const std::vector<int> donors = nlgc_ref::surrogate_donors(
      nlgc_ref::nearest_neighbours(space.columns, n, k), n, k, seed, b);

  gen::Intermediates s;
  s.n = n;
  s.d = gen::coordinate_count(config);
  s.L = gen::largest_lag(config);
  s.columns = raw;
  for (int c = 0; c < config.lag_cause; ++c)
    for (int i = 0; i < n; ++i) s.columns[c][i] = raw[c][donors[i]];
  for (gen::Column& column : s.columns) gen::transform(column, config.transforms);
  const int N = static_cast<int>(config.cause.size());
  const double EPS =
      config.bandwidth != 0.0 ? config.bandwidth : gen::default_bandwidth(N, s.d);
  if (config.sharpening) {
    const double eps2 = config.sharpening_bandwidth != 0.0
                            ? config.sharpening_bandwidth
                            : gen::default_sharpening_bandwidth(N, s.d);
    const double C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
    s.sharpened = s.columns;
    for (int c = 0; c < s.d; ++c)
      for (int j = 0; j < n; ++j) s.sharpened[c][j] = gen::sharpen(s.columns, c, j, eps2, C2);
  } else {
    s.sharpened = s.columns;
  }
  gen::kernel_sums(s, groups, EPS);
  const int K =
      config.variance_lags != 0 ? config.variance_lags : gen::default_variance_lags(N);
  const gen::Standardised z = gen::statistics(s, gen::bartlett_weights(K));
  return {z.T2_z, z.HJ_z};
}

// x and y driven by the last values of q and u, y also by x's; with `copy`, x a noisy copy of
// the first conditioning series instead (the adaptive scheme then takes k = 2).
gen::Config sample(int N, std::uint64_t seed, int conditioning, bool copy = false) {
  nlgc_test::RandomSource r(seed);
  gen::Config config;
  config.cause.assign(static_cast<std::size_t>(N), 0.0);
  config.effect.assign(static_cast<std::size_t>(N), 0.0);
  config.conditioning.assign(static_cast<std::size_t>(conditioning),
                             std::vector<double>(static_cast<std::size_t>(N), 0.0));
  for (int t = 1; t < N; ++t) {
    double drive = 0.0;
    for (auto& q : config.conditioning) {
      q[t] = 0.8 * q[t - 1] + r.gaussian();
      drive += 0.6 * q[t - 1];
    }
    config.cause[t] = copy ? config.conditioning[0][t] + 0.05 * r.gaussian()
                           : drive + r.gaussian();
    config.effect[t] = drive + 0.3 * config.cause[t - 1] + r.gaussian();
  }
  return config;
}

// Lag-1 layouts of fixed shape on every implementation, lags that only the vector exps fix
// and a layout that every implementation reads at run time; each transform (with differences,
// the surrogates exchange the differenced cause values); with and without
// sharpening; and an infinity in the effect without it, which makes the shared sums hold NaNs
// and zeros. B = 6 runs the surrogates one per thread on 1, 2 and 3 threads and one after
// another on the whole team of 8; a range of two runs them alone, without sharing. Each under
// both neighbourhoods; a cause that copies a conditioning series takes the adaptive scheme to
// its smallest k, and the infinity in the effect leaves its observations out of the least
// squares.
TEST(Surrogates, MatchTheReferencesOnEveryImplementationAndThreadCount) {
  constexpr int kB = 6;
  constexpr int kNeighbours = 4;
  constexpr std::uint64_t kSeed = 31;
  struct Case {
    const char* name;
    int N, cause, effect, conditioning;
    std::vector<int> conditioning_lags;
    nlgc::Transform transform;
    bool sharpening;
    bool infinite_effect;
    bool copy = false;
  };
  const Case cases[] = {
      {"lag 1, one conditioning series", 70, 1, 1, 1, {}, nlgc::Transform::standardise, false,
       false},
      {"the same, sharpened", 70, 1, 1, 1, {}, nlgc::Transform::standardise, true, false},
      {"bivariate, ranks", 41, 1, 1, 0, {}, nlgc::Transform::ranks, false, false},
      {"cause lag 2, conditioning lags 1 and 2", 53, 2, 1, 2, {1, 2},
       nlgc::Transform::ranks, false, false},
      {"lags 3 and 3, conditioning lags 2, 2 and 1 (d = 12)", 47, 3, 3, 3, {2, 2, 1},
       nlgc::Transform::standardise, false, false},
      {"raw values, an infinity in the effect", 45, 1, 2, 1, {}, nlgc::Transform::none, false,
       true},
      {"differences, cause lag 2", 58, 2, 1, 1, {}, nlgc::Transform::differences, false, false,
       false},
      {"the cause a noisy copy of q, cause lag 2", 60, 2, 1, 1, {}, nlgc::Transform::standardise,
       false, false, true},
  };
  int case_number = 0;
  for (const Case& c : cases) {
    gen::Config config = sample(c.N, 700 + ++case_number, c.conditioning, c.copy);
    config.lag_cause = c.cause;
    config.lag_effect = c.effect;
    config.lag_conditioning = c.conditioning_lags;
    if (c.transform != nlgc::Transform::none) config.transforms = {c.transform};
    config.sharpening = c.sharpening;
    if (c.infinite_effect) config.effect[c.N / 2] = std::numeric_limits<double>::infinity();

    const nlgc::Result observed = gen::run(config);
    for (const nlgc::Neighbourhood scheme :
         {nlgc::Neighbourhood::adaptive, nlgc::Neighbourhood::nearest}) {
    const bool adaptive = scheme == nlgc::Neighbourhood::adaptive;
    const gen::Config input = gen::differenced(config);
    const Space space = neighbour_space(input, scheme, kNeighbours);
    if (c.copy && adaptive) {
      EXPECT_EQ(2, space.k) << c.name;
    }
    std::vector<Statistics> expected;
    for (int b = 0; b < kB; ++b) expected.push_back(reference_surrogate(input, space, kSeed, b));
    if (!c.infinite_effect) {
      ASSERT_TRUE(std::isfinite(expected[0].T2_z) && std::isfinite(expected[0].HJ_z)) << c.name;
      // The surrogates differ from the observed run and from each other.
      EXPECT_NE(observed.T2_z, expected[0].T2_z) << c.name;
      EXPECT_NE(expected[0].T2_z, expected[1].T2_z) << c.name;
    }

    nlgc::Options o;
    o.transform = c.transform;
    o.lags = {.cause = c.cause, .effect = c.effect, .conditioning = c.conditioning_lags};
    o.sharpening = c.sharpening;
    o.permutation = {.surrogates = kB, .neighbours = kNeighbours, .seed = kSeed,
                     .neighbourhood = scheme};
    o.keep_surrogates = true;
    std::vector<nlgc::Series> conditioning(config.conditioning.begin(),
                                           config.conditioning.end());
    for (const auto& info : nlgc_test::implementations_here()) {
      const nlgc_test::ForcedImplementation forced(info.id);
      for (const int threads : nlgc_test::kThreadCounts) {
        SCOPED_TRACE(std::string(c.name) + (adaptive ? ", adaptive, " : ", nearest, ") +
                     info.name + " on " + std::to_string(threads) + " threads");
        o.threads = threads;
        const nlgc::Result r = nlgc::run_test(config.cause, config.effect, conditioning, o);
        EXPECT_BITS(observed.T2_z, r.T2_z);
        ASSERT_TRUE(r.permutation.has_value());
        ASSERT_EQ(static_cast<std::size_t>(kB), r.permutation->T2_z.size());
        EXPECT_EQ(scheme, r.permutation->neighbourhood);
        EXPECT_EQ(space.k, r.permutation->neighbours_used);
        EXPECT_BITS(space.r_squared, r.permutation->r_squared);
        for (int b = 0; b < kB; ++b) {
          EXPECT_BITS(expected[b].T2_z, r.permutation->T2_z[b]) << "surrogate " << b;
          EXPECT_BITS(expected[b].HJ_z, r.permutation->HJ_z[b]) << "surrogate " << b;
        }
        // Two surrogates alone, too few to share the sums without the cause.
        const nlgc::SurrogateStatistics few =
            nlgc::surrogate_statistics(config.cause, config.effect, conditioning, o, 4, 2);
        ASSERT_EQ(2u, few.T2_z.size());
        for (int b = 4; b < kB; ++b) {
          EXPECT_BITS(expected[b].T2_z, few.T2_z[b - 4]) << "surrogate " << b << " alone";
          EXPECT_BITS(expected[b].HJ_z, few.HJ_z[b - 4]) << "surrogate " << b << " alone";
        }
        EXPECT_EQ(space.k, few.neighbours_used);
      }
    }
    }
  }
}

}  // namespace
