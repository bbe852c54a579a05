// The 4-wide exp's lanes (which ones it leaves to the scalar exp) and the batch API: lengths,
// remainders, unaligned and in-place arrays, and the dispatch on the path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "exp_test_support.h"
#include "vexp/vector_exp.h"

namespace nlgc::vexp::test {
namespace {

using limits = std::numeric_limits<double>;
constexpr double kInf = limits::infinity();
constexpr double kNaN = limits::quiet_NaN();
// The nearest double under 2^-54 in magnitude, so the first row puts both sides of that threshold
// in one vector; kBelowMain does the same for 512.
const double kBelowTiny = std::nextafter(0x1p-54, 0.0);
const double kBelowMain = std::nextafter(512.0, 0.0);

// Runs both 4-wide variants on the same four arguments. The returned mask belongs to exp4 alone: a
// set bit means that lane of out is not yet a result, while exact has no mask and must be right in
// all four lanes.
template <bool Fused>
NLGC_TARGET_AVX2_FMA int exp4_lanes(const double* in, double* out, double* exact) {
  int special = 0;
  const __m256d x = _mm256_loadu_pd(in);
  _mm256_storeu_pd(out, exp4<Fused>(x, special));
  _mm256_storeu_pd(exact, exp4_exact<Fused>(x));
  return special;
}

using Exp4Lanes = ExpPathTest;

TEST_P(Exp4Lanes, LeavesExactlyTheSpecialLanesToTheScalarExp) {
  struct Row {
    double x[4];
    int special;  // bit i: lane i is left to the scalar exp
  };
  // The mask literals read right to left, since bit 0 is lane 0. In 0b0111 the lanes -708.5,
  // -745.2 and 709.79 are special and -50.0, the last one, is not; 0b0110 marks exactly 512 and
  // -512 but neither neighbour nearer zero.
  const Row rows[] = {
      {{0x1p-54, -0x1p-54, kBelowTiny, -0.0}, 0b0000},
      {{limits::denorm_min(), -1e-300, 1e-17, 1.0}, 0b0000},
      {{kBelowMain, 512.0, -512.0, -kBelowMain}, 0b0110},
      {{-708.5, -745.2, 709.79, -50.0}, 0b0111},
      {{kInf, -kInf, kNaN, -kNaN}, 0b1111},
      {{-50.0, 1e6, -0.25, -limits::max()}, 0b1010},
  };
  for (const Row& row : rows) {
    double out[4], exact[4];
    // Any path other than Fused would run the unfused code here, so this suite must not be
    // instantiated with Scalar.
    const int special = GetParam() == ExpPath::Fused ? exp4_lanes<true>(row.x, out, exact)
                                                     : exp4_lanes<false>(row.x, out, exact);
    EXPECT_EQ(special, row.special) << "lanes " << row.x[0] << ", " << row.x[1] << ", "
                                    << row.x[2] << ", " << row.x[3];
    for (int lane = 0; lane < 4; ++lane) {
      const double want = platform_exp(row.x[lane]);
      if (((row.special >> lane) & 1) == 0) {
        EXPECT_TRUE(same_result(out[lane], want)) << "exp4, x = " << hex(row.x[lane]);
      }
      EXPECT_TRUE(same_result(exact[lane], want)) << "exp4_exact, x = " << hex(row.x[lane]);
    }
  }
}

using ExpBatch = ExpPathTest;

// Every length up to three vectors, from an aligned and an unaligned start, with a special
// argument in every position: each result exact, nothing written past the end.
TEST_P(ExpBatch, AllLengthsAndOffsets) {
  const std::vector<double> pool = {-0.5, -745.2, 1e-20, -3.0, kNaN, -512.0, 2.0, -0.0,
                                    kInf, -40.0,  700.0, -1e3, 0.1, -7.5,   -kInf};
  // exp never returns a negative number, so no result can be mistaken for an untouched slot.
  constexpr double kSentinel = -123.0;
  for (std::size_t offset = 0; offset < 2; ++offset) {
    for (std::size_t count = 0; count <= 12; ++count) {
      std::vector<double> in(offset + count), out(offset + count + 1, kSentinel);
      // Adding count rotates the pool, so a special argument meets different lanes and remainders
      // as the length grows: count 4 takes pool[4] to pool[7], starting with NaN, and count 12
      // wraps to pool[0] at i = 3.
      for (std::size_t i = 0; i < count; ++i) in[offset + i] = pool[(i + count) % pool.size()];
      exp_batch(GetParam(), in.data() + offset, out.data() + offset, count);
      for (std::size_t i = 0; i < count; ++i) {
        const double x = in[offset + i];
        EXPECT_TRUE(same_result(out[offset + i], platform_exp(x)))
            << "count " << count << ", offset " << offset << ", x = " << hex(x);
      }
      // With count 0 this is the first slot, which checks that an empty batch writes nothing.
      EXPECT_EQ(bits(out[offset + count]), bits(kSentinel)) << "wrote past count " << count;
      if (offset > 0) {
        EXPECT_EQ(bits(out[0]), bits(kSentinel)) << "wrote before the start";
      }
    }
  }
}

TEST_P(ExpBatch, InPlace) {
  std::vector<double> values = {-1.0, -2.5, -745.2, -0.001, kNaN, -100.0, -0.0};
  // The call overwrites its arguments, so the expected values need this copy. Seven values make
  // one full vector, with -745.2 in it, and a remainder of three that starts with NaN.
  const std::vector<double> args = values;
  exp_batch(GetParam(), values.data(), values.data(), values.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    EXPECT_TRUE(same_result(values[i], platform_exp(args[i]))) << "x = " << hex(args[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(VectorExp, Exp4Lanes,
                         ::testing::Values(ExpPath::Fused, ExpPath::Unfused));
INSTANTIATE_TEST_SUITE_P(AllPaths, ExpBatch,
                         ::testing::Values(ExpPath::Scalar, ExpPath::Unfused, ExpPath::Fused));

}  // namespace
}  // namespace nlgc::vexp::test
