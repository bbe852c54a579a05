// Internal to the core: the coordinate columns of a test, made from its series and lags.
#pragma once

#include <span>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "kernels/shape.h"

namespace nlgc::stats {

// An observation at time t holds x_t .. x_{t-lX+1}, y_t .. y_{t-lY+1}, the lead y_{t+1}, then
// each conditioning series' lags in turn; observation i is time t = L - 1 + i, L the largest
// lag, so n = N - L. Each column holds n values.
struct Embedding {
  kernels::Layout layout;
  int n = 0;
  int largest_lag = 1;  // L: the lagged sums of the long-run variances start at this index
  std::vector<std::vector<double>> columns;  // layout.coords() columns of n values
  // The input series of every column (0 cause, 1 effect, 2 + i conditioning series i) and
  // its first time index, so that a column is series[source][first .. first + n).
  std::vector<int> source;
  std::vector<int> first;
};

// The lags of the conditioning series as given, or 1 for each when none are.
std::vector<int> conditioning_lags(const Lags& lags, int series);

Embedding embed(Series cause, Series effect, std::span<const Series> conditioning,
                const Lags& lags);

}  // namespace nlgc::stats
