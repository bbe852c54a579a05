// The four-lane AVX2 loops of fixed shape of the vector exps, for the layouts of the part
// NLGC_FIXED_PART (pair_loops.inc, fixed_part_kernels); the build compiles this file once per
// part.
#include "kernels/lanes_avx2.h"

namespace nlgc::kernels::avx2_path {

#include "pair_loops.inc"

template <class L, int Part>
const PairKernels* fixed_part_kernels(const Layout& layout) {
  return fixed_kernels_in_part<L, Part>(layout);
}

// Fused first: the order places the loops in the object file, and the benchmark measured
// this one the faster by half a percent.
template const PairKernels* fixed_part_kernels<FourLanesVectorExp<true>, NLGC_FIXED_PART>(
    const Layout&);
template const PairKernels* fixed_part_kernels<FourLanesVectorExp<false>, NLGC_FIXED_PART>(
    const Layout&);

}  // namespace nlgc::kernels::avx2_path

#undef NLGC_KERNEL_TARGET
