// Internal to the pair loops: the loops of fixed shape of the vector exps (every layout of
// kFixedLayouts, shape.h) are compiled in parts, one object file per part of the coordinate
// counts, so that no single file takes long to build. pair_kernels_avx2_fixed.cpp and
// pair_kernels_avx512_fixed.cpp are compiled once per part, with NLGC_FIXED_PART set.
#pragma once

#include "kernels/pair_kernels.h"

namespace nlgc::kernels {

// The table of fixed shape of a vector-exp implementation of that instruction set for a layout
// of the part; null if the layout is not in the part or the implementation has none.
template <int Part>
const PairKernels* avx2_fixed_part(Implementation implementation, const Layout& layout);
template <int Part>
const PairKernels* avx512_fixed_part(Implementation implementation, const Layout& layout);

// The same over every part: null if the layout is not in kFixedLayouts.
template <const PairKernels* (*Part0)(Implementation, const Layout&),
          const PairKernels* (*Part1)(Implementation, const Layout&),
          const PairKernels* (*Part2)(Implementation, const Layout&)>
const PairKernels* fixed_kernels(Implementation implementation, const Layout& layout) {
  static_assert(kFixedParts == 3);
  if (fixed_layout_index(layout) < 0) return nullptr;
  switch (fixed_part(layout.coords())) {
    case 0: return Part0(implementation, layout);
    case 1: return Part1(implementation, layout);
    default: return Part2(implementation, layout);
  }
}

}  // namespace nlgc::kernels
