// Definitions of the shared estimation state declared in nlgc.h.
#include "nlgc.h"

namespace nlgc {

double EPS = 0.0;
double eps2 = 0.0;
double C2 = 0.0;
int K = 0;
std::vector<double> ohm;

int n = 0;
std::vector<double> h;
std::array<std::vector<double>, 4> A;
double C[4] = {0.0, 0.0, 0.0, 0.0};
double Q = 0.0;
double T2 = 0.0;
std::vector<double> cov;
double T2_TVAL = 0.0, p_T2 = 0.0;
double HJ_TVAL = 0.0, p_HJ = 0.0;

// assign, unlike resize, also zeroes entries left from an earlier call. ohm is not sized here,
// although the release below frees it.
void allocate_shared_arrays(int N, int lags) {
  h.assign(static_cast<std::size_t>(N), 0.0);
  for (auto& a : A) a.assign(static_cast<std::size_t>(N), 0.0);
  cov.assign(static_cast<std::size_t>(lags), 0.0);
}

// Swapping with an empty temporary gives the storage back, where clear() would keep the capacity.
// The scalars keep their last values.
void release_shared_arrays() {
  std::vector<double>().swap(h);
  for (auto& a : A) std::vector<double>().swap(a);
  std::vector<double>().swap(cov);
  std::vector<double>().swap(ohm);
}

}  // namespace nlgc
