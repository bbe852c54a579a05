// The pair loops on eight lanes of AVX-512: each implementation's table and the loops that read
// the layout at run time; the loops of fixed shape are in pair_kernels_avx512_fixed.cpp. Only
// the functions of these files carry the AVX-512 target, and they run only where runs_here said
// yes (the CPU and the operating system support AVX-512 and the 8-wide exp's self-check chose
// the pattern).
#include "kernels/lanes_avx512.h"

namespace nlgc::kernels {
namespace avx512_path {

#include "pair_loops.inc"

}  // namespace avx512_path

#undef NLGC_KERNEL_TARGET

const PairKernels& avx512_vexp_unfused_kernels(const Layout& layout) {
  return avx512_path::lanes_kernels<avx512_path::EightLanes<false>>(layout);
}

const PairKernels& avx512_vexp_fused_kernels(const Layout& layout) {
  return avx512_path::lanes_kernels<avx512_path::EightLanes<true>>(layout);
}

}  // namespace nlgc::kernels
