// The O(n^2) work of a test (sharpening, first and second pass) runs in the pair loops of
// pair_kernels.h on the implementation chosen once per call. The two passes are split over the
// team by the index whose sums a loop forms: each sum is formed by one thread, over the other
// index in ascending order. So does the sharpening on several threads; on one it runs in tiles
// of pairs of blocks of points, each point's sums carried from tile to tile in ascending order
// of the other index. So neither the implementation nor the thread count can change a bit.
// The O(n) sums (S_g, T2) stay serial. Memory stays linear in n: the second pass computes its
// kernel values afresh instead of keeping those of the first, and the sharpening keeps one
// tile's weights.
//
// Without sharpening, on one thread, both passes run in tiles of pairs of blocks as the
// sharpening does, each pair's kernel values formed once for both points (pair_kernels.h); on
// several they stay by blocks of rows, for the reason the sharpening does.
//
// Without sharpening the first pass's sums of the groups without the cause read no cause
// coordinate: a surrogate, which differs from its observed run in the cause columns only,
// takes them from the observed run (CauseFreeSums) and, in the tiles of one thread, forms the
// other two groups alone, half the first pass's exps. Each group's sums are formed on their
// own (pair_loops.inc), so the shared ones have the bits of the surrogate's own.
#include "stats/kernel_sums.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>

#include "nlgc/error.hpp"
#include "kernels/pair_kernels.h"
#include "kernels/thread_team.h"

namespace nlgc::stats {
namespace {

using Column = std::vector<double>;

// Blocks of rows (or columns) handed to the threads. About 32 blocks per thread, so that a
// thread that starts late or shares its core with other work is evened out and the others
// wait at the end of a loop for one short block at most; at least 4096 pairs per block, so
// that handing out a block is small beside its work; and a multiple of kernels::kMaxLanes, so
// every block starts on a vector.
struct Blocks {
  int size;
  int count;
  int end;  // the last block ends here: n rounded up to the kernels' width
};

// Pairs of a loop that a thread must get to be worth waking: on fewer, waking a worker and
// waiting for it at the end cost more than the work it takes over.
constexpr long long kPairsPerThread = 16384;

// Points per block of the sharpening's tiles: every tile starts its pipeline afresh, and its
// weights stay in the nearest caches.
constexpr int kTilePoints = 128;

// Points per block of the passes' tiles without sharpening: a tile keeps four kernel values
// per pair, 64 x 64 of them in 128 KiB.
constexpr int kPassTilePoints = 64;

}  // namespace

int threads_worth(int n, int team) {
  const long long pairs = static_cast<long long>(n) * n;
  return static_cast<int>(std::clamp<long long>(pairs / kPairsPerThread, 1, std::max(team, 1)));
}

namespace {

Blocks blocks_for(int n, int threads, int width) {
  const int by_balance = n / (32 * threads);
  const int by_overhead = 4096 / std::max(n, 1);
  int size = std::max({by_balance, by_overhead, 1});
  size = (size + kernels::kMaxLanes - 1) / kernels::kMaxLanes * kernels::kMaxLanes;
  const int end = (n + width - 1) / width * width;
  return {size, (end + size - 1) / size, end};
}

// A copy of the first n values, followed by zeros up to kernels::padded_count(n).
Column padded_copy(const double* values, int n) {
  Column column(static_cast<std::size_t>(kernels::padded_count(n)), 0.0);
  std::copy(values, values + n, column.begin());
  return column;
}

template <class Columns>
auto pointers(Columns& columns) {
  using Pointer = decltype(columns[0].data());
  std::vector<Pointer> p;
  p.reserve(columns.size());
  for (auto& column : columns) p.push_back(column.data());
  return p;
}

// The sharpened columns through the tiles of pair_kernels.h, on the calling thread: the rows
// of tiles I = 0, 1, ... in turn, each from J = I up, which gives every point of block P its
// tiles in the order (0, P), (1, P), ..., (P, P), (P, P + 1), ... `run_rows` runs body(I) for
// every row in ascending order.
template <class RunRows>
void sharpen_by_tiles(const kernels::PairKernels& kernels, const kernels::Layout& layout,
                      const double* const* obs, int n, double eps2, double C2, int end,
                      const RunRows& run_rows, std::vector<Column>& sharp) {
  const int d = layout.coords();
  const std::size_t padded = static_cast<std::size_t>(kernels::padded_count(n));
  const int size = kTilePoints;
  const int count = (end + size - 1) / size;
  std::vector<Column> num(static_cast<std::size_t>(d), Column(padded, 0.0));
  Column den(padded, 0.0);
  const auto num_p = pointers(num);
  Column weights(kernels::tile_doubles(size, size), 0.0);
  run_rows(count, [&](int I) {
    const int i0 = I * size, i1 = std::min(i0 + size, end);
    for (int j0 = i0; j0 < end; j0 += size)
      kernels.sharpen_tile(layout, obs, n, eps2, i0, i1, j0, std::min(j0 + size, end),
                           num_p.data(), den.data(), weights.data());
  });
  for (int c = 0; c < d; ++c)
    for (int j = 0; j < n; ++j) sharp[c][j] = (C2 * num[c][j]) / den[j] + obs[c][j];
}

}  // namespace

namespace {

// The loops of one test on its team: blocks of rows handed out in turn, the largest team one
// of them had, and a cancel between blocks.
class Loops {
 public:
  Loops(const kernels::PairKernels& kernels, int n, const RunContext& context)
      : team_(context.team),
        context_(context),
        useful_(threads_worth(n, team_.size())),
        blocks_(blocks_for(n, useful_, kernels.width)) {}
  Loops(const Loops&) = delete;
  Loops& operator=(const Loops&) = delete;

  // Notes the largest team one of the loops had in the test's tally.
  void finish() const { context_.tally.note(threads_); }

  int useful() const { return useful_; }
  const Blocks& blocks() const { return blocks_; }

  // body(b) for b = 0 .. count - 1, on the threads worth waking.
  void each(int count, const std::function<void(int)>& body) {
    int size = 1;
    if (!team_.for_each_block(count, body, context_.cancel, &size, useful_))
      throw Error(ErrorCode::cancelled, "the test was cancelled");
    threads_ = std::max(threads_, size);
  }
  // body(begin, end) for every block of rows.
  void rows(const std::function<void(int begin, int end)>& body) {
    each(blocks_.count, [&](int b) {
      const int begin = b * blocks_.size;
      body(begin, std::min(begin + blocks_.size, blocks_.end));
    });
  }

 private:
  kernels::ThreadTeam& team_;
  const RunContext& context_;
  int useful_;
  Blocks blocks_;
  int threads_ = 1;
};

// body(i0, i1, j0, j1) for the tiles (I, J), I <= J, of blocks of `size` points up to `end`,
// on one thread: the rows I = 0, 1, ... in turn, each from J = I up, so that the points of
// block P meet their tiles in the order (0, P), (1, P), ..., (P, P), (P, P + 1), ...
template <class Body>
void for_each_tile(Loops& loops, int end, int size, const Body& body) {
  loops.each((end + size - 1) / size, [&](int I) {
    const int i0 = I * size, i1 = std::min(i0 + size, end);
    for (int j0 = i0; j0 < end; j0 += size) body(i0, i1, j0, std::min(j0 + size, end));
  });
}

std::vector<Column> padded_columns(const std::vector<const double*>& columns, int d, int n) {
  std::vector<Column> out;
  out.reserve(static_cast<std::size_t>(d));
  for (int c = 0; c < d; ++c) out.push_back(padded_copy(columns[c], n));
  return out;
}

}  // namespace

double sharpening_factor(double EPS, double eps2) {
  return (EPS * EPS) / ((eps2 + eps2) * eps2);
}

double cross_divisor(int n) { return static_cast<double>(std::int64_t{6} * (n - 1)); }

void divide_first_pass(double* const* sums, int n) {
  const double pairs_per_row = static_cast<double>(n - 1);
  for (int i = 0; i < n; ++i)
    for (int g = 0; g < kernels::kGroups; ++g) sums[g][i] = sums[g][i] / pairs_per_row;
}

double projection_start(const double* const* f, int i) {
  return 0.0 + ((f[kernels::kConditioning][i] * f[kernels::kJoint][i] -
                 f[kernels::kWithoutCause][i] * f[kernels::kPast][i]) * 2.0) / 6.0;
}

KernelSums sums_from_passes(const double* const* f, const double* projection, int n) {
  // The serial sums over i, in ascending order.
  KernelSums out;
  double S[kernels::kGroups] = {0.0, 0.0, 0.0, 0.0};
  const double count = static_cast<double>(n);
  for (int i = 0; i < n; ++i) {
    for (int g = 0; g < kernels::kGroups; ++g) S[g] = S[g] + count * f[g][i];
    out.T2 = out.T2 + (f[kernels::kConditioning][i] * f[kernels::kJoint][i] - f[kernels::kPast][i] * f[kernels::kWithoutCause][i]);
  }
  out.T2 = out.T2 / count;
  out.h.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.h[i] = projection[i] - out.T2;

  out.HJ = S[kernels::kJoint] / S[kernels::kPast] - S[kernels::kWithoutCause] / S[kernels::kConditioning];
  const double pairs = static_cast<double>(static_cast<std::int64_t>(n) * (n - 1));
  for (int g = 0; g < kernels::kGroups; ++g) out.C[g] = S[g] / pairs;
  for (int g = 0; g < kernels::kGroups; ++g) {
    out.A[g].resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.A[g][i] = f[g][i] - out.C[g];
  }

  return out;
}

CauseFreeSums cause_free_sums(const kernels::Layout& layout,
                              const std::vector<const double*>& columns, int n, double EPS,
                              const RunContext& context) {
  const kernels::PairKernels& kernels = context.implementation.kernels(layout);
  const std::size_t padded = static_cast<std::size_t>(kernels::padded_count(n));
  const std::vector<Column> unsharp = padded_columns(columns, layout.coords(), n);
  const auto unsharp_p = pointers(unsharp);
  CauseFreeSums out;
  out.without_cause.assign(padded, 0.0);
  out.conditioning.assign(padded, 0.0);
  // All four groups, of which two are kept: one loop less to compile per layout, and the
  // surrogates that share them pay for the two others many times over.
  std::vector<Column> with_cause(2, Column(padded, 0.0));
  double* sums[kernels::kGroups] = {with_cause[0].data(), with_cause[1].data(),
                                    out.without_cause.data(), out.conditioning.data()};
  Loops loops(kernels, n, context);
  loops.rows([&](int begin, int end) {
    kernels.densities(layout, unsharp_p.data(), unsharp_p.data(), n, EPS, begin, end, sums);
  });
  loops.finish();
  return out;
}

KernelSums kernel_sums(const kernels::Layout& layout, const std::vector<const double*>& columns,
                       int n, const Bandwidth& bandwidth, const RunContext& context,
                       const CauseFreeSums* shared) {
  const int d = layout.coords();
  const double EPS = bandwidth.test;
  const double eps2 = bandwidth.sharpening;
  const kernels::PairKernels& kernels = context.implementation.kernels(layout);
  const std::size_t padded = static_cast<std::size_t>(kernels::padded_count(n));
  if (shared != nullptr && (eps2 != 0.0 || shared->without_cause.size() != padded ||
                            shared->conditioning.size() != padded))
    throw std::logic_error("kernel_sums: shared sums without the cause need no sharpening "
                           "and one entry per padded observation");
  Loops loops(kernels, n, context);
  const int useful = loops.useful();
  const Blocks blocks = loops.blocks();
  auto run_each = [&](int count, const std::function<void(int)>& body) {
    loops.each(count, body);
  };
  auto run = [&](const std::function<void(int begin, int end)>& body) { loops.rows(body); };

  const std::vector<Column> unsharp = padded_columns(columns, d, n);
  const auto unsharp_p = pointers(unsharp);

  // Sharpening. On one thread by tiles, each pair's weight formed once for both points; on
  // several by point j, every point's weight formed on its own side: the tiles would run as a
  // wavefront of anti-diagonals, each tile waiting for two others, and the benchmark showed
  // that much slower than the blocks of points on the whole team (docs/speed.md).
  std::vector<Column> sharp;
  if (eps2 != 0.0) {
    const double C2 = sharpening_factor(EPS, eps2);
    sharp.assign(static_cast<std::size_t>(d), Column(padded, 0.0));
    if (useful == 1) {
      sharpen_by_tiles(kernels, layout, unsharp_p.data(), n, eps2, C2, blocks.end, run_each,
                       sharp);
    } else {
      run([&](int begin, int end) {
        std::vector<double*> out(static_cast<std::size_t>(d));
        for (int c = 0; c < d; ++c) out[c] = sharp[c].data() + begin;
        kernels.sharpen(layout, unsharp_p.data(), n, eps2, C2, begin, end, out.data());
      });
    }
  }
  const auto sharp_p = eps2 != 0.0 ? pointers(std::as_const(sharp)) : unsharp_p;

  // Without sharpening, on one thread, both passes run in tiles whose pairs' kernel values
  // serve both points (pair_kernels.h): about half the exps. The shared sums serve the tiles;
  // by rows the pass forms every group (the same bits).
  const bool tiled = eps2 == 0.0 && useful == 1;
  const bool sharing = tiled && shared != nullptr;

  // First pass, by row i: the kernel sums behind f_g(i); with shared sums, those of the
  // groups with the cause alone.
  std::array<Column, kernels::kGroups> f;
  for (Column& fg : f) fg.assign(padded, 0.0);
  if (sharing) {
    f[kernels::kWithoutCause] = shared->without_cause;
    f[kernels::kConditioning] = shared->conditioning;
  }
  Column values;
  if (tiled)
    values.assign(kernels::pass_tile_doubles(kernels::kGroups, kPassTilePoints, kPassTilePoints),
                  0.0);
  {
    const auto sums = pointers(f);
    if (tiled) {
      const auto tile = sharing ? kernels.density_tile_with_cause : kernels.density_tile;
      for_each_tile(loops, blocks.end, kPassTilePoints, [&](int i0, int i1, int j0, int j1) {
        tile(layout, unsharp_p.data(), n, EPS, i0, i1, j0, j1, sums.data(), values.data());
      });
    } else {
      run([&](int begin, int end) {
        kernels.densities(layout, unsharp_p.data(), sharp_p.data(), n, EPS, begin, end,
                          sums.data());
      });
    }
  }
  // The densities and the first contribution to h[i] (h[i] starts from 0).
  Column projection(padded, 0.0);
  {
    const auto sums = pointers(f);
    divide_first_pass(sums.data(), n);
    const auto f_p = pointers(std::as_const(f));
    for (int i = 0; i < n; ++i) projection[i] = projection_start(f_p.data(), i);
  }

  // Second pass, by receiving column j: every h[j] takes the cross terms of i = 0, 1, ... in
  // turn, the same order as a loop with i outermost would give it.
  {
    const auto f_p = pointers(std::as_const(f));
    const double divisor = cross_divisor(n);
    double* hp = projection.data();
    if (tiled) {
      for_each_tile(loops, blocks.end, kPassTilePoints, [&](int i0, int i1, int j0, int j1) {
        kernels.cross_tile(layout, unsharp_p.data(), f_p.data(), n, EPS, divisor, i0, i1, j0,
                           j1, hp, values.data());
      });
    } else {
      run([&](int begin, int end) {
        kernels.cross(layout, unsharp_p.data(), sharp_p.data(), f_p.data(), n, EPS, divisor,
                      begin, end, hp);
      });
    }
  }

  loops.finish();
  const auto f_p = pointers(std::as_const(f));
  return sums_from_passes(f_p.data(), projection.data(), n);
}

}  // namespace nlgc::stats
