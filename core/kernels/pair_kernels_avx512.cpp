// The pair loops on eight lanes of AVX-512: the dispatch and the loops that read the layout at
// run time; the loops of fixed shape are in pair_kernels_avx512_fixed.cpp. Only the functions
// of these files carry the AVX-512 target, and they run only where runs_here said yes (the CPU
// and the operating system support AVX-512 and the 8-wide exp's self-check chose the pattern).
#include "kernels/fixed_parts.h"
#include "kernels/lanes_avx512.h"

namespace nlgc::kernels {
namespace avx512_path {

#include "pair_loops.inc"

}  // namespace avx512_path

#undef NLGC_KERNEL_TARGET

const PairKernels& avx512_kernels(Implementation implementation, const Layout& layout) {
  using namespace avx512_path;
  if (const PairKernels* fixed = fixed_kernels<&avx512_fixed_part<0>, &avx512_fixed_part<1>,
                                    &avx512_fixed_part<2>>(implementation, layout))
    return *fixed;
  if (implementation == Implementation::avx512_vexp_unfused)
    return kernels_for_layout<EightLanes<false>>(layout);
  return kernels_for_layout<EightLanes<true>>(layout);
}

}  // namespace nlgc::kernels
