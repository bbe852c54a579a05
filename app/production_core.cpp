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

void run(double* z, double* x, double* y, double* q, double* u, int count, double eps,
         int mode) {
  if (u == nullptr)
    nlgc::testcaus(z, x, y, q, count, eps, mode);
  else
    nlgc::testcaus(z, x, y, q, u, count, eps, mode);
}

RunResults results() { return RunResults{p_T2, T2_TVAL, p_HJ, HJ_TVAL}; }

}  // namespace

CoreOps production_core() {
  return CoreOps{&install, &run, &results, &release_shared_arrays};
}

}  // namespace nlgc
