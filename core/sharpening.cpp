// Data sharpening: every coordinate of a point moves along the kernel-weighted mean shift of
// the whole sample, with the Gaussian kernel over all coordinates of the run.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "columns.h"

namespace nlgc {
namespace detail {

// The weight K_i and the sum den depend on the point alone, num on the coordinate too, so
// all coordinates share one pass; each num and den still adds the observations i = 0, 1, ...
// in turn, exactly as a pass per coordinate would.
template <int W>
void sharpen_point(const Columns<W>& obs, int j, int n, double eps2, double C2, double* out) {
  constexpr int kC = kCoords<W>;
  double pj[kC];
  double num[kC];
  for (int c = 0; c < kC; ++c) {
    pj[c] = obs[c][j];
    num[c] = 0.0;
  }
  double den = 0.0;
  const double scale = (2.0 * eps2) * eps2;
  for (int i = 0; i < n; ++i) {
    double d[kC];
    for (int c = 0; c < kC; ++c) d[c] = obs[c][i] - pj[c];
    // (-dx*dx - dy*dy - ...) from left to right
    double e = -(d[0] * d[0]);
    for (int c = 1; c < kC; ++c) e = e - d[c] * d[c];
    const double weight = std::exp(e / scale);
    for (int c = 0; c < kC; ++c) num[c] = d[c] * weight + num[c];
    den = den + weight;
  }
  for (int c = 0; c < kC; ++c) out[c] = (C2 * num[c]) / den + pj[c];
}

template <int W>
SharpColumns<W> sharpen_all(const Columns<W>& obs, int n, double eps2, double C2) {
  SharpColumns<W> sharp;
  const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
  for (auto& column : sharp) column.resize(count);
  for (int j = 0; j < n; ++j) {
    double point[kCoords<W>];
    sharpen_point<W>(obs, j, n, eps2, C2, point);
    for (int c = 0; c < kCoords<W>; ++c) sharp[c][j] = point[c];
  }
  return sharp;
}

template void sharpen_point<1>(const Columns<1>&, int, int, double, double, double*);
template void sharpen_point<2>(const Columns<2>&, int, int, double, double, double*);
template SharpColumns<1> sharpen_all<1>(const Columns<1>&, int, double, double);
template SharpColumns<2> sharpen_all<2>(const Columns<2>&, int, double, double);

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

// A label that names no coordinate gives exactly 0; the pass over the sample would leave num
// and den at 0 and has no other effect, so it is skipped.
template <int W>
double phihat_impl(const Columns<W>& obs, const char* label, int j, int n, double eps2,
                   double C2) {
  const int c = coordinate_of<W>(label);
  if (c < 0) return 0.0;
  double point[kCoords<W>];
  sharpen_point<W>(obs, j, n, eps2, C2, point);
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
