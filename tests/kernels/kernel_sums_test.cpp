// The kernel sums on data whose densities are known by hand, on every variant, and the relations
// that must hold bit for bit: a constant conditioning series changes nothing, the projection
// is centred, and without sharpening the sums of the groups without the cause may come from
// another sample with the same non-cause columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stage_variants.h"
#include "implementations.h"
#include "kernels/thread_team.h"
#include "nlgc/nlgc.hpp"
#include "reference/general_reference.h"
#include "stats/kernel_sums.h"

namespace nlgc_test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The programs' two shapes, the bivariate one, and shapes the loops take at run time.
const Layout kLayouts[] = {{1, 1, 0}, {1, 1, 1}, {1, 1, 2}, {1, 1, 3}, {1, 2, 1}, {2, 1, 3}};

std::string describe_layout(const Layout& l) {
  return "layout " + std::to_string(l.cause) + "," + std::to_string(l.effect) + "," +
         std::to_string(l.conditioning);
}

// Which coordinates a kernel group holds: all; all but the lead; all but the cause ones; the
// effect and conditioning ones.
bool holds(const Layout& l, int group, int c) {
  const bool cause = c < l.cause;
  const bool lead = c == l.cause + l.effect;
  switch (group) {
    case 0: return true;
    case 1: return !lead;
    case 2: return !cause;
    default: return !cause && !lead;
  }
}

// Values in [-2, 2) from a seeded engine whose output the standard fixes.
Columns random_columns(int d, int n, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  Columns s(static_cast<std::size_t>(d));
  for (auto& column : s)
    for (int t = 0; t < n; ++t)
      column.push_back(static_cast<double>(engine() >> 11) * 0x1p-53 * 4.0 - 2.0);
  return s;
}

void expect_same(const Sums& expected, const Sums& actual) {
  EXPECT_BITS_EACH(expected.h, actual.h);
  for (int g = 0; g < 4; ++g) {
    EXPECT_BITS_EACH(expected.A[g], actual.A[g]) << "group " << g;
    EXPECT_BITS(expected.C[g], actual.C[g]) << "group " << g;
  }
  EXPECT_BITS(expected.HJ, actual.HJ);
  EXPECT_BITS(expected.T2, actual.T2);
}

// Observations equal in every coordinate but one, which is either equal too or spread so far
// apart that every kernel over it underflows. A group then has all its kernel values 1
// (f = 1, S = n^2, C = n/(n-1), A = 1 - n/(n-1) = -1/(n-1)) or, if it holds the spread
// coordinate, all of them 0 (f = S = C = A = 0). h and T2 are 0 either way, and HJ is 0, or
// 0/0 when the group without the lead or the conditioning group underflows. The counts make
// -1/(n-1) exact.
TEST(KernelSums, KernelValuesAllOneOrAllZero) {
  for (const KernelSumsVariant& variant : kernel_sums_variants()) {
    for (const Layout& layout : kLayouts) {
      if (!variant.accepts(layout)) continue;
      const int d = layout.coords();
      for (int spread = -1; spread < d; ++spread) {  // -1: all observations equal
        for (int n : {2, 3, 5, 9, 17}) {
          SCOPED_TRACE(variant.name + ": " + describe_layout(layout) + " spread " +
                       std::to_string(spread) + " n=" + std::to_string(n));
          Columns s(static_cast<std::size_t>(d));
          for (int c = 0; c < d; ++c)
            for (int t = 0; t < n; ++t)
              s[c].push_back(0.7 * c - 1.3 + (c == spread ? 1e3 * t : 0.0));
          const Sums r = variant.run(layout, s, 0.8, 1.0);

          bool underflows[4];
          for (int g = 0; g < 4; ++g) underflows[g] = spread >= 0 && holds(layout, g, spread);
          for (int g = 0; g < 4; ++g) {
            const double C = underflows[g] ? 0.0 : static_cast<double>(n) / (n - 1);
            const double A = underflows[g] ? 0.0 : -1.0 / (n - 1);
            EXPECT_BITS(C, r.C[g]) << "group " << g;
            EXPECT_BITS_EACH(std::vector<double>(static_cast<std::size_t>(n), A), r.A[g])
                << "group " << g;
          }
          EXPECT_BITS(underflows[1] || underflows[3] ? kNaN : 0.0, r.HJ);
          EXPECT_BITS(0.0, r.T2);
          EXPECT_BITS_EACH(std::vector<double>(static_cast<std::size_t>(n), 0.0), r.h);
        }
      }
    }
  }
}

// Every layout of up to 9 coordinates (all cause, effect and conditioning counts; the loops
// fix the shape of those of up to 8 at compile time) against the general reference, bit for
// bit, with n a multiple of no vector width.
TEST(KernelSums, EveryLayoutUpToNineCoordinatesMatchesTheReference) {
  const std::vector<KernelSumsVariant> variants = kernel_sums_variants();
  const KernelSumsVariant& reference = variants[1];
  ASSERT_EQ("general reference", reference.name);
  int layouts = 0;
  for (int cause = 1; cause <= 7; ++cause)
    for (int effect = 1; cause + effect + 1 <= 9; ++effect)
      for (int conditioning = 0; cause + effect + 1 + conditioning <= 9; ++conditioning) {
        const Layout layout{cause, effect, conditioning};
        ++layouts;
        const Columns s = random_columns(layout.coords(), 21, 500 + layouts);
        const Sums expected = reference.run(layout, s, 0.9, 1.1);
        EXPECT_NE(0.0, expected.T2);
        for (std::size_t v = 2; v < variants.size(); ++v) {
          SCOPED_TRACE(variants[v].name + ": " + describe_layout(layout));
          expect_same(expected, variants[v].run(layout, s, 0.9, 1.1));
        }
      }
  EXPECT_EQ(84, layouts);
}

// On one thread the sharpening runs in tiles of pairs of blocks of points, each pair's weight
// serving both points; on several, by blocks of points: every point must take its terms in
// ascending order either way. Lengths over many tiles, a multiple of no vector width or tile,
// on one thread and on several, against the reference.
TEST(KernelSums, SharpeningTilesOnOneAndSeveralThreadsMatchTheReference) {
  const struct {
    Layout layout;
    int n;
  } cases[] = {{{1, 1, 1}, 997}, {{2, 2, 3}, 301}, {{1, 1, 0}, 1211}};
  for (const auto& c : cases) {
    const Columns s = random_columns(c.layout.coords(), c.n, 77 + c.n);
    const Sums expected = kernel_sums_variants()[1].run(c.layout, s, 0.9, 1.1);
    for (const int threads : {1, 5, 16}) {
      const std::vector<KernelSumsVariant> variants = kernel_sums_variants(threads);
      ASSERT_EQ("general reference", variants[1].name);
      for (std::size_t v = 2; v < variants.size(); ++v) {
        SCOPED_TRACE(variants[v].name + ": " + describe_layout(c.layout) + " n=" +
                     std::to_string(c.n) + " on " + std::to_string(threads) + " threads");
        expect_same(expected, variants[v].run(c.layout, s, 0.9, 1.1));
      }
    }
  }
}

// The general reference's sums without sharpening.
Sums reference_without_sharpening(const Layout& layout, const Columns& s, double EPS) {
  namespace gen = nlgc_ref::general;
  gen::Config config;
  config.lag_cause = layout.cause;
  config.lag_effect = layout.effect;
  config.conditioning.resize(static_cast<std::size_t>(layout.conditioning));
  gen::Intermediates in;
  in.n = static_cast<int>(s[0].size());
  in.d = layout.coords();
  in.columns = s;
  in.sharpened = s;
  gen::kernel_sums(in, gen::kernel_groups(config), EPS);
  Sums r;
  r.h = in.h;
  for (int g = 0; g < 4; ++g) {
    r.A[g] = in.A[g];
    r.C[g] = in.C[g];
  }
  r.HJ = in.Q;
  r.T2 = in.T2;
  return r;
}

// The library's sums without sharpening on one implementation and team; with `observed`, the
// sums of the groups without the cause taken from those columns.
Sums library_without_sharpening(const nlgc::kernels::ImplementationInfo& info, int threads,
                                const Layout& layout, const Columns& s, double EPS,
                                const Columns* observed = nullptr) {
  const int n = static_cast<int>(s[0].size());
  auto pointers = [](const Columns& columns) {
    std::vector<const double*> p;
    for (const Column& c : columns) p.push_back(c.data());
    return p;
  };
  nlgc::kernels::ThreadTeam team(threads);
  const std::function<bool()> never;
  nlgc::stats::TeamTally tally;
  const nlgc::stats::RunContext context{info, team, never, tally};
  nlgc::stats::CauseFreeSums shared;
  if (observed != nullptr)
    shared = nlgc::stats::cause_free_sums(layout, pointers(*observed), n, EPS, context);
  const nlgc::stats::KernelSums k = nlgc::stats::kernel_sums(
      layout, pointers(s), n, {EPS, 0.0}, context, observed != nullptr ? &shared : nullptr);
  Sums r;
  r.h = k.h;
  for (int g = 0; g < 4; ++g) {
    r.A[g] = k.A[g];
    r.C[g] = k.C[g];
  }
  r.HJ = k.HJ;
  r.T2 = k.T2;
  return r;
}

// Without sharpening, on one thread, both passes run in tiles of pairs of blocks of 64 points,
// each pair's kernel values serving both points; on several (5, and 16 for more threads than
// the short runs have blocks), by blocks of rows. Lengths of one
// tile and one point more, of many tiles and of a multiple of no vector width, layouts of fixed
// shape and read at run time, and an infinity in a late block (kernels of exactly 0 across
// tiles off the diagonal), against the reference, bit for bit.
TEST(KernelSums, PassTilesWithoutSharpeningMatchTheReference) {
  const struct {
    Layout layout;
    int n;
    int infinite;  // the observation whose lead is infinite; -1: none
  } cases[] = {{{1, 1, 1}, 997, -1}, {{1, 1, 0}, 1211, -1}, {{2, 2, 3}, 301, 250},
               {{3, 3, 4}, 130, -1}, {{1, 1, 2}, 65, 64},   {{1, 2, 1}, 64, -1}};
  for (const auto& c : cases) {
    Columns s = random_columns(c.layout.coords(), c.n, 31 + c.n);
    if (c.infinite >= 0) s[c.layout.lead()][c.infinite] = std::numeric_limits<double>::infinity();
    const Sums expected = reference_without_sharpening(c.layout, s, 0.9);
    EXPECT_TRUE(std::isfinite(expected.T2));
    for (const auto& info : implementations_here())
      for (const int threads : {1, 5, 16}) {
        SCOPED_TRACE(std::string(info.name) + ": " + describe_layout(c.layout) + " n=" +
                     std::to_string(c.n) + " on " + std::to_string(threads) + " threads");
        expect_same(expected, library_without_sharpening(info, threads, c.layout, s, 0.9));
      }
  }
}

// Without sharpening a surrogate takes the first pass's sums of the groups without the cause
// from its observed run, whose columns differ from its own in the cause columns only
// (stats::cause_free_sums), and forms the joint and past groups alone where its first pass
// runs in tiles (one thread; by rows it forms all four). Against the general reference on the
// surrogate's own columns, bit for bit, on every implementation and on 1, 3 and 8 threads: layouts of fixed shape on every implementation, of fixed shape on the vector
// exps only, and read at run time (11 coordinates); n of one pair, of a multiple of no vector
// width, and of several tiles and several blocks per thread; and a surrogate whose cause holds
// an infinity (kernels of 0 and NaN beside finite ones of the shared groups) or whose effect
// does (the shared sums NaN and 0 themselves).
TEST(KernelSums, SharedSumsWithoutTheCauseMatchTheReference) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    Layout layout;
    int n;
    int infinite;  // the coordinate of an infinity at observation 1 (in both samples if it is
                   // not a cause coordinate); -1: none
  } cases[] = {
      {{1, 1, 0}, 2, -1},   {{1, 1, 1}, 37, -1},  {{1, 1, 3}, 13, -1}, {{2, 1, 1}, 29, -1},
      {{2, 2, 3}, 21, -1},  {{3, 3, 4}, 19, -1},  {{1, 1, 1}, 261, -1}, {{2, 1, 1}, 23, 1},
      {{1, 2, 2}, 23, 1},   {{1, 1, 1}, 17, 0},   {{1, 1, 2}, 150, 0},
  };
  int case_number = 0;
  for (const auto& c : cases) {
    ++case_number;
    const int d = c.layout.coords();
    Columns observed = random_columns(d, c.n, 900 + case_number);
    Columns surrogate = observed;
    const Columns other = random_columns(c.layout.cause, c.n, 950 + case_number);
    for (int k = 0; k < c.layout.cause; ++k) surrogate[k] = other[k];
    if (c.infinite >= 0 && c.n > 1) {
      surrogate[c.infinite][1] = kInf;
      if (c.infinite >= c.layout.cause) observed[c.infinite][1] = kInf;
    }
    const Sums expected = reference_without_sharpening(c.layout, surrogate, 0.9);
    EXPECT_TRUE(std::isnan(expected.T2) || expected.T2 != 0.0);
    for (const auto& info : implementations_here())
      for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::string(info.name) + ": " + describe_layout(c.layout) + " n=" +
                     std::to_string(c.n) + " infinity at " + std::to_string(c.infinite) +
                     " on " + std::to_string(threads) + " threads");
        expect_same(expected, library_without_sharpening(info, threads, c.layout, surrogate,
                                                         0.9, &observed));
      }
  }
}

// The projection is centred: its first contributions add up to n*T2/3, its cross terms to
// 2*n*T2/3 (the second pass's kernel values sum to (n-1) f, up to the last bits), and T2 is
// taken off every entry. So the entries of h sum to 0 up to rounding, while T2 does not.
TEST(KernelSums, ProjectionSumsToZero) {
  for (const KernelSumsVariant& variant : kernel_sums_variants()) {
    for (const Layout& layout : kLayouts) {
      if (!variant.accepts(layout)) continue;
      SCOPED_TRACE(variant.name + ": " + describe_layout(layout));
      const Sums r = variant.run(layout, random_columns(layout.coords(), 30, 11), 1.1, 1.0);
      double sum = 0.0;
      for (const double v : r.h) sum += v;
      const double uncentred = 30 * std::fabs(r.T2);  // the sum without the centring
      EXPECT_GT(uncentred, 1e-6);
      EXPECT_LT(std::fabs(sum), 1e-9 * uncentred) << "sum " << sum << ", T2 " << r.T2;
    }
  }
}

// A constant conditioning series adds exactly 0 to every squared distance and sharpens to
// itself, so with one more of them every variant must give the same bits.
TEST(KernelSums, ConstantConditioningSeriesChangesNothing) {
  const struct {
    Layout layout;
    int n;
    double constant, EPS, eps2;
  } cases[] = {
      {{1, 1, 0}, 9, 0.0, 0.9, 1.2}, {{1, 1, 1}, 2, 0.0, 0.9, 1.2},
      {{1, 1, 1}, 7, 3.5, 0.7, 0.9}, {{1, 1, 1}, 40, -1e6, 0.85, 1.1},
      {{1, 1, 2}, 40, 0.25, 0.3, 0.5}, {{2, 1, 1}, 23, 1.5, 0.8, 1.0},
  };
  for (const KernelSumsVariant& variant : kernel_sums_variants()) {
    for (const auto& c : cases) {
      Layout more = c.layout;
      more.conditioning += 1;
      if (!variant.accepts(c.layout) || !variant.accepts(more)) continue;
      SCOPED_TRACE(variant.name + ": " + describe_layout(c.layout) + " n=" + std::to_string(c.n) +
                   " constant " + std::to_string(c.constant));
      Columns s = random_columns(c.layout.coords(), c.n, 1000 + c.n);
      const Sums without = variant.run(c.layout, s, c.EPS, c.eps2);
      s.push_back(Column(static_cast<std::size_t>(c.n), c.constant));
      expect_same(without, variant.run(more, s, c.EPS, c.eps2));
      EXPECT_NE(0.0, without.T2);  // the comparison is between real numbers
    }
  }
}

// The same through the whole test, on the raw values (standardising a constant gives NaN)
// with explicit bandwidths and K, which the default rule would otherwise tie to d.
TEST(RunTest, ConstantConditioningSeriesChangesNothing) {
  std::mt19937_64 engine(5);
  std::normal_distribution<double> normal;
  std::vector<double> x(60), y(60), q(60), constant(60, -2.0);
  for (int t = 0; t < 60; ++t) {
    x[t] = normal(engine);
    y[t] = 0.5 * (t > 0 ? x[t - 1] : 0.0) + normal(engine);
    q[t] = normal(engine);
  }
  nlgc::Options options;
  options.transform = nlgc::Transform::none;
  options.bandwidth = 0.9;
  options.sharpening_bandwidth = 1.3;
  options.variance_lags = 3;
  for (const auto& info : implementations_here()) {
    const ForcedImplementation forced(info.id);
    for (const int k : {0, 1}) {
      SCOPED_TRACE(std::string(info.name) + ", k=" + std::to_string(k));
      std::vector<nlgc::Series> conditioning;
      if (k == 1) conditioning.push_back(q);
      options.lags.cause = 2 - k;  // the fixed and the run-time shapes
      const nlgc::Result without = nlgc::run_test(x, y, conditioning, options);
      conditioning.push_back(constant);
      const nlgc::Result with = nlgc::run_test(x, y, conditioning, options);
      EXPECT_EQ(without.d + 1, with.d);
      EXPECT_EQ(without.n, with.n);
      EXPECT_BITS(without.T2, with.T2);
      EXPECT_BITS(without.T2_z, with.T2_z);
      EXPECT_BITS(without.p_T2, with.p_T2);
      EXPECT_BITS(without.HJ, with.HJ);
      EXPECT_BITS(without.HJ_z, with.HJ_z);
      EXPECT_BITS(without.p_HJ, with.p_HJ);
      EXPECT_TRUE(std::isfinite(without.T2_z) && std::isfinite(without.HJ_z));
    }
  }
}

}  // namespace
}  // namespace nlgc_test
