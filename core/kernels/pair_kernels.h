// Internal to the core: the pair loops of the sharpening and of the two kernel passes, behind
// one table of function pointers per implementation and shape.
//
// The loops are written once, in pair_loops.inc, over a lane type and a shape, and compiled
// per target: pair_kernels_scalar.cpp (one lane, plain x86-64), pair_kernels_avx2.cpp
// (four lanes, AVX2) and pair_kernels_avx512.cpp (eight lanes, AVX-512), the vector exps' loops
// of fixed shape in parts of their own (*_fixed.cpp). Each implementation's row in the table
// of implementation.cpp points at its function below; a test picks one table per call
// (kernels_for); the thread partition lives in the statistics layer (kernel_sums.cpp).
//
// A loop runs over a block of the index whose sums it forms, one lane per index, and over the
// other index in ascending order inside, so every sum takes its terms in the order of the
// straightforward loops. Blocks start at a multiple of the table's width and may end past n up
// to the next multiple: the columns they read and write hold padded_count(n) entries, and a
// padding lane only ever forms sums of its own, which nobody reads.
//
// The inner loops stream the other index's columns: the exponentials, not the memory, bound
// them. The sharpening can also run in square tiles of pairs of blocks (sharpen_tile), whose
// pairs' weights serve both points: it forms about half the exps. Each point's sums still take
// their terms in ascending order of the other index as long as the tiles (I, J), I <= J, that
// hold a point run in ascending order of the other block: (0, P), (1, P), ..., (P, P),
// (P, P + 1), ... for the points of block P. Without sharpening the two passes' kernel values
// are symmetric too, and run in such tiles as well (density_tile, cross_tile).
//
// All kernels are thread-safe: they read their inputs and write only their own block.
#pragma once

#include <cstddef>

#include "kernels/implementation.h"
#include "kernels/shape.h"

namespace nlgc::kernels {

// Lanes of the widest implementation; every padded column is a multiple of it long.
inline constexpr int kMaxLanes = 8;

inline int padded_count(int n) { return (n + kMaxLanes - 1) / kMaxLanes * kMaxLanes; }

// The doubles a sharpening tile of rows x columns points works in: its weights, and a strip of
// one vector of points' weights before they are transposed.
inline std::size_t tile_doubles(int rows, int columns) {
  return static_cast<std::size_t>(rows) * (static_cast<std::size_t>(columns) + kMaxLanes);
}

// The doubles a tile of the passes without sharpening works in (density_tile, cross_tile):
// `values` kernel values of each pair, and a strip of them for one vector of points.
inline std::size_t pass_tile_doubles(int values, int rows, int columns) {
  return static_cast<std::size_t>(values) * tile_doubles(rows, columns);
}

struct PairKernels {
  int width;  // lanes per vector; blocks start at multiples of it

  // Sharpened coordinates of the points j in [j0, j1): out[c][j - j0] for every coordinate c
  // (relative to the block, so that a single point can be sharpened into a local array).
  void (*sharpen)(const Layout& layout, const double* const* obs, int n, double eps2, double C2,
                  int j0, int j1, double* const* out);

  // The sharpening terms between the points of two blocks [i0, i1) and [j0, j1), i0 < j0 or
  // the same block twice (i0 == j0, i1 == j1), added to the running sums num[c][.] and den[.]
  // of the points of both: every point takes the terms of the other block's observations in
  // ascending order (of its own block's, its own included, for a diagonal tile). The blocks
  // start at multiples of the width and hold a multiple of it, up to padded_count(n). weights:
  // room for tile_doubles(i1 - i0, j1 - j0) doubles, which the call overwrites. The sharpened
  // coordinate of j is then (C2 * num[c][j]) / den[j] + obs[c][j], as in sharpen.
  void (*sharpen_tile)(const Layout& layout, const double* const* obs, int n, double eps2,
                       int i0, int i1, int j0, int j1, double* const* num, double* den,
                       double* weights);

  // First pass over the rows i in [i0, i1): sums[g][i] = the sum over j != i, ascending, of
  // exp(-D_g(i, j) / ((EPS + EPS) * EPS)), not yet divided by n - 1.
  void (*densities)(const Layout& layout, const double* const* obs, const double* const* sharp,
                    int n, double EPS, int i0, int i1, double* const* sums);

  // Second pass over the columns j in [j0, j1): h[j] receives the cross terms of every i != j,
  // ascending, with the kernel values exp(((-D_g(i, j) / EPS) / EPS) / 2), the final
  // densities f[g][i] and the divisor 6 (n - 1).
  void (*cross)(const Layout& layout, const double* const* obs, const double* const* sharp,
                const double* const* f, int n, double EPS, double divisor, int j0, int j1,
                double* h);

  // Without sharpening, the passes in tiles of pairs of blocks [i0, i1) and [j0, j1), i0 < j0
  // or the same block twice, as sharpen_tile: each pair's kernel values formed once serve both
  // points, whose running sums (sums[g][.], h[.]) take the other block's terms in ascending
  // order. Blocks as for sharpen_tile; values: room for pass_tile_doubles(groups, i1 - i0,
  // j1 - j0) doubles (groups: 4, or 2 for density_tile_with_cause), which the call
  // overwrites. density_tile forms every group's sums, density_tile_with_cause those of
  // kJoint and kPast alone; cross_tile adds to h what cross does.
  void (*density_tile)(const Layout& layout, const double* const* obs, int n, double EPS,
                       int i0, int i1, int j0, int j1, double* const* sums, double* values);
  void (*density_tile_with_cause)(const Layout& layout, const double* const* obs, int n,
                                  double EPS, int i0, int i1, int j0, int j1,
                                  double* const* sums, double* values);
  void (*cross_tile)(const Layout& layout, const double* const* obs, const double* const* f,
                     int n, double EPS, double divisor, int i0, int i1, int j0, int j1,
                     double* h, double* values);
};

// The table of an implementation for a layout; the implementation must run on this CPU
// (runs_here) and the layout have at most kMaxCoords coordinates.
const PairKernels& kernels_for(Implementation implementation, const Layout& layout);

// The tables of each implementation, defined in the file of its instruction set.
const PairKernels& scalar_kernels(const Layout& layout);
const PairKernels& avx2_platform_exp_kernels(const Layout& layout);
const PairKernels& avx2_vexp_unfused_kernels(const Layout& layout);
const PairKernels& avx2_vexp_fused_kernels(const Layout& layout);
const PairKernels& avx512_vexp_unfused_kernels(const Layout& layout);
const PairKernels& avx512_vexp_fused_kernels(const Layout& layout);

}  // namespace nlgc::kernels
