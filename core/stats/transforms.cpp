// Marginal transforms: standardisation and uniform scores, each in place on one column, and
// the first differences of a series.
#include "stats/transforms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace nlgc::stats {

namespace {

// Scale of the uniform scores: sqrt(12) = 3.4641016151377544 cut to ten significant digits.
// The scores are formed with this shorter value (about 1.4e-10 below the root), and their
// last bits follow it.
constexpr double kUniformScale = 3.464101615;

// 2^-40: a variance below this share of the mean of squares keeps fewer than 13 of its 53
// bits (about four decimal digits): the mean of squares carries an error of about 2^-53 of
// itself, which is then more than 2^-13 of the variance.
constexpr double kCancelledShare = 0x1p-40;

std::size_t count_of(int n) { return static_cast<std::size_t>(std::max(n, 0)); }

struct Moments {
  double mean, meansq, var;
};

// The one-pass moments, summed in index order, each operation rounded on its own.
Moments moments_of(const double* values, int n) {
  double sum = 0.0;
  double sumsq = 0.0;
  for (int t = 0; t < n; ++t) {
    sum = values[t] + sum;
    sumsq = values[t] * values[t] + sumsq;
  }
  const double count = static_cast<double>(n);
  const double mean = sum / count;
  const double meansq = sumsq / count;
  return {mean, meansq, meansq - mean * mean};
}

}  // namespace

std::vector<double> first_differences(std::span<const double> values) {
  std::vector<double> d;
  if (values.size() < 2) return d;
  d.resize(values.size() - 1);
  for (std::size_t t = 0; t + 1 < values.size(); ++t) d[t] = values[t + 1] - values[t];
  return d;
}

void standardise(double* column, int n) {
  if (n <= 0) return;
  const Moments m = moments_of(column, n);
  const double sd = std::sqrt(m.var);
  for (int t = 0; t < n; ++t) column[t] = (column[t] - m.mean) / sd;
}

// The strict '>' keeps equal values (-0.0 and +0.0 included) in their order, and since every
// comparison with a NaN is false, a NaN stays where it is.
void insertion_sort(double* values, int* rank, int n) {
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

// The division comes first, since the other order differs in the last bit for many ranks.
//
// Without a NaN, '<' orders the values strictly and weakly, and a stable sort's order is then
// unique: a merge sort gives the insertion sort's ranks in n log n comparisons instead of up
// to n^2 / 2 moves. The insertion sort moves nothing past a NaN (every comparison with it is
// false) and a NaN key moves nowhere, so a NaN keeps its place as its rank and the stretches
// between the NaNs are sorted apart: each stretch by the merge sort, its ranks counted from
// where it begins.
void to_uniform_scores(double* column, int n) {
  std::vector<int> rank(count_of(n));
  std::vector<int> order(count_of(n));
  std::iota(order.begin(), order.end(), 0);
  for (int begin = 0; begin < n;) {
    if (std::isnan(column[begin])) {
      rank[begin] = begin;
      ++begin;
      continue;
    }
    int end = begin;
    while (end < n && !std::isnan(column[end])) ++end;
    std::stable_sort(order.begin() + begin, order.begin() + end,
                     [column](int a, int b) { return column[a] < column[b]; });
    for (int k = begin; k < end; ++k) rank[order[k]] = k;
    begin = end;
  }
  const double count = static_cast<double>(n);
  for (int t = 0; t < n; ++t) column[t] = (static_cast<double>(rank[t]) / count) * kUniformScale;
}

SeriesFlags flags_of(const double* values, int n) {
  SeriesFlags flags;
  bool all_equal = true;
  for (int t = 0; t < n; ++t) {
    if (!std::isfinite(values[t])) {
      flags.not_finite = true;
      return flags;
    }
    all_equal = all_equal && values[t] == values[0];
  }
  // A constant column may leave a small positive residue of cancellation.
  if (all_equal) {
    flags.no_variance = true;
    return flags;
  }
  const Moments m = moments_of(values, n);
  if (!std::isfinite(m.var) || !std::isfinite(m.meansq)) {
    flags.too_large = true;  // finite values, overflowing sums
  } else if (m.var <= 0.0 || m.var < m.meansq * kCancelledShare) {
    flags.no_variance = true;
  }
  return flags;
}

double lag1_autocorrelation(const double* values, int n) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  bool all_equal = true;
  double sum = 0.0;
  for (int t = 0; t < n; ++t) {
    if (!std::isfinite(values[t])) return kNaN;
    all_equal = all_equal && values[t] == values[0];
    sum += values[t];
  }
  // The mean of equal values may round away from them and leave a spread of noise.
  if (n == 0 || all_equal) return kNaN;
  const double mean = sum / static_cast<double>(n);
  double squares = 0.0;
  for (int t = 0; t < n; ++t) {
    const double deviation = values[t] - mean;
    squares += deviation * deviation;
  }
  double products = 0.0;
  for (int t = 1; t < n; ++t) {
    const double deviation = values[t] - mean;
    const double previous = values[t - 1] - mean;
    products += deviation * previous;
  }
  if (!(squares > 0.0) || !std::isfinite(squares) || !std::isfinite(products)) return kNaN;
  return products / squares;
}

void set_persistence(SeriesFlags& flags, const double* values, int n) {
  const double rho = lag1_autocorrelation(values, n);
  flags.autocorrelation = rho;
  flags.effective_size = static_cast<double>(n) * (1.0 - rho) / (1.0 + rho);
  flags.persistent = rho >= kPersistentAutocorrelation;
}

}  // namespace nlgc::stats
