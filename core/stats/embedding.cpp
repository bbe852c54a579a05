/*
 * Turns the series and lags of a test into equally long columns, one per coordinate. A single walk
 * over the coordinates serves both the search for complete observations and the copying, so the
 * check covers exactly the values that end up in the columns. The list that complete_observations
 * returns can be passed to embed as kept.
 */
#include "stats/embedding.h"

#include <algorithm>
#include <cmath>

namespace nlgc::stats {

std::vector<int> conditioning_lags(const Lags& lags, int series) {
  if (lags.conditioning.empty()) return std::vector<int>(static_cast<std::size_t>(series), 1);
  return lags.conditioning;
}

namespace {

// Lag m (m = 0 the present, m = -1 the lead) of observation i is time L - 1 + i - m; calls
// visit(series, source, m) for every coordinate in the order of the columns.
template <class Visit>
void for_each_coordinate(Series cause, Series effect, std::span<const Series> conditioning,
                         const Lags& lags, const std::vector<int>& lc, Visit&& visit) {
  for (int m = 0; m < lags.cause; ++m) visit(cause, 0, m);
  for (int m = 0; m < lags.effect; ++m) visit(effect, 1, m);
  visit(effect, 1, -1);
  // lc is indexed by series, so it must hold an entry for each of them.
  for (std::size_t s = 0; s < conditioning.size(); ++s)
    for (int m = 0; m < lc[s]; ++m) visit(conditioning[s], 2 + static_cast<int>(s), m);
}

int largest_lag(const Lags& lags, const std::vector<int>& lc) {
  int L = std::max(lags.cause, lags.effect);
  for (const int l : lc) L = std::max(L, l);
  return L;
}

}  // namespace

std::vector<int> complete_observations(Series cause, Series effect,
                                       std::span<const Series> conditioning, const Lags& lags) {
  const std::vector<int> lc = conditioning_lags(lags, static_cast<int>(conditioning.size()));
  const int L = largest_lag(lags, lc);
  // The lead needs one value after the present: 10 values with L = 3 give n = 7, and the last
  // observation, i = 6, sits at time 8 with its lead at 9. A series shorter than L makes n
  // negative, and the result is then empty.
  const int n = static_cast<int>(cause.size()) - L;
  std::vector<char> complete(static_cast<std::size_t>(std::max(n, 0)), 1);
  for_each_coordinate(cause, effect, conditioning, lags, lc, [&](Series s, int, int m) {
    // One non-finite value removes every observation that reads it, as a lag, the present or the
    // lead.
    for (int i = 0; i < n; ++i)
      if (!std::isfinite(s[static_cast<std::size_t>(L - 1 + i - m)])) complete[i] = 0;
  });
  std::vector<int> kept;
  for (int i = 0; i < n; ++i)
    if (complete[i]) kept.push_back(i);
  return kept;
}

Embedding embed(Series cause, Series effect, std::span<const Series> conditioning,
                const Lags& lags, bool all, std::span<const int> kept) {
  const std::vector<int> lc = conditioning_lags(lags, static_cast<int>(conditioning.size()));
  Embedding e;
  e.layout.cause = lags.cause;
  e.layout.effect = lags.effect;
  e.layout.conditioning = 0;
  for (const int l : lc) e.layout.conditioning += l;
  e.largest_lag = largest_lag(lags, lc);
  const int L = e.largest_lag;
  e.n = all ? static_cast<int>(cause.size()) - L : static_cast<int>(kept.size());

  for_each_coordinate(cause, effect, conditioning, lags, lc, [&](Series s, int source, int m) {
    // Time index of observation 0 in this column: with L = 3, lag 2 starts at 0, the present at 2
    // and the lead at 3.
    const int first = L - 1 - m;
    if (all) {
      e.columns.emplace_back(s.begin() + first, s.begin() + first + e.n);
    } else {
      // kept holds observation numbers, not times; adding first converts them for this lag.
      std::vector<double> column(static_cast<std::size_t>(e.n));
      for (int j = 0; j < e.n; ++j) column[j] = s[static_cast<std::size_t>(first + kept[j])];
      e.columns.push_back(std::move(column));
    }
    e.source.push_back(source);
  });
  return e;
}

}  // namespace nlgc::stats
