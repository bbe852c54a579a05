// The eight-lane AVX-512 loops of fixed shape, for the layouts of the part NLGC_FIXED_PART
// (fixed_parts.h); the build compiles this file once per part.
#include "kernels/fixed_parts.h"
#include "kernels/lanes_avx512.h"

namespace nlgc::kernels {
namespace avx512_path {

#include "pair_loops.inc"

}  // namespace avx512_path

#undef NLGC_KERNEL_TARGET

template <int Part>
const PairKernels* avx512_fixed_part(Implementation implementation, const Layout& layout) {
  using namespace avx512_path;
  switch (implementation) {
    case Implementation::avx512_vexp_fused:
      return fixed_kernels_in_part<EightLanes<true>, Part>(layout);
    case Implementation::avx512_vexp_unfused:
      return fixed_kernels_in_part<EightLanes<false>, Part>(layout);
    default:
      return nullptr;
  }
}

template const PairKernels* avx512_fixed_part<NLGC_FIXED_PART>(Implementation, const Layout&);

}  // namespace nlgc::kernels
