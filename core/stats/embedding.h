// Internal to the core: the coordinate columns of a test, made from its series and lags.
#pragma once

#include <span>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "kernels/shape.h"

namespace nlgc::stats {

// An observation at time t holds x_t .. x_{t-lX+1}, y_t .. y_{t-lY+1}, the lead y_{t+1}, then
// each conditioning series' lags in turn; observation i is time t = L - 1 + i, L the largest
// lag, so N - L observations in all. Each column holds the n observations kept: all of them,
// or the complete ones of a list, in time order.
struct Embedding {
  kernels::Layout layout;
  int n = 0;
  int largest_lag = 1;  // L: the lagged sums of the long-run variances start at this index
  std::vector<std::vector<double>> columns;  // layout.coords() columns of n values
  // The input series of every column (0 cause, 1 effect, 2 + i conditioning series i).
  std::vector<int> source;
};

// The lags of the conditioning series as given, or 1 for each when none are.
std::vector<int> conditioning_lags(const Lags& lags, int series);

// The observations (0 .. N - L - 1) whose every coordinate is finite, in ascending order.
std::vector<int> complete_observations(Series cause, Series effect,
                                       std::span<const Series> conditioning, const Lags& lags);

// Every observation, or those listed in `kept` (ascending) when `all` is false.
Embedding embed(Series cause, Series effect, std::span<const Series> conditioning,
                const Lags& lags, bool all = true, std::span<const int> kept = {});

}  // namespace nlgc::stats
