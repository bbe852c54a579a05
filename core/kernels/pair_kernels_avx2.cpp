// The pair loops on four lanes of AVX2: the dispatch and the loops that read the layout at run
// time; the loops of fixed shape of the vector exps are in pair_kernels_avx2_fixed.cpp. Only
// the functions of these files carry the AVX2 target, so the rest of the program stays plain
// x86-64 code and they run only where implementation_runs_here said yes.
#include "kernels/fixed_parts.h"
#include "kernels/lanes_avx2.h"

namespace nlgc::kernels {
namespace avx2_path {

#include "pair_loops.inc"

}  // namespace avx2_path

#undef NLGC_KERNEL_TARGET

const PairKernels& avx2_kernels(Implementation implementation, const Layout& layout) {
  using namespace avx2_path;
  if (implementation != Implementation::avx2) {
    if (const PairKernels* fixed = fixed_kernels<&avx2_fixed_part<0>, &avx2_fixed_part<1>,
                                    &avx2_fixed_part<2>>(implementation, layout))
      return *fixed;
  }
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
