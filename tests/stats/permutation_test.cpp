// The permutation p-values through the public API: reproducible to the bit on every
// implementation and thread count, the same in pieces as in one call, refusing bad settings,
// and holding their size where the asymptotic p-values do not.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "nlgc/nlgc.hpp"
#include "nlgc/testing.hpp"
#include "random_source.h"

namespace {

struct Sample {
  std::vector<double> x, y, q;
};

// x and y both driven by the last value of a persistent q, neither by the other: the null
// holds given q, but kernel smoothing conditions on q imperfectly.
Sample common_driver(int N, std::uint64_t seed, double persistence = 0.9) {
  nlgc_test::RandomSource r(seed);
  Sample s{std::vector<double>(N), std::vector<double>(N), std::vector<double>(N)};
  for (int t = 1; t < N; ++t) {
    s.q[t] = persistence * s.q[t - 1] + r.gaussian();
    s.x[t] = 0.8 * s.q[t - 1] + r.gaussian();
    s.y[t] = 0.8 * s.q[t - 1] + r.gaussian();
  }
  return s;
}

// How long a cancel flag waits before it asks to stop.
constexpr std::chrono::milliseconds kBriefly{100};

void expect_same(const nlgc::PermutationResult& a, const nlgc::PermutationResult& b) {
  EXPECT_EQ(a.surrogates, b.surrogates);
  for (const auto field : {&nlgc::PermutationResult::p_T2, &nlgc::PermutationResult::p_HJ,
                           &nlgc::PermutationResult::T2_mean, &nlgc::PermutationResult::T2_sd,
                           &nlgc::PermutationResult::HJ_mean, &nlgc::PermutationResult::HJ_sd})
    EXPECT_BITS(a.*field, b.*field);
}

nlgc::Options with_surrogates(int B, std::uint64_t seed, int threads = 0) {
  nlgc::Options o;
  o.permutation.surrogates = B;
  o.permutation.seed = seed;
  o.threads = threads;
  return o;
}

TEST(Permutation, SameSeedSameBitsOnEveryImplementationAndThreadCount) {
  const Sample s = common_driver(120, 7);
  // Lags 2 and 1 with ranks: a cause block of two coordinates moves as one.
  nlgc::Options base = with_surrogates(9, 42, 1);
  base.lags = {.cause = 2, .effect = 1, .conditioning = {}};
  base.transform = nlgc::Transform::ranks;
  nlgc::testing::force_implementation("scalar");
  const nlgc::Result expected = nlgc::run_test(s.x, s.y, {s.q}, base);
  ASSERT_TRUE(expected.permutation.has_value());
  for (const std::string& name : nlgc::testing::implementation_names()) {
    if (!nlgc::testing::runs_here(name)) continue;
    ASSERT_TRUE(nlgc::testing::force_implementation(name));
    for (const int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(name + " on " + std::to_string(threads) + " threads");
      nlgc::Options o = base;
      o.threads = threads;
      const nlgc::Result r = nlgc::run_test(s.x, s.y, {s.q}, o);
      EXPECT_BITS(r.T2_z, expected.T2_z);
      expect_same(*r.permutation, *expected.permutation);
    }
  }
  nlgc::testing::reset_implementation();
}

TEST(Permutation, DifferentSeedsGiveDifferentSurrogates) {
  const Sample s = common_driver(100, 3);
  const auto a = nlgc::surrogate_statistics(s.x, s.y, {s.q}, with_surrogates(0, 1), 0, 5);
  const auto b = nlgc::surrogate_statistics(s.x, s.y, {s.q}, with_surrogates(0, 2), 0, 5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(nlgc_test::same_bits(a.T2_z[i], b.T2_z[i])) << "surrogate " << i;
}

// Surrogates spread over callers (several pieces on other threads or machines) give the bits
// of one call.
TEST(Permutation, PiecesGiveTheBitsOfOneCall) {
  const Sample s = common_driver(90, 11);
  const nlgc::Options o = with_surrogates(12, 5);
  const nlgc::Result whole = nlgc::run_test(s.x, s.y, {s.q}, o);
  nlgc::SurrogateStatistics all;
  for (const auto& [first, count] : {std::pair{0, 5}, std::pair{5, 7}}) {
    const auto piece = nlgc::surrogate_statistics(s.x, s.y, {s.q}, o, first, count);
    all.T2_z.insert(all.T2_z.end(), piece.T2_z.begin(), piece.T2_z.end());
    all.HJ_z.insert(all.HJ_z.end(), piece.HJ_z.begin(), piece.HJ_z.end());
  }
  nlgc::Options asymptotic = o;
  asymptotic.permutation.surrogates = 0;
  const nlgc::Result observed = nlgc::run_test(s.x, s.y, {s.q}, asymptotic);
  EXPECT_FALSE(observed.permutation.has_value());
  expect_same(nlgc::summarise_surrogates(observed, all, o.permutation), *whole.permutation);
  EXPECT_TRUE(whole.permutation->T2_z.empty());

  // Kept, they are the surrogates' own statistics, in order.
  nlgc::Options keeping = o;
  keeping.keep_surrogates = true;
  const nlgc::Result kept = nlgc::run_test(s.x, s.y, {s.q}, keeping);
  expect_same(*kept.permutation, *whole.permutation);
  ASSERT_EQ(all.T2_z.size(), kept.permutation->T2_z.size());
  ASSERT_EQ(all.HJ_z.size(), kept.permutation->HJ_z.size());
  for (std::size_t b = 0; b < all.T2_z.size(); ++b) {
    EXPECT_BITS(all.T2_z[b], kept.permutation->T2_z[b]);
    EXPECT_BITS(all.HJ_z[b], kept.permutation->HJ_z[b]);
  }
}

// Beyond the surrogates a test holds in memory, they run in pieces, twice (the sums, then
// the squares around the mean): the bits of the whole array, on one thread and on several,
// with pieces that do and do not divide B, and with pieces of one.
TEST(Permutation, SurrogatesInPiecesGiveTheBitsOfTheWholeArray) {
  const Sample s = common_driver(60, 17);
  for (const int threads : {1, 3}) {
    nlgc::Options o = with_surrogates(11, 8, threads);
    const nlgc::Result whole = nlgc::run_test(s.x, s.y, {s.q}, o);
    for (const int piece : {1, 4, 10, 11}) {
      SCOPED_TRACE(std::to_string(piece) + " in memory, " + std::to_string(threads) +
                   " threads");
      nlgc::testing::set_surrogates_in_memory(piece);
      const nlgc::Result pieces = nlgc::run_test(s.x, s.y, {s.q}, o);
      expect_same(*pieces.permutation, *whole.permutation);
      EXPECT_TRUE(pieces.permutation->T2_z.empty());
      // Kept, they are held whole whatever the limit.
      nlgc::Options keeping = o;
      keeping.keep_surrogates = true;
      const nlgc::Result kept = nlgc::run_test(s.x, s.y, {s.q}, keeping);
      expect_same(*kept.permutation, *whole.permutation);
      EXPECT_EQ(kept.permutation->T2_z.size(), 11u);
      nlgc::testing::set_surrogates_in_memory(0);
    }
  }
}

// Under a 2 GiB address-space limit, in a child process: the 2^31 - 1 surrogates of a short
// test start work within it (32 GiB of statistics once made it run out before the first
// surrogate), and kept ones that cannot fit are refused before any work, naming the setting.
TEST(PermutationDeathTest, MemoryDoesNotGrowWithUnkeptSurrogates) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Sample s = common_driver(50, 2);
  const auto limit_address_space = [] {
    const rlim_t bytes = rlim_t{2} << 30;
    const rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
  };
  EXPECT_EXIT(
      {
        limit_address_space();
        nlgc::Options o = with_surrogates(std::numeric_limits<int>::max(), 1, 2);
        const auto start = std::chrono::steady_clock::now();
        o.cancel = [&] { return std::chrono::steady_clock::now() - start > kBriefly; };
        try {
          nlgc::run_test(s.x, s.y, {s.q}, o);
        } catch (const nlgc::Error& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::_Exit(e.code() == nlgc::ErrorCode::cancelled ? 0 : 1);
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(0), "the test was cancelled");

  struct Kept {
    const char* name;
    std::function<void(const nlgc::Options&)> call;
    const char* message;
  };
  const Kept cases[] = {
      {"keep_surrogates",
       [&](const nlgc::Options& o) {
         nlgc::Options keeping = o;
         keeping.permutation.surrogates = 1 << 28;
         keeping.keep_surrogates = true;
         nlgc::run_test(s.x, s.y, {s.q}, keeping);
       },
       "keep_surrogates: the statistics of 268435456 surrogates take 4.0 GiB, more than the "
       "2.0 GiB of memory this process may have"},
      {"count",
       [&](const nlgc::Options& o) { nlgc::surrogate_statistics(s.x, s.y, {s.q}, o, 0, 1 << 28); },
       "count: the statistics of 268435456 surrogates take 4.0 GiB, more than the 2.0 GiB of "
       "memory this process may have"},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          limit_address_space();
          int polls = 0;  // work would ask the cancel flag
          nlgc::Options o = with_surrogates(1, 1, 2);
          o.cancel = [&] { return ++polls < 0; };
          try {
            c.call(o);
          } catch (const nlgc::Error& e) {
            std::fprintf(stderr, "%s (%s, %d polls)\n", e.what(), e.argument().c_str(), polls);
            std::_Exit(e.code() == nlgc::ErrorCode::out_of_memory && e.argument() == c.name &&
                               polls == 0
                           ? 0
                           : 1);
          }
          std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), c.message);
  }
}

// A cancel reaches the surrogates that run on a thread each, within one of their blocks: the
// call returns well before one surrogate (a whole test, the same number of pairs as the
// observed one) would have ended. A surrogate's time is estimated from a test with a quarter
// of the values on one thread, a sixteenth of the pairs.
TEST(Permutation, CancelStopsSurrogatesOnEveryThreadWithinABlock) {
  constexpr int kN = 40000;
  const Sample s = common_driver(kN, 5);
  const auto start_small = std::chrono::steady_clock::now();
  {
    const Sample quarter = common_driver(kN / 4, 5);
    nlgc::Options one_thread;
    one_thread.threads = 1;
    nlgc::run_test(quarter.x, quarter.y, {quarter.q}, one_thread);
  }
  const auto surrogate = 16 * (std::chrono::steady_clock::now() - start_small);

  for (const int threads : {2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    nlgc::Options o = with_surrogates(0, 4, threads);
    const auto start = std::chrono::steady_clock::now();
    o.cancel = [&] { return std::chrono::steady_clock::now() - start > kBriefly; };
    try {
      nlgc::surrogate_statistics(s.x, s.y, {s.q}, o, 0, threads);
      ADD_FAILURE() << "not cancelled";
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(e.code(), nlgc::ErrorCode::cancelled) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, surrogate / 4)
        << std::chrono::duration<double>(took).count() << " s, a surrogate "
        << std::chrono::duration<double>(surrogate).count() << " s";
  }
}

TEST(Permutation, RefusesBadSettingsNamingThem) {
  const Sample s = common_driver(50, 1);  // n = 49
  struct Case {
    int surrogates, neighbours;
    const char* message;
  };
  const Case cases[] = {
      {-1, 5, "permutation.surrogates: -1; at least 1 surrogate is needed"},
      {10, 0, "permutation.neighbours: 0; it must be at least 1 and at most the number of "
              "observations, 49"},
      {10, 50, "permutation.neighbours: 50; it must be at least 1 and at most the number of "
               "observations, 49"},
      {10, 5, "permutation.neighbourhood: 7; it must be adaptive or nearest"},
  };
  for (const Case& c : cases) {
    nlgc::Options o;
    o.permutation.surrogates = c.surrogates;
    o.permutation.neighbours = c.neighbours;
    if (c.surrogates == 10 && c.neighbours == 5)
      o.permutation.neighbourhood = static_cast<nlgc::Neighbourhood>(7);
    try {
      nlgc::run_test(s.x, s.y, {s.q}, o);
      ADD_FAILURE() << c.message << ": not refused";
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(e.code(), nlgc::ErrorCode::bad_permutation);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Under the common-driver null at N = 200 the asymptotic T2 rejects far too often at 5 %;
// the permutation p-value (B = 39, so p <= 0.05 means at most one surrogate at or above the
// observed value) rejects no more often than the nominal rate plus a margin. The seeds are
// fixed, so the counts are exact.
TEST(Permutation, HoldsItsSizeWhereTheAsymptoticPValueDoesNot) {
  constexpr int kReplications = 40;
  int asymptotic = 0, permutation = 0;
  for (int r = 0; r < kReplications; ++r) {
    const Sample s = common_driver(200, 1000 + r);
    const nlgc::Result res = nlgc::run_test(s.x, s.y, {s.q}, with_surrogates(39, r));
    asymptotic += res.p_T2 <= 0.05;
    permutation += res.permutation->p_T2 <= 0.05;
  }
  EXPECT_GE(asymptotic, kReplications / 2);
  EXPECT_LE(permutation, 4);  // 5 % of 40 is 2
}

// x a noisy copy of q (x = q + 0.05 u), y driven by q's last value: the null holds given q.
// The nearest neighbours in q differ in x by more than q explains, so the unweighted scheme
// rejects far too often; the adaptive one (R2 near 1, so k = 2) holds its size.
TEST(Permutation, AdaptiveNeighbourhoodHoldsItsSizeWhenTheCauseCopiesTheConditioning) {
  constexpr int kReplications = 40;
  int rejections[2] = {0, 0};
  for (int r = 0; r < kReplications; ++r) {
    nlgc_test::RandomSource random(5000 + r);
    const int N = 200;
    Sample s{std::vector<double>(N), std::vector<double>(N), std::vector<double>(N)};
    for (int t = 1; t < N; ++t) {
      s.q[t] = 0.5 * s.q[t - 1] + random.gaussian();
      s.x[t] = s.q[t] + 0.05 * random.gaussian();
      s.y[t] = 0.8 * s.q[t - 1] + random.gaussian();
    }
    for (const nlgc::Neighbourhood scheme :
         {nlgc::Neighbourhood::adaptive, nlgc::Neighbourhood::nearest}) {
      nlgc::Options o = with_surrogates(39, r);
      o.permutation.neighbourhood = scheme;
      const nlgc::Result res = nlgc::run_test(s.x, s.y, {s.q}, o);
      const bool adaptive = scheme == nlgc::Neighbourhood::adaptive;
      EXPECT_EQ(adaptive ? 2 : 5, res.permutation->neighbours_used);
      EXPECT_EQ(scheme, res.permutation->neighbourhood);
      if (adaptive) {
        EXPECT_GT(res.permutation->r_squared, 0.9);
      } else {
        EXPECT_EQ(0.0, res.permutation->r_squared);
      }
      rejections[adaptive ? 0 : 1] += res.permutation->p_T2 <= 0.05;
    }
  }
  // The seeds are fixed, so the counts are exact: 4 and 19 of 40 (5 % of 40 is 2).
  EXPECT_LE(rejections[0], 5);
  EXPECT_GE(rejections[1], 12);
}

}  // namespace
