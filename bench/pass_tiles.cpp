// Without sharpening, the two kernel passes of one test on one thread: by rows (each ordered
// pair's kernel values formed for its own row) against the tiles of pairs of blocks whose
// kernel values serve both points, in turn, best of R each, for d = 3 to 8 on the
// implementation in force (NLGC_IMPLEMENTATION forces one). The ideal ratio is about 1/2: the
// tiles form half the exps, and add the terms of their second side from memory. Every row
// checks that both give the same bits.
//
//   nlgc_pass_tiles [--N N] [--repeat R] [--tile P]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernels/implementation.h"
#include "kernels/pair_kernels.h"
#include "load_average.h"

namespace {

namespace kernels = nlgc::kernels;
using Column = std::vector<double>;

struct Passes {
  Column h;
  std::vector<Column> f;
};

// Both passes over n observations as the kernel sums run them: the first pass's sums, the
// densities and the first contributions to h, then the cross terms.
Passes run_passes(const kernels::PairKernels& k, const kernels::Layout& layout,
                  const std::vector<const double*>& obs, int n, double EPS, int tile) {
  const int end = (n + k.width - 1) / k.width * k.width;
  const std::size_t padded = static_cast<std::size_t>(kernels::padded_count(n));
  Passes p;
  p.f.assign(kernels::kGroups, Column(padded, 0.0));
  double* sums[kernels::kGroups];
  for (int g = 0; g < kernels::kGroups; ++g) sums[g] = p.f[g].data();
  Column values;
  auto tiles = [&](const std::function<void(int, int, int, int)>& body) {
    for (int i0 = 0; i0 < end; i0 += tile)
      for (int j0 = i0; j0 < end; j0 += tile)
        body(i0, std::min(i0 + tile, end), j0, std::min(j0 + tile, end));
  };
  if (tile > 0) {
    values.assign(kernels::pass_tile_doubles(kernels::kGroups, tile, tile), 0.0);
    tiles([&](int i0, int i1, int j0, int j1) {
      k.density_tile(layout, obs.data(), n, EPS, i0, i1, j0, j1, sums, values.data());
    });
  } else {
    k.densities(layout, obs.data(), obs.data(), n, EPS, 0, end, sums);
  }
  p.h.assign(padded, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int g = 0; g < kernels::kGroups; ++g) p.f[g][i] = p.f[g][i] / static_cast<double>(n - 1);
    p.h[i] = 0.0 + ((p.f[3][i] * p.f[0][i] - p.f[2][i] * p.f[1][i]) * 2.0) / 6.0;
  }
  const double* f[kernels::kGroups];
  for (int g = 0; g < kernels::kGroups; ++g) f[g] = p.f[g].data();
  const double divisor = static_cast<double>(std::int64_t{6} * (n - 1));
  if (tile > 0) {
    tiles([&](int i0, int i1, int j0, int j1) {
      k.cross_tile(layout, obs.data(), f, n, EPS, divisor, i0, i1, j0, j1, p.h.data(),
                   values.data());
    });
  } else {
    k.cross(layout, obs.data(), obs.data(), f, n, EPS, divisor, 0, end, p.h.data());
  }
  return p;
}

double seconds_of(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--N N] [--repeat R] [--tile P]\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int N = 3000, repeat = 5, tile = 64;
  for (int a = 1; a < argc; a += 2) {
    if (a + 1 >= argc) return usage(argv[0]);
    const int value = std::atoi(argv[a + 1]);
    if (std::strcmp(argv[a], "--N") == 0) N = value;
    else if (std::strcmp(argv[a], "--repeat") == 0) repeat = value;
    else if (std::strcmp(argv[a], "--tile") == 0) tile = value;
    else return usage(argv[0]);
  }
  if (N < 3 || repeat < 1 || tile < kernels::kMaxLanes || tile % kernels::kMaxLanes != 0)
    return usage(argv[0]);

  const kernels::Implementation implementation = kernels::implementation_in_force();
  std::printf("without sharpening, both passes on one thread (%s), N = %d, tiles of %d points, "
              "best of %d in turn; load average %s\n",
              kernels::implementation_name(implementation), N, tile, repeat,
              nlgc_bench::load_average().c_str());
  std::printf("%-48s %3s %10s %10s %8s\n", "configuration", "d", "rows s", "tiles s",
              "tiles/rows");
  const struct {
    const char* label;
    kernels::Layout layout;
  } rows[] = {
      {"bivariate, lag 1", {1, 1, 0}},
      {"one conditioning series, lag 1", {1, 1, 1}},
      {"two conditioning series, lag 1", {1, 1, 2}},
      {"cause lag 2, one conditioning series", {2, 1, 1}},
      {"three conditioning series, lag 1", {1, 1, 3}},
      {"lags 2 and 2, two conditioning series at lag 1", {2, 2, 2}},
      {"lags 2 and 2, conditioning lags 2 and 1", {2, 2, 3}},
  };
  bool same = true;
  for (const auto& row : rows) {
    const kernels::Layout& layout = row.layout;
    const int n = N - 1;
    std::mt19937_64 engine(20240611u + static_cast<unsigned>(layout.coords()));
    std::normal_distribution<double> normal;
    std::vector<Column> columns(static_cast<std::size_t>(layout.coords()),
                                Column(static_cast<std::size_t>(kernels::padded_count(n)), 0.0));
    for (Column& column : columns)
      for (int i = 0; i < n; ++i) column[i] = normal(engine);
    std::vector<const double*> obs;
    for (const Column& column : columns) obs.push_back(column.data());
    const double EPS = 2.4 * std::pow(static_cast<double>(N), -2.0 / (layout.coords() + 8));
    const kernels::PairKernels& k = kernels::kernels_for(implementation, layout);
    Passes by_rows, by_tiles;
    double rows_s = 1e300, tiles_s = 1e300;
    for (int r = 0; r < repeat; ++r) {
      rows_s = std::min(rows_s, seconds_of([&] { by_rows = run_passes(k, layout, obs, n, EPS, 0); }));
      tiles_s = std::min(tiles_s,
                         seconds_of([&] { by_tiles = run_passes(k, layout, obs, n, EPS, tile); }));
    }
    // The first n entries: padding lanes form sums of their own, which nobody reads.
    const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(n);
    bool row_same = std::memcmp(by_rows.h.data(), by_tiles.h.data(), bytes) == 0;
    for (int g = 0; g < kernels::kGroups; ++g)
      row_same = row_same && std::memcmp(by_rows.f[g].data(), by_tiles.f[g].data(), bytes) == 0;
    same = same && row_same;
    std::printf("%-48s %3d %10.4f %10.4f %8.3f%s\n", row.label, layout.coords(), rows_s, tiles_s,
                tiles_s / rows_s, row_same ? "" : "  (bits differ)");
  }
  return same ? 0 : 1;
}
