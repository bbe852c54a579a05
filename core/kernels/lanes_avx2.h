// Internal to the pair loops: the lane types of the four-lane AVX2 loops, shared by the object
// files that compile them (pair_kernels_avx2.cpp and, one part per coordinate count,
// pair_kernels_avx2_fixed.cpp). Defines NLGC_KERNEL_TARGET for pair_loops.inc; include it
// last, and only from those files.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels/pair_kernels.h"
#include "vexp/vector_exp.h"

namespace nlgc::kernels::avx2_path {

#define NLGC_KERNEL_TARGET __attribute__((target("avx2,fma")))

// Four doubles per vector; everything but the exp.
struct FourLanes {
  using V = __m256d;
  using M = __m256d;
  static constexpr int kWidth = 4;
  NLGC_KERNEL_TARGET static V broadcast(double v) { return _mm256_set1_pd(v); }
  NLGC_KERNEL_TARGET static V load(const double* p) { return _mm256_loadu_pd(p); }
  NLGC_KERNEL_TARGET static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  NLGC_KERNEL_TARGET static V iota(int first) {
    const double f = static_cast<double>(first);
    return _mm256_setr_pd(f, f + 1.0, f + 2.0, f + 3.0);
  }
  NLGC_KERNEL_TARGET static M equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  NLGC_KERNEL_TARGET static void transpose(V* r) {
    const V t0 = _mm256_unpacklo_pd(r[0], r[1]), t1 = _mm256_unpackhi_pd(r[0], r[1]);
    const V t2 = _mm256_unpacklo_pd(r[2], r[3]), t3 = _mm256_unpackhi_pd(r[2], r[3]);
    r[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    r[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    r[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    r[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
  }
  NLGC_KERNEL_TARGET static V keep_where(M m, V old, V updated) {
    return _mm256_blendv_pd(updated, old, m);
  }
};

// The platform's exp, one lane after the other.
struct FourLanesPlatformExp : FourLanes {
  static constexpr bool kEveryFixedLayout = false;
  NLGC_KERNEL_TARGET static V exp(V v) {
    alignas(32) double lane[4];
    _mm256_store_pd(lane, v);
    for (double& x : lane) x = std::exp(x);
    return _mm256_load_pd(lane);
  }
  template <int Count>
  NLGC_KERNEL_TARGET static void exp_ordered(const V* e, V* k) {
    for (int v = 0; v < Count; ++v) k[v] = exp(e[v]);
  }
};

// The 4-wide exp in the platform's fused or plain pattern; lanes outside its main range
// (|x| >= 512, inf, NaN) go to the platform's exp.
template <bool Fused>
struct FourLanesVectorExp : FourLanes {
  static constexpr bool kEveryFixedLayout = true;
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static V exp(V v) { return vexp::exp4_exact<Fused>(v); }
  template <int Count>
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static void exp_ordered(const V* e, V* k) {
    vexp::exp4_ordered<Fused, Count>(e, k);
  }
};

}  // namespace nlgc::kernels::avx2_path
