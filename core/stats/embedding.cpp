#include "stats/embedding.h"

#include <algorithm>

namespace nlgc::stats {

std::vector<int> conditioning_lags(const Lags& lags, int series) {
  if (lags.conditioning.empty()) return std::vector<int>(static_cast<std::size_t>(series), 1);
  return lags.conditioning;
}

Embedding embed(Series cause, Series effect, std::span<const Series> conditioning,
                const Lags& lags) {
  const std::vector<int> lc = conditioning_lags(lags, static_cast<int>(conditioning.size()));
  Embedding e;
  e.layout.cause = lags.cause;
  e.layout.effect = lags.effect;
  e.layout.conditioning = 0;
  e.largest_lag = std::max(lags.cause, lags.effect);
  for (const int l : lc) {
    e.layout.conditioning += l;
    e.largest_lag = std::max(e.largest_lag, l);
  }
  const int N = static_cast<int>(cause.size());
  const int L = e.largest_lag;
  e.n = N - L;

  auto add = [&](Series series, int source, int first) {
    e.columns.emplace_back(series.begin() + first, series.begin() + first + e.n);
    e.source.push_back(source);
    e.first.push_back(first);
  };
  // Lag m (m = 0 the present) of observation i is time L - 1 + i - m.
  for (int m = 0; m < lags.cause; ++m) add(cause, 0, L - 1 - m);
  for (int m = 0; m < lags.effect; ++m) add(effect, 1, L - 1 - m);
  add(effect, 1, L);  // the lead
  for (std::size_t s = 0; s < conditioning.size(); ++s)
    for (int m = 0; m < lc[s]; ++m) add(conditioning[s], 2 + static_cast<int>(s), L - 1 - m);
  return e;
}

}  // namespace nlgc::stats
