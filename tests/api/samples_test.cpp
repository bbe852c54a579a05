// The test on samples that the caller has lagged (run_test_on_samples): on the Granger test's
// own embedding it gives run_test's bits (every field, the permutation p-values and the
// surrogates' statistics included) on generated cases of every lag mix, transform and missing
// rule; on other column orders and largest lags it matches the literal reference bit for
// bit; and its refusals and per-column flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "cases.h"
#include "implementations.h"
#include "knobs.h"
#include "nlgc/nlgc.hpp"
#include "random_source.h"
#include "reference/samples_reference.h"

namespace nlgc_test {
namespace {

using Columns = std::vector<std::vector<double>>;

// The coordinate columns of a case as the Granger test's embedding is documented: observation
// i at time t = L - 1 + i holds x_t .. x_{t-lX+1}, y_t .. y_{t-lY+1}, y_{t+1}, then each
// conditioning series' lags. Written out here, apart from the library's embedding.
struct Embedded {
  // One column per lag, the most recent first, and all of the same length. Conditioning columns
  // are grouped by series, in the order of the series.
  Columns cause, effect_past, conditioning;
  std::vector<double> lead;
  int L = 1;
};

// Column of the values m steps before time t, with m = -1 for the step after it. With n = N - L
// the indices stay inside the series for m from -1 to L - 1: for N = 10, L = 2, lag 1 reads 0 to 7
// and the lead reads 2 to 9.
std::vector<double> window(const std::vector<double>& s, int L, int n, int m) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(s[static_cast<std::size_t>(L - 1 + i - m)]);
  return out;
}

Embedded embedded(const Case& c) {
  Embedded e;
  e.L = c.largest_lag();
  // The first L - 1 times lack a full past and the last time has no lead, which together costs L
  // observations.
  const int n = c.N() - e.L;
  for (int m = 0; m < c.lags.cause; ++m) e.cause.push_back(window(c.cause, e.L, n, m));
  for (int m = 0; m < c.lags.effect; ++m) e.effect_past.push_back(window(c.effect, e.L, n, m));
  e.lead = window(c.effect, e.L, n, -1);
  for (int s = 0; s < c.k(); ++s)
    for (int m = 0; m < c.conditioning_lag(s); ++m)
      e.conditioning.push_back(window(c.conditioning[static_cast<std::size_t>(s)], e.L, n, m));
  return e;
}

// Spans over the columns, kept alive with them.
struct SampleSpans {
  std::vector<nlgc::Series> cause, conditioning;
  nlgc::Samples samples;
  // The columns passed in must outlive this object, because the series made from them are only
  // views. That is why the tests keep x, y and z in named variables.
  SampleSpans(const Columns& x, const std::vector<double>& y, const Columns& z, int effect_past,
              int largest_lag)
      : cause(x.begin(), x.end()), conditioning(z.begin(), z.end()) {
    samples.cause = cause;
    samples.effect = y;
    samples.conditioning = conditioning;
    samples.effect_past = effect_past;
    samples.largest_lag = largest_lag;
  }
};

// Covers the numbers of the result only; diagnostics and permutation are left to the caller. The
// description `at` becomes part of the trace, so any failure names its case.
void expect_same_result(const nlgc::Result& e, const nlgc::Result& r, const std::string& at) {
  SCOPED_TRACE(at);
  EXPECT_EQ(e.n, r.n);
  EXPECT_EQ(e.dropped, r.dropped);
  EXPECT_EQ(e.d, r.d);
  EXPECT_BITS(e.bandwidth, r.bandwidth);
  EXPECT_BITS(e.sharpening_bandwidth, r.sharpening_bandwidth);
  EXPECT_EQ(e.variance_lags, r.variance_lags);
  EXPECT_BITS(e.T2, r.T2);
  EXPECT_BITS(e.T2_z, r.T2_z);
  EXPECT_BITS(e.p_T2, r.p_T2);
  EXPECT_BITS(e.HJ, r.HJ);
  EXPECT_BITS(e.HJ_z, r.HJ_z);
  EXPECT_BITS(e.p_HJ, r.p_HJ);
}

TEST(Samples, TheGrangerTestIsTheTestOnItsOwnEmbedding) {
  const Knobs knobs = compare_knobs();
  int gapped = 0, lagged = 0, permuted = 0;
  for (const auto& implementation : implementations_here(knobs.implementations)) {
    const ForcedImplementation forced(implementation.id);
    for (int i = 0; i < knobs.cases; ++i) {
      // The seed depends on the case number and not on the implementation, so each implementation
      // meets the same cases.
      const std::uint64_t seed = knobs.seed + static_cast<std::uint64_t>(i);
      const Case c = random_case(seed, i % 4, false, std::min(knobs.max_n, 120));
      // Differences are of the series, before they are lagged into samples.
      const Embedded e = embedded(on_differences(c));
      // The effect's own past has to lead the conditioning columns, because effect_past only
      // counts how many columns at the front of Z belong to it.
      Columns z = e.effect_past;
      z.insert(z.end(), e.conditioning.begin(), e.conditioning.end());
      const SampleSpans s(e.cause, e.lead, z, c.lags.effect, e.L);
      nlgc::Options granger = c.options(1 + i % 3);
      const std::vector<nlgc::Series> conditioning = c.conditioning_series();
      // Surrogates in a third of the cases that leave enough observations for 5 neighbours.
      if (i % 3 == 0 && c.N() - e.L >= 12) {
        granger.permutation = {.surrogates = 9, .neighbours = 5, .seed = seed};
        granger.keep_surrogates = true;
      }
      // The samples are already built from the differenced series, so the options come from
      // on_differences(c) too; otherwise a differences transform would be asked for a second time.
      // Threads, permutation and surrogate settings are copied from the run it is compared with.
      nlgc::Options on_samples = on_differences(c).options(granger.threads);
      on_samples.permutation = granger.permutation;
      on_samples.keep_surrogates = granger.keep_surrogates;
      // The columns are lagged already, and run_test_on_samples refuses options that ask for lags,
      // as RefusesWhatItCannotUse checks.
      on_samples.lags = {};
      nlgc::Result expected;
      // A case that run_test refuses still checks something: the samples must be refused as well.
      // It then skips the comparison and the counters below.
      try {
        expected = nlgc::run_test(c.cause, c.effect, conditioning, granger);
      } catch (const nlgc::Error& e) {
        // Too few complete observations, say: the samples are refused alike.
        EXPECT_THROW(nlgc::run_test_on_samples(s.samples, on_samples), nlgc::Error) << e.what();
        continue;
      }
      const nlgc::Result r = nlgc::run_test_on_samples(s.samples, on_samples);
      const std::string at = std::string(implementation.name) + " " + describe(c);
      expect_same_result(expected, r, at);
      EXPECT_EQ(expected.diagnostics.T2_variance_unreliable, r.diagnostics.T2_variance_unreliable);
      EXPECT_EQ(expected.diagnostics.HJ_variance_unreliable, r.diagnostics.HJ_variance_unreliable);
      // Both sides must agree on having a permutation before the block below reads r.permutation.
      // Being fatal, a mismatch ends the whole test.
      ASSERT_EQ(expected.permutation.has_value(), r.permutation.has_value()) << at;
      if (expected.permutation) {
        ++permuted;
        EXPECT_BITS(expected.permutation->p_T2, r.permutation->p_T2) << at;
        EXPECT_BITS(expected.permutation->p_HJ, r.permutation->p_HJ) << at;
        EXPECT_BITS_EACH(expected.permutation->T2_z, r.permutation->T2_z) << at;
        EXPECT_BITS_EACH(expected.permutation->HJ_z, r.permutation->HJ_z) << at;
      }
      gapped += c.missing == nlgc::Missing::drop;
      lagged += e.L > 1;
    }
  }
  // Guards against a generator that no longer produces gaps, longer lags or surrogates, which
  // would let the comparisons pass while checking less. A run of few cases may miss one by chance,
  // so it is exempt.
  if (knobs.cases >= 20) {
    EXPECT_GT(gapped, 0);
    EXPECT_GT(lagged, 0);
    EXPECT_GT(permuted, 0);
  }
}

// Columns of their own, in every order of the effect among them and with largest lags from 0,
// against the literal reference.
TEST(Samples, OtherOrdersAndLargestLagsMatchTheReference) {
  const Knobs knobs = compare_knobs();
  const nlgc::Transform transforms[] = {nlgc::Transform::none, nlgc::Transform::standardise,
                                        nlgc::Transform::ranks};
  int compared = 0, without_conditioning = 0;
  for (const auto& implementation : implementations_here(knobs.implementations)) {
    const ForcedImplementation forced(implementation.id);
    for (int i = 0; i < knobs.cases; ++i) {
      // Successive cases lie 7919 seeds apart, so raising the base seed by one gives new cases
      // instead of the old ones shifted by one place.
      RandomSource rng(knobs.seed + 7919 * static_cast<std::uint64_t>(i));
      const int n = rng.between(8, 90);
      const int n_cause = rng.between(1, 3), n_conditioning = rng.between(0, 4);
      auto column = [&] {
        std::vector<double> v(static_cast<std::size_t>(n));
        for (double& value : v) value = rng.gaussian();
        return v;
      };
      Columns x, z;
      for (int c = 0; c < n_cause; ++c) x.push_back(column());
      std::vector<double> y = column();
      for (int c = 0; c < n_conditioning; ++c) z.push_back(column());
      // Ties the effect to the first cause column one row earlier. It has to run before the gaps
      // are set: with a single cause column the infinity would otherwise spread into the effect of
      // the next row.
      for (int t = 1; t < n; ++t) y[static_cast<std::size_t>(t)] += 0.8 * x[0][t - 1];
      const bool drop = rng.chance(0.3);
      if (drop) {
        // The NaN and the infinity are placed by separate draws, so they make one or two rows
        // incomplete. Both kinds have to be dropped for the result to match the reference.
        y[static_cast<std::size_t>(rng.between(0, n - 1))] = std::nan("");
        x.back()[static_cast<std::size_t>(rng.between(0, n - 1))] =
            std::numeric_limits<double>::infinity();
      }
      nlgc_ref::general::SamplesConfig config;
      config.cause = x;
      config.effect = y;
      config.conditioning = z;
      // Any split of Z is allowed, from none of its columns being the effect's past to all of
      // them; without conditioning columns it can only be 0.
      config.effect_past = rng.between(0, n_conditioning);
      config.largest_lag = rng.between(0, 3);
      const nlgc::Transform transform = transforms[rng.between(0, 2)];
      config.transforms = {transform};
      config.sharpening = !rng.chance(0.2);
      config.drop_incomplete = drop;
      // Otherwise the bandwidth keeps the config's default, which is handed on to the options
      // below unchanged, so both sides choose it the same way.
      if (rng.chance(0.3)) config.bandwidth = rng.between(0.3, 2.0);
      const nlgc::Result expected = nlgc_ref::general::run_samples(config);

      const SampleSpans s(x, y, z, config.effect_past, config.largest_lag);
      nlgc::Options options;
      options.transform = transform;
      options.sharpening = config.sharpening;
      options.bandwidth = config.bandwidth;
      options.missing = drop ? nlgc::Missing::drop : nlgc::Missing::refuse;
      // The thread count has no counterpart in the reference config: cycling it through 1, 2 and 3
      // checks that it does not alter a single bit.
      options.threads = 1 + i % 3;
      const nlgc::Result r = nlgc::run_test_on_samples(s.samples, options);
      expect_same_result(expected, r,
                         std::string(implementation.name) + " case " + std::to_string(i) +
                             ": n " + std::to_string(n) + ", X " + std::to_string(n_cause) +
                             ", Z " + std::to_string(n_conditioning) + ", effect_past " +
                             std::to_string(config.effect_past) + ", L " +
                             std::to_string(config.largest_lag));
      ++compared;
      without_conditioning += n_conditioning == 0;
    }
  }
  EXPECT_GT(compared, 0);
  if (knobs.cases >= 20) {
    EXPECT_GT(without_conditioning, 0);
  }
}

TEST(Samples, RefusesWhatItCannotUse) {
  // One value shorter than the 20 of the ramp, the smallest mismatch there is. In short_second it
  // comes after a column of the right length, so the refusal must report index 1 and not just the
  // argument.
  const std::vector<double> b(19, 0.0);
  std::vector<double> ramp(20);
  for (int t = 0; t < 20; ++t) ramp[t] = std::sin(t);
  const std::vector<nlgc::Series> one{ramp}, short_second{ramp, b};
  // What each refusal must report. The index is that of the offending column, or -1 where the
  // fault lies in the argument as a whole.
  struct Refusal {
    const char* why;
    nlgc::Samples samples;
    nlgc::Options options;
    nlgc::ErrorCode code;
    const char* argument;
    int index;
  };
  nlgc::Options lagged;
  lagged.lags.cause = 2;
  nlgc::Options with_surrogates;
  with_surrogates.permutation = {.surrogates = 9, .neighbours = 5, .seed = 1};
  nlgc::Options dropping;
  dropping.missing = nlgc::Missing::drop;
  // With this as the only cause column each of the 20 rows is incomplete, so dropping leaves
  // nothing to test.
  const std::vector<double> nans(20, std::nan(""));
  const std::vector<nlgc::Series> nan_column{nans};
  const Refusal refusals[] = {
      {"no cause column", {.cause = {}, .effect = ramp}, {}, nlgc::ErrorCode::too_few_values,
       "cause", -1},
      {"a short cause column", {.cause = short_second, .effect = ramp}, {},
       nlgc::ErrorCode::length_mismatch, "cause", 1},
      {"a short effect", {.cause = one, .effect = b}, {}, nlgc::ErrorCode::length_mismatch,
       "effect", -1},
      {"a short conditioning column", {.cause = one, .effect = ramp, .conditioning = short_second},
       {}, nlgc::ErrorCode::length_mismatch, "conditioning", 1},
      {"effect_past beyond Z", {.cause = one, .effect = ramp, .conditioning = one,
                                .effect_past = 2},
       {}, nlgc::ErrorCode::bad_conditioning, "effect_past", -1},
      {"a negative effect_past", {.cause = one, .effect = ramp, .effect_past = -1}, {},
       nlgc::ErrorCode::bad_conditioning, "effect_past", -1},
      {"a negative largest lag", {.cause = one, .effect = ramp, .largest_lag = -1}, {},
       nlgc::ErrorCode::bad_lag, "largest_lag", -1},
      {"lags asked for", {.cause = one, .effect = ramp}, lagged, nlgc::ErrorCode::bad_lag, "lags",
       -1},
      {"neighbours below n without conditioning columns", {.cause = one, .effect = ramp},
       with_surrogates, nlgc::ErrorCode::bad_permutation, "permutation.neighbours", -1},
      {"nothing complete to drop to", {.cause = nan_column, .effect = ramp}, dropping,
       nlgc::ErrorCode::too_few_values, "missing", -1},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.why);
    try {
      nlgc::run_test_on_samples(refusal.samples, refusal.options);
      // Reached only if the call above returned without throwing. An exception other than
      // nlgc::Error is not caught here and fails the test by itself.
      ADD_FAILURE() << "not refused";
    } catch (const nlgc::Error& e) {
      EXPECT_EQ(refusal.code, e.code()) << e.what();
      EXPECT_EQ(refusal.argument, e.argument()) << e.what();
      EXPECT_EQ(refusal.index, e.index()) << e.what();
      // The message has to stay on one line.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
  // Without conditioning columns, a full permutation runs.
  nlgc::Options full = with_surrogates;
  // Equal to the number of observations, the case that the refusal of 5 neighbours above leaves
  // open when there are no conditioning columns.
  full.permutation.neighbours = 20;
  const nlgc::Result permuted = nlgc::run_test_on_samples({.cause = one, .effect = ramp}, full);
  EXPECT_EQ(9, permuted.permutation->surrogates);
  // One observation is not a test.
  const std::vector<double> single{1.0};
  const std::vector<nlgc::Series> single_column{single};
  EXPECT_THROW(nlgc::run_test_on_samples({.cause = single_column, .effect = single}),
               nlgc::Error);
}

// The flags name columns: the cause columns, the effect, then the conditioning columns.
TEST(Samples, FlagsAndIdenticalPairsAreOfColumns) {
  RandomSource rng(5);
  std::vector<double> x0(60), x1(60), y(60), constant(60, 3.0);
  for (int t = 0; t < 60; ++t) {
    x0[t] = rng.gaussian();
    x1[t] = rng.gaussian();
    y[t] = rng.gaussian();
  }
  // The columns are numbered through as x0 = 0, x1 = 1, y = 2, constant = 3 and x1 again = 4.
  // Hence the flag for no variance is expected at 3, the identical pair is (1, 4) and d is 2 + 1 +
  // 2 = 5. The 60 rows all count, since nothing is lagged here.
  const std::vector<nlgc::Series> cause{x0, x1}, conditioning{constant, x1};
  const nlgc::Result r = nlgc::run_test_on_samples(
      {.cause = cause, .effect = y, .conditioning = conditioning, .effect_past = 1});
  // Fatal, because the checks below index up to column 3.
  ASSERT_EQ(5u, r.diagnostics.series.size());
  EXPECT_FALSE(r.diagnostics.series[0].any());
  EXPECT_FALSE(r.diagnostics.series[2].any());
  EXPECT_TRUE(r.diagnostics.series[3].no_variance);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 4}}), r.diagnostics.identical);
  EXPECT_EQ(5, r.d);
  EXPECT_EQ(60, r.n);
}

}  // namespace
}  // namespace nlgc_test
