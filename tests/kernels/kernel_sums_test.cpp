// The kernel sums on data whose densities are known by hand, on every variant, and the relations
// that must hold bit for bit: a constant conditioning series changes nothing, and the
// projection is centred.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bit_equal.h"
#include "stage_variants.h"
#include "implementations.h"
#include "nlgc/nlgc.hpp"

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
