// The pair loops on four lanes of AVX2. Only the functions of this file carry the AVX2
// target, so the rest of the program stays plain x86-64 code and this file runs only where
// implementation_runs_here said yes.
#include <immintrin.h>

#include <cmath>
#include <utility>

#include "kernels/pair_kernels.h"
#include "vexp/vector_exp.h"

namespace nlgc::kernels {
namespace avx2_path {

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
  NLGC_KERNEL_TARGET static V keep_where(M m, V old, V updated) {
    return _mm256_blendv_pd(updated, old, m);
  }
};

// The platform's exp, one lane after the other.
struct FourLanesPlatformExp : FourLanes {
  static constexpr Implementation kImplementation = Implementation::avx2;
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
  static constexpr Implementation kImplementation =
      Fused ? Implementation::avx2_vexp_fused : Implementation::avx2_vexp_unfused;
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static V exp(V v) { return vexp::exp4_exact<Fused>(v); }
  template <int Count>
  NLGC_KERNEL_TARGET NLGC_VEXP_ALWAYS_INLINE static void exp_ordered(const V* e, V* k) {
    vexp::exp4_ordered<Fused, Count>(e, k);
  }
};

#include "pair_loops.inc"

#undef NLGC_KERNEL_TARGET

}  // namespace avx2_path

const PairKernels& avx2_kernels(Implementation implementation, const Layout& layout) {
  using namespace avx2_path;
  switch (implementation) {
    case Implementation::avx2_vexp_fused:
      return kernels_for_layout<FourLanesVectorExp<true>>(layout);
    case Implementation::avx2_vexp_unfused:
      return kernels_for_layout<FourLanesVectorExp<false>>(layout);
    default:
      return kernels_for_layout<FourLanesPlatformExp>(layout);
  }
}

}  // namespace nlgc::kernels
