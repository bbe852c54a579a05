// The four-lane AVX2 loops of fixed shape of the vector exps, for the layouts of the part
// NLGC_FIXED_PART (fixed_parts.h); the build compiles this file once per part.
#include "kernels/fixed_parts.h"
#include "kernels/lanes_avx2.h"

namespace nlgc::kernels {
namespace avx2_path {

#include "pair_loops.inc"

}  // namespace avx2_path

#undef NLGC_KERNEL_TARGET

template <int Part>
const PairKernels* avx2_fixed_part(Implementation implementation, const Layout& layout) {
  using namespace avx2_path;
  switch (implementation) {
    case Implementation::avx2_vexp_fused:
      return fixed_kernels_in_part<FourLanesVectorExp<true>, Part>(layout);
    case Implementation::avx2_vexp_unfused:
      return fixed_kernels_in_part<FourLanesVectorExp<false>, Part>(layout);
    default:
      return nullptr;
  }
}

template const PairKernels* avx2_fixed_part<NLGC_FIXED_PART>(Implementation, const Layout&);

}  // namespace nlgc::kernels
