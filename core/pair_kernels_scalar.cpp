// The pair loops on one lane: plain x86-64 code that runs on every CPU.
#include <cmath>
#include <utility>

#include "pair_kernels.h"

namespace nlgc::detail {
namespace scalar_path {

#define NLGC_KERNEL_TARGET

// The vector interface that the loops of pair_loops.inc are written against, reduced to one double
// per vector and a plain bool per mask.
struct OneLane {
  using V = double;
  using M = bool;
  static constexpr int kWidth = 1;
  static V broadcast(double v) { return v; }
  static V load(const double* p) { return *p; }
  static void store(double* p, V v) { *p = v; }
  static V iota(int first) { return static_cast<double>(first); }
  static M equal(V a, V b) { return a == b; }
  // Both values are computed before the call, so the mask selects a result but skips no work.
  static V keep_where(M m, V old, V updated) { return m ? old : updated; }
  static V exp(V v) { return std::exp(v); }
  template <int Count>
  static void exp_ordered(const V* e, V* k) {
    for (int v = 0; v < Count; ++v) k[v] = std::exp(e[v]);
  }
};

#include "pair_loops.inc"

#undef NLGC_KERNEL_TARGET

// constexpr, so the table exists before any dynamic initialisation runs.
template <int W>
constexpr PairKernels<W> kTable = kernels_of<OneLane, W>(CodePath::Scalar, ExpPath::Scalar);

}  // namespace scalar_path

template <int W>
const PairKernels<W>& scalar_kernels() {
  return scalar_path::kTable<W>;
}

// The template is defined in this source file, so callers elsewhere link against these two
// instantiations; another W would need its own line here.
template const PairKernels<1>& scalar_kernels<1>();
template const PairKernels<2>& scalar_kernels<2>();

}  // namespace nlgc::detail
