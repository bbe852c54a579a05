// phihat, the per-label entry point of the data sharpening. redun sharpens all points at once
// through the pair loops (pair_kernels.h); phihat runs the same loop, on the plain path, for a
// single point and returns the coordinate its label names.
#include <cstring>

#include "columns.h"
#include "pair_kernels.h"

namespace nlgc {
namespace detail {
namespace {

// The coordinate a label names, compared as a whole string; -1 when it names none.
template <int W>
int coordinate_of(const char* label) {
  static constexpr const char* kNames[kU + 1] = {"x", "y", "z", "q", "u"};
  if (label == nullptr) return -1;
  for (int c = 0; c < kCoords<W>; ++c)
    if (std::strcmp(label, kNames[c]) == 0) return c;
  return -1;
}

// All coordinates of point j share the kernel weights and come out of one pass, each num and
// den still adding i = 0, 1, ... in turn. A label that names no coordinate gives exactly 0;
// the pass would leave num and den at 0 and has no other effect, so it is skipped.
template <int W>
double phihat_impl(const Columns<W>& obs, const char* label, int j, int n, double eps2,
                   double C2) {
  const int c = coordinate_of<W>(label);
  if (c < 0) return 0.0;
  double point[kCoords<W>];
  double* out[kCoords<W>];
  for (int k = 0; k < kCoords<W>; ++k) out[k] = &point[k];
  scalar_kernels<W>().sharpen(obs.data(), n, eps2, C2, j, j + 1, out);
  return point[c];
}

}  // namespace
}  // namespace detail

double phihat(const double* x, const double* y, const double* z, const double* q,
              const char* label, int j, int n, double eps2, double C2) {
  return detail::phihat_impl<1>({x, y, z, q}, label, j, n, eps2, C2);
}

double phihat(const double* x, const double* y, const double* z, const double* q,
              const double* u, const char* label, int j, int n, double eps2, double C2) {
  return detail::phihat_impl<2>({x, y, z, q, u}, label, j, n, eps2, C2);
}

}  // namespace nlgc
