// Marginal transforms: standardisation and uniform scores, each in place on one series.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "nlgc.h"

namespace nlgc {

namespace {

// Scale of the uniform scores: sqrt(12) = 3.4641016151377544 cut to ten significant digits.
// The scores are formed with this shorter value (about 1.4e-10 below the root), and their
// last bits follow it.
constexpr double kUniformScale = 3.464101615;

std::size_t count_of(int n) { return static_cast<std::size_t>(std::max(n, 0)); }

}  // namespace

// One pass for the moments, one for the update. The variance is the mean of squares minus
// the squared mean, so a large offset beside a small spread cancels (to 0 or below), and the
// result is then infinite or NaN; nothing guards against it.
void normalise(double* series, int n) {
  if (n <= 0) return;
  double sum = 0.0;
  double sumsq = 0.0;
  for (int t = 0; t < n; ++t) {
    sum = series[t] + sum;
    sumsq = series[t] * series[t] + sumsq;
  }
  const double count = static_cast<double>(n);
  const double mean = sum / count;
  const double meansq = sumsq / count;
  const double var = meansq - mean * mean;
  const double sd = std::sqrt(var);
  for (int t = 0; t < n; ++t) series[t] = (series[t] - mean) / sd;
}

// Stable ascending insertion sort carrying each value's starting position. The strict '>'
// keeps equal values (-0.0 and +0.0 included) in their order, and since every comparison with
// a NaN is false, a NaN stays where it is and splits the series into stretches sorted apart.
void InsertionSort(double* values, int* rank, int n) {
  std::vector<int> idx(count_of(n));
  for (int k = 0; k < n; ++k) idx[k] = k;
  for (int i = 1; i < n; ++i) {
    const double key = values[i];
    int j = i - 1;
    while (j >= 0 && values[j] > key) {
      values[j + 1] = values[j];
      idx[j + 1] = idx[j];
      j = j - 1;
    }
    values[j + 1] = key;
    idx[j + 1] = i;
  }
  for (int k = 0; k < n; ++k) rank[idx[k]] = k;
}

// Every value becomes (rank / n) * scale; the division comes first, since the other order
// differs in the last bit for many ranks. Ties are ranked by position.
//
// Without a NaN, '<' orders the values strictly and weakly, and a stable sort's order is then
// unique: a merge sort gives the insertion sort's ranks in n log n comparisons instead of up
// to n^2 / 2 moves (at n = 15000 about 60 ms per series, as long as a whole kernel pass on all
// cores). A NaN, which no '<' orders, keeps the insertion sort and its stretches.
void uniform(double* series, int n) {
  std::vector<int> rank(count_of(n));
  if (std::any_of(series, series + std::max(n, 0), [](double v) { return std::isnan(v); })) {
    InsertionSort(series, rank.data(), n);
  } else {
    std::vector<int> order(count_of(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [series](int a, int b) { return series[a] < series[b]; });
    for (int k = 0; k < n; ++k) rank[order[k]] = k;
  }
  const double count = static_cast<double>(n);
  for (int t = 0; t < n; ++t) series[t] = (static_cast<double>(rank[t]) / count) * kUniformScale;
}

}  // namespace nlgc
