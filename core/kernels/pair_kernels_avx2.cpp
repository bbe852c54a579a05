// The pair loops on four lanes of AVX2: each implementation's table and the loops that read the
// layout at run time; the loops of fixed shape of the vector exps are in
// pair_kernels_avx2_fixed.cpp. Only the functions of these files carry the AVX2 target, so the
// rest of the program stays plain x86-64 code and they run only where runs_here said yes.
#include "kernels/lanes_avx2.h"

namespace nlgc::kernels {
namespace avx2_path {

#include "pair_loops.inc"

}  // namespace avx2_path

#undef NLGC_KERNEL_TARGET

const PairKernels& avx2_platform_exp_kernels(const Layout& layout) {
  return avx2_path::lanes_kernels<avx2_path::FourLanesPlatformExp>(layout);
}

const PairKernels& avx2_vexp_unfused_kernels(const Layout& layout) {
  return avx2_path::lanes_kernels<avx2_path::FourLanesVectorExp<false>>(layout);
}

const PairKernels& avx2_vexp_fused_kernels(const Layout& layout) {
  return avx2_path::lanes_kernels<avx2_path::FourLanesVectorExp<true>>(layout);
}

}  // namespace nlgc::kernels
