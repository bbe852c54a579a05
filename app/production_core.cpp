// Binds the driver to the statistical core in core/ (namespace nlgc's shared state).
#include <vector>

#include "core_ops.h"
#include "nlgc.h"

namespace nlgc {

namespace {

void install(int N, double eps, double sharpening, double c2, const std::vector<double>& w) {
  EPS = eps;
  eps2 = sharpening;
  C2 = c2;
  K = static_cast<int>(w.size());
  ohm = w;
  allocate_shared_arrays(N, K);
}

RunResults results() { return RunResults{p_T2, T2_TVAL, p_HJ, HJ_TVAL}; }

}  // namespace

CoreOps production_core() {
  // The core's test runs are not in the library yet: the programs stop after the header.
  return CoreOps{&install, nullptr, &results, &release_shared_arrays};
}

}  // namespace nlgc
