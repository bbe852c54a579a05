// Kernel sums of one run: the leave-one-out densities of the four kernel groups, the
// U-statistic projection h, the correlation integrals C, the HJ numerator Q and T2.
//
// The O(n^2) work (sharpening, first and second pass) runs in the pair loops of
// pair_kernels.h on the path chosen once per call, split over threads by the index whose sums
// a loop forms: each sum is formed by one thread, over the other index in ascending order, so
// neither the path nor the thread count can change a bit. The O(n) sums (S_g, T2) stay serial.
// Memory stays linear in n: the second pass computes its kernel values afresh instead of
// keeping those of the first.
#include <algorithm>
#include <utility>
#include <vector>

#include "columns.h"
#include "pair_kernels.h"
#include "parallel.h"
#include "run_trace.h"

namespace nlgc {
namespace detail {
namespace {

using Column = std::vector<double>;

// The pair loops of the path in force. The vector exp runs on the exp path in force
// (exp_select.h): a 4-wide pattern that the self-check found to match the platform's exp, or
// the platform's exp itself when neither does.
template <int W>
const PairKernels<W>& kernels_in_force() {
  switch (current_code_path()) {
    case CodePath::Scalar: return scalar_kernels<W>();
    case CodePath::Avx2: return avx2_kernels<W>(ExpPath::Scalar);
    case CodePath::Avx2VectorExp: return avx2_kernels<W>(current_exp_path());
  }
  return scalar_kernels<W>();
}

// Blocks of rows (or columns) handed to the threads. About 32 blocks per thread, so that a
// thread that starts late or shares its core with other work is evened out and the others
// wait at the end of a loop for one short block at most (with four other busy processes on 15
// cores, n = 3000 on 15 threads took 0.044 s a run, against 0.055 s with 8 blocks per thread);
// at least 4096 pairs per block (16384 kernel values, some 30 us of work) where handing out a
// block costs about 1 us; and a multiple of kMaxLanes, so every block starts on a vector.
struct Blocks {
  int size;
  int count;
  int end;  // the last block ends here: n rounded up to the kernels' width
};

Blocks blocks_for(int n, int threads, int width) {
  const int by_balance = n / (32 * threads);
  const int by_overhead = 4096 / std::max(n, 1);
  int size = std::max({by_balance, by_overhead, 1});
  size = (size + kMaxLanes - 1) / kMaxLanes * kMaxLanes;
  const int end = (n + width - 1) / width * width;
  return {size, (end + size - 1) / size, end};
}

// A copy of the first n values, followed by zeros up to padded_count(n).
Column padded_copy(const double* values, int n) {
  Column column(static_cast<std::size_t>(padded_count(n)), 0.0);
  std::copy(values, values + n, column.begin());
  return column;
}

template <std::size_t Size>
std::array<const double*, Size> pointers(const std::array<Column, Size>& columns) {
  std::array<const double*, Size> p;
  for (std::size_t c = 0; c < Size; ++c) p[c] = columns[c].data();
  return p;
}

template <std::size_t Size>
std::array<double*, Size> pointers(std::array<Column, Size>& columns) {
  std::array<double*, Size> p;
  for (std::size_t c = 0; c < Size; ++c) p[c] = columns[c].data();
  return p;
}

// The shared arrays normally hold N >= n entries (the driver sizes them); a caller that gave
// less room gets it here rather than a write past the end.
void make_room(std::vector<double>& v, int n) {
  if (v.size() < static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
}

}  // namespace

template <int W>
void redun_impl(const Columns<W>& obs, int count, double EPS) {
  constexpr int kC = kCoords<W>;
  const int m = std::max(count, 0);  // a negative count is treated as an empty run
  make_room(h, m);
  for (auto& a : A) make_room(a, m);

  Q = 0.0;
  T2 = 0.0;
  n = m;

  const PairKernels<W>& kernels = kernels_in_force<W>();
  const int threads = available_threads(requested_threads());
  const Blocks blocks = blocks_for(m, threads, kernels.width);
  const std::size_t padded = static_cast<std::size_t>(padded_count(m));
  int team = 0;

  std::array<Column, kC> unsharp;
  for (int c = 0; c < kC; ++c) unsharp[c] = padded_copy(obs[c], m);
  const auto unsharp_p = pointers(unsharp);

  // Sharpening, by point j.
  std::array<Column, kC> sharp;
  for (auto& column : sharp) column.assign(padded, 0.0);
  {
    const double e2 = eps2, c2 = C2;
    team = std::max(team, for_each_block(blocks.count, threads, [&](int b) {
                      const int begin = b * blocks.size;
                      const int end = std::min(begin + blocks.size, blocks.end);
                      std::array<double*, kC> out;
                      for (int c = 0; c < kC; ++c) out[c] = sharp[c].data() + begin;
                      kernels.sharpen(unsharp_p.data(), m, e2, c2, begin, end, out.data());
                    }));
  }
  const auto sharp_p = pointers(std::as_const(sharp));

  // First pass, by row i: the kernel sums behind f_g(i).
  std::array<Column, kGroups> f;
  for (auto& fg : f) fg.assign(padded, 0.0);
  {
    const auto sums = pointers(f);
    team = std::max(team, for_each_block(blocks.count, threads, [&](int b) {
                      const int begin = b * blocks.size;
                      const int end = std::min(begin + blocks.size, blocks.end);
                      kernels.densities(unsharp_p.data(), sharp_p.data(), m, EPS, begin, end,
                                        sums.data());
                    }));
  }
  // The densities and the first contribution to h[i] (h[i] starts from 0).
  Column projection(padded, 0.0);
  const double pairs_per_row = static_cast<double>(m - 1);
  for (int i = 0; i < m; ++i) {
    for (int g = 0; g < kGroups; ++g) f[g][i] = f[g][i] / pairs_per_row;
    projection[i] = 0.0 + ((f[YW][i] * f[XYZW][i] - f[YZW][i] * f[XYW][i]) * 2.0) / 6.0;
  }

  // Second pass, by receiving column j: every h[j] takes the cross terms of i = 0, 1, ... in
  // turn, the same order as a loop with i outermost would give it.
  {
    const auto f_p = pointers(std::as_const(f));
    double* hp = projection.data();
    team = std::max(team, for_each_block(blocks.count, threads, [&](int b) {
                      const int begin = b * blocks.size;
                      const int end = std::min(begin + blocks.size, blocks.end);
                      kernels.cross(unsharp_p.data(), sharp_p.data(), f_p.data(), m, EPS, begin,
                                    end, hp);
                    }));
  }

  // The serial sums over i, in ascending order.
  double S[kGroups] = {0.0, 0.0, 0.0, 0.0};
  const double count_d = static_cast<double>(m);
  for (int i = 0; i < m; ++i) {
    for (int g = 0; g < kGroups; ++g) S[g] = S[g] + count_d * f[g][i];
    T2 = T2 + (f[YW][i] * f[XYZW][i] - f[XYW][i] * f[YZW][i]);
  }
  T2 = T2 / count_d;
  for (int i = 0; i < m; ++i) h[i] = projection[i] - T2;

  Q = S[XYZW] / S[XYW] - S[YZW] / S[YW];
  const double pairs = static_cast<double>(m * (m - 1));
  for (int g = 0; g < kGroups; ++g) C[g] = S[g] / pairs;
  for (int g = 0; g < kGroups; ++g)
    for (int i = 0; i < m; ++i) A[g][i] = f[g][i] - C[g];

  record_run({kernels.path, kernels.exp, team});
}

template void redun_impl<1>(const Columns<1>&, int, double);
template void redun_impl<2>(const Columns<2>&, int, double);

}  // namespace detail

// Here, beside the only parallel loops, so that it says how they were built.
bool built_with_threads() {
#ifdef _OPENMP
  return true;
#else
  return false;
#endif
}

void redun(const double* x, const double* y, const double* z, const double* q, int n,
           double EPS) {
  detail::redun_impl<1>({x, y, z, q}, n, EPS);
}

void redun(const double* x, const double* y, const double* z, const double* q,
           const double* u, int n, double EPS) {
  detail::redun_impl<2>({x, y, z, q, u}, n, EPS);
}

}  // namespace nlgc
