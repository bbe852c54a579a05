// exp4_ordered and exp8_ordered, the kernel loops' exp of several vectors at once, which tests only the outer
// two vectors for lanes off the main path: every lane must still get the platform's bits,
// whether all lanes lie on the main path, some lie just outside it, or the outer vectors hold
// NaN, infinities, zeros or positive values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "exp_test_support.h"
#include "vexp/vector_exp.h"
#include "vexp/vector_exp8.h"

namespace nlgc::vexp::test {
namespace {

constexpr int kLanes = 8;  // the 4-wide exp takes them in two halves
constexpr int kVectors = 4;  // as many as a kernel loop's groups

template <bool Fused, int Count>
NLGC_TARGET_AVX2_FMA void ordered4(const double (*in)[kLanes], double (*out)[kLanes]) {
  for (int half = 0; half < kLanes; half += 4) {
    __m256d x[Count], k[Count];
    for (int v = 0; v < Count; ++v) x[v] = _mm256_loadu_pd(in[v] + half);
    exp4_ordered<Fused, Count>(x, k);
    for (int v = 0; v < Count; ++v) _mm256_storeu_pd(out[v] + half, k[v]);
  }
}

template <bool Fused, int Count>
NLGC_TARGET_AVX512 void ordered8(const double (*in)[kLanes], double (*out)[kLanes]) {
  __m512d x[Count], k[Count];
  for (int v = 0; v < Count; ++v) x[v] = _mm512_loadu_pd(in[v]);
  exp8_ordered<Fused, Count>(x, k);
  for (int v = 0; v < Count; ++v) _mm512_storeu_pd(out[v], k[v]);
}

template <int Count>
void run_ordered(const VectorExp& exp, const double (*in)[kLanes], double (*out)[kLanes]) {
  const bool fused = exp.path == ExpPath::Fused;
  if (exp.lanes == 8) {
    fused ? ordered8<true, Count>(in, out) : ordered8<false, Count>(in, out);
  } else {
    fused ? ordered4<true, Count>(in, out) : ordered4<false, Count>(in, out);
  }
}

// One argument of a lane: mostly the kernels' range, often near the ends of the main path,
// sometimes a value outside it.
double draw(std::uint64_t& state) {
  using limits = std::numeric_limits<double>;
  const std::uint64_t pick = splitmix64(state) % 32;
  if (pick < 20) return -50.0 * unit(state);
  if (pick < 22) return -512.0 + std::ldexp(unit(state) - 0.5, -40);  // both sides of -512
  if (pick < 24) return -0x1p-54 * (1.0 + std::ldexp(unit(state) - 0.5, -10));
  if (pick < 25) return -746.0 * unit(state) - 512.0;  // underflow and subnormal results
  if (pick < 26) return unit(state) < 0.5 ? -0.0 : 0.0;
  if (pick < 27) return 3.0 * unit(state);  // positive: never a kernel exponent
  if (pick < 28) return -limits::infinity();
  if (pick < 29) return limits::quiet_NaN();
  return -746.0 * unit(state);
}

using ExpOrdered = VectorExpTest;

// Lane by lane, the Count values of a draw are sorted with any NaN first, which is what the
// kernels guarantee; every result must be the platform's exp of its argument.
template <int Count>
void expect_platform_bits(const VectorExp& path, int groups) {
  std::uint64_t state = 0x6f72646572656431 + Count;
  int mismatches = 0;
  for (int group = 0; group < groups && mismatches < 8; ++group) {
    double in[Count][kLanes], out[Count][kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      double column[Count];
      for (double& x : column) x = draw(state);
      std::sort(column, column + Count, [](double a, double b) {  // NaNs first
        return std::isnan(a) ? !std::isnan(b) : !std::isnan(b) && a < b;
      });
      for (int v = 0; v < Count; ++v) in[v][lane] = column[v];
    }
    run_ordered<Count>(path, in, out);
    for (int v = 0; v < Count; ++v) {
      for (int lane = 0; lane < kLanes; ++lane) {
        const double want = platform_exp(in[v][lane]);
        if (same_result(out[v][lane], want)) continue;
        ++mismatches;
        ADD_FAILURE() << "exp(" << hex(in[v][lane]) << ") = " << hex(want) << ", vector "
                      << v << " lane " << lane << " gave " << hex(out[v][lane]);
      }
    }
  }
}

TEST_P(ExpOrdered, EveryLaneHasThePlatformsBits) {
  expect_platform_bits<kVectors>(GetParam(), 1 << 18);
  expect_platform_bits<1>(GetParam(), 1 << 16);
}

INSTANTIATE_TEST_SUITE_P(VectorExp, ExpOrdered, ::testing::ValuesIn(kVectorExps));

}  // namespace
}  // namespace nlgc::vexp::test
