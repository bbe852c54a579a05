// The pair loops on one lane: plain x86-64 code that runs on every CPU.
#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels/pair_kernels.h"

namespace nlgc::kernels {
namespace scalar_path {

#define NLGC_KERNEL_TARGET

// The vector is one double and the mask one bool, so the shared loops need no vector instructions.
struct OneLane {
  using V = double;
  using M = bool;
  static constexpr int kWidth = 1;
  static constexpr bool kEveryFixedLayout = false;
  static V broadcast(double v) { return v; }
  static V load(const double* p) { return *p; }
  static void store(double* p, V v) { *p = v; }
  // With a single lane only the first index is left: iota(5) is 5.0.
  static V iota(int first) { return static_cast<double>(first); }
  static M equal(V a, V b) { return a == b; }
  // A one-by-one block is its own transpose.
  static void transpose(V*) {}
  static V keep_where(M m, V old, V updated) { return m ? old : updated; }
  static V exp(V v) { return std::exp(v); }
  // Nothing here relies on the order of e: each entry gets its own std::exp call, exactly as in
  // exp above.
  template <int Count>
  static void exp_ordered(const V* e, V* k) {
    for (int v = 0; v < Count; ++v) k[v] = std::exp(e[v]);
  }
};

#include "pair_loops.inc"

#undef NLGC_KERNEL_TARGET

}  // namespace scalar_path

const PairKernels& scalar_kernels(const Layout& layout) {
  return scalar_path::lanes_kernels<scalar_path::OneLane>(layout);
}

}  // namespace nlgc::kernels
