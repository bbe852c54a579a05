// Internal to the pair loops: the lane type of the eight-lane AVX-512 loops, shared by the
// object files that compile them (pair_kernels_avx512.cpp and, one part per coordinate count,
// pair_kernels_avx512_fixed.cpp). Defines NLGC_KERNEL_TARGET for pair_loops.inc; include it
// last, and only from those files.
#pragma once

#include <immintrin.h>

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
  static constexpr Implementation kImplementation =
      Fused ? Implementation::avx512_vexp_fused : Implementation::avx512_vexp_unfused;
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
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static V exp(V v) { return vexp::exp8_exact<Fused>(v); }
  template <int Count>
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static void exp_ordered(const V* e, V* k) {
    vexp::exp8_ordered<Fused, Count>(e, k);
  }
};

}  // namespace nlgc::kernels::avx512_path
