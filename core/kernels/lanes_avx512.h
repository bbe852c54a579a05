// Internal to the pair loops: the lane type of the eight-lane AVX-512 loops, shared by the
// object files that compile them (pair_kernels_avx512.cpp and, one part per coordinate count,
// pair_kernels_avx512_fixed.cpp). Defines NLGC_KERNEL_TARGET for pair_loops.inc; include it
// last, and only from those files.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels/pair_kernels.h"
#include "vexp/vector_exp8.h"

namespace nlgc::kernels::avx512_path {

#define NLGC_KERNEL_TARGET NLGC_TARGET_AVX512

// Eight doubles per vector, a mask register per comparison.
template <bool Fused>
struct EightLanes {
  using V = __m512d;
  using M = __mmask8;
  static constexpr int kWidth = 8;
  static constexpr bool kEveryFixedLayout = true;
  NLGC_KERNEL_TARGET static V broadcast(double v) { return _mm512_set1_pd(v); }
  NLGC_KERNEL_TARGET static V load(const double* p) { return _mm512_loadu_pd(p); }
  NLGC_KERNEL_TARGET static void store(double* p, V v) { _mm512_storeu_pd(p, v); }
  NLGC_KERNEL_TARGET static V iota(int first) {
    const double f = static_cast<double>(first);
    return _mm512_add_pd(_mm512_set1_pd(f), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
  }
  NLGC_KERNEL_TARGET static M equal(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  NLGC_KERNEL_TARGET static V keep_where(M m, V old, V updated) {
    return _mm512_mask_blend_pd(m, updated, old);
  }
  // Pairs of rows interleaved, then pairs of 128-bit quarters, then halves; each step a
  // two-source permute (GCC's unpack intrinsics warn of an undefined operand).
  NLGC_KERNEL_TARGET static void transpose(V* r) {
    V t[8], u[8];
    const __m512i even_lanes = _mm512_set_epi64(14, 6, 12, 4, 10, 2, 8, 0);
    const __m512i odd_lanes = _mm512_set_epi64(15, 7, 13, 5, 11, 3, 9, 1);
    for (int k = 0; k < 8; k += 2) {
      t[k] = _mm512_permutex2var_pd(r[k], even_lanes, r[k + 1]);
      t[k + 1] = _mm512_permutex2var_pd(r[k], odd_lanes, r[k + 1]);
    }
    const __m512i even_quarters = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);
    const __m512i odd_quarters = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);
    for (int k = 0; k < 8; k += 4) {
      u[k] = _mm512_permutex2var_pd(t[k], even_quarters, t[k + 2]);
      u[k + 1] = _mm512_permutex2var_pd(t[k + 1], even_quarters, t[k + 3]);
      u[k + 2] = _mm512_permutex2var_pd(t[k], odd_quarters, t[k + 2]);
      u[k + 3] = _mm512_permutex2var_pd(t[k + 1], odd_quarters, t[k + 3]);
    }
    const __m512i low_halves = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i high_halves = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    for (int k = 0; k < 4; ++k) {
      r[k] = _mm512_permutex2var_pd(u[k], low_halves, u[k + 4]);
      r[k + 4] = _mm512_permutex2var_pd(u[k], high_halves, u[k + 4]);
    }
  }
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static V exp(V v) { return vexp::exp8_exact<Fused>(v); }
  template <int Count>
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static void exp_ordered(const V* e, V* k) {
    vexp::exp8_ordered<Fused, Count>(e, k);
  }
};

}  // namespace nlgc::kernels::avx512_path
