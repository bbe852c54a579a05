// Kernel sums of one run: the leave-one-out densities of the four kernel groups, the
// U-statistic projection h, the correlation integrals C, the HJ numerator Q and T2.
//
// Each pass is a loop over one index whose inner pair loop is a function of its own
// (density_row, cross_column), so a faster pair loop can replace it without touching the
// order of any sum. Memory stays linear in n: the second pass computes its kernel values
// afresh instead of keeping those of the first.
#include <algorithm>
#include <cmath>

#include "columns.h"

namespace nlgc {
namespace detail {
namespace {

using Densities = std::array<std::vector<double>, kGroups>;

// Squared differences (v_i - v'_j)^2 of every coordinate; each group adds its own subset.
template <int W>
inline void squared_differences(const double* unsharp, const double* sharp, double* sq) {
  for (int c = 0; c < kCoords<W>; ++c) {
    const double d = unsharp[c] - sharp[c];
    sq[c] = d * d;
  }
}

// First pass, row i: the kernel sums over j != i, ascending, of the unsharpened observation i
// against every sharpened observation j, as exp(-D / ((EPS + EPS) * EPS)).
// Thread-safe; reads only its arguments.
template <int W>
void density_row(const Columns<W>& obs, const SharpColumns<W>& sharp, int i, int n, double EPS,
                 double* sums) {
  constexpr int kC = kCoords<W>;
  const double scale = (EPS + EPS) * EPS;
  double pi[kC];
  for (int c = 0; c < kC; ++c) pi[c] = obs[c][i];
  for (int g = 0; g < kGroups; ++g) sums[g] = 0.0;
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    double pj[kC];
    for (int c = 0; c < kC; ++c) pj[c] = sharp[c][j];
    double sq[kC];
    squared_differences<W>(pi, pj, sq);
    for (int g = 0; g < kGroups; ++g)
      sums[g] = sums[g] + std::exp(-group_distance<W>(g, sq) / scale);
  }
}

// Second pass, column j: h_j receives the cross terms of every i != j, ascending, with the
// kernel values formed anew as exp(((-D / EPS) / EPS) / 2); these may differ in the last bit
// from the first pass's. Returns the updated h_j. Thread-safe; reads only its arguments.
template <int W>
double cross_column(const Columns<W>& obs, const SharpColumns<W>& sharp, const Densities& f,
                    int j, int n, double EPS, double h_j) {
  constexpr int kC = kCoords<W>;
  const double divisor = static_cast<double>(6 * (n - 1));
  double pj[kC];
  for (int c = 0; c < kC; ++c) pj[c] = sharp[c][j];
  for (int i = 0; i < n; ++i) {
    if (i == j) continue;
    double pi[kC];
    for (int c = 0; c < kC; ++c) pi[c] = obs[c][i];
    double sq[kC];
    squared_differences<W>(pi, pj, sq);
    double k[kGroups];
    for (int g = 0; g < kGroups; ++g)
      k[g] = std::exp(((-group_distance<W>(g, sq) / EPS) / EPS) / 2.0);
    const double cross = (((f[YW][i] * k[XYZW] + f[XYZW][i] * k[YW]) - f[XYW][i] * k[YZW]) -
                          f[YZW][i] * k[XYW]);
    h_j = h_j + (cross * 2.0) / divisor;
  }
  return h_j;
}

// The shared arrays normally hold N >= n entries (the driver sizes them); a caller that gave
// less room gets it here rather than a write past the end.
void make_room(std::vector<double>& v, int n) {
  if (v.size() < static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
}

}  // namespace

template <int W>
void redun_impl(const Columns<W>& obs, int count, double EPS) {
  const int m = std::max(count, 0);  // a negative count is treated as an empty run
  make_room(h, m);
  for (auto& a : A) make_room(a, m);

  for (int i = 0; i < m; ++i) h[i] = 0.0;
  Q = 0.0;
  T2 = 0.0;
  n = m;

  const SharpColumns<W> sharp = sharpen_all<W>(obs, m, eps2, C2);

  // First pass: the densities f_g(i) and the first contribution to h[i].
  Densities f;
  for (auto& fg : f) fg.resize(static_cast<std::size_t>(m));
  const double pairs_per_row = static_cast<double>(m - 1);
  for (int i = 0; i < m; ++i) {
    double sums[kGroups];
    density_row<W>(obs, sharp, i, m, EPS, sums);
    for (int g = 0; g < kGroups; ++g) f[g][i] = sums[g] / pairs_per_row;
    h[i] = h[i] + ((f[YW][i] * f[XYZW][i] - f[YZW][i] * f[XYW][i]) * 2.0) / 6.0;
  }

  // Second pass: every h[j] receives the cross terms of i = 0, 1, ... in turn, the same order
  // as a loop with i outermost would give it.
  for (int j = 0; j < m; ++j) h[j] = cross_column<W>(obs, sharp, f, j, m, EPS, h[j]);

  // The serial sums over i, in ascending order.
  double S[kGroups] = {0.0, 0.0, 0.0, 0.0};
  const double count_d = static_cast<double>(m);
  for (int i = 0; i < m; ++i) {
    for (int g = 0; g < kGroups; ++g) S[g] = S[g] + count_d * f[g][i];
    T2 = T2 + (f[YW][i] * f[XYZW][i] - f[XYW][i] * f[YZW][i]);
  }
  T2 = T2 / count_d;
  for (int i = 0; i < m; ++i) h[i] = h[i] - T2;

  Q = S[XYZW] / S[XYW] - S[YZW] / S[YW];
  const double pairs = static_cast<double>(m * (m - 1));
  for (int g = 0; g < kGroups; ++g) C[g] = S[g] / pairs;
  for (int g = 0; g < kGroups; ++g)
    for (int i = 0; i < m; ++i) A[g][i] = f[g][i] - C[g];
}

template void redun_impl<1>(const Columns<1>&, int, double);
template void redun_impl<2>(const Columns<2>&, int, double);

}  // namespace detail

void redun(const double* x, const double* y, const double* z, const double* q, int n,
           double EPS) {
  detail::redun_impl<1>({x, y, z, q}, n, EPS);
}

void redun(const double* x, const double* y, const double* z, const double* q,
           const double* u, int n, double EPS) {
  detail::redun_impl<2>({x, y, z, q, u}, n, EPS);
}

}  // namespace nlgc
