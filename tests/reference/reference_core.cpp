/*
 * Wraps the lag-1 reference, which works on global variables, in a table of four functions.
 * install comes first, as it sets the parameters and sizes the arrays. Each run overwrites the
 * globals that results reads, so results must be fetched before the next run.
 */
#include "reference_core.h"

#include "nlgc_ref.h"

namespace nlgc_ref {
namespace {

void install(int N, double eps, double sharpening_eps, double c2,
             const std::vector<double>& weights) {
  EPS = eps;
  eps2 = sharpening_eps;
  C2 = c2;
  K = static_cast<int>(weights.size());
  ohm = weights;
  h.assign(static_cast<std::size_t>(N), 0.0);
  for (auto& a : A) a.assign(static_cast<std::size_t>(N), 0.0);
  cov.assign(static_cast<std::size_t>(K), 0.0);
}

void run(double* z, double* x, double* y, double* q, double* u, int count, double eps,
         int mode) {
  // A null u selects the overload with one conditioning series.
  if (u == nullptr) {
    testcaus(z, x, y, q, count, eps, mode);
  } else {
    testcaus(z, x, y, q, u, count, eps, mode);
  }
}

nlgc::RunResults results() { return {p_T2, T2_TVAL, p_HJ, HJ_TVAL}; }

// Swapping with an empty vector gives up the storage, where clear() would keep the capacity.
void release() {
  std::vector<double>().swap(h);
  for (auto& a : A) std::vector<double>().swap(a);
  std::vector<double>().swap(cov);
  std::vector<double>().swap(ohm);
}

}  // namespace

nlgc::CoreOps reference_core() { return {install, run, results, release}; }

}  // namespace nlgc_ref
