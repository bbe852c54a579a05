// The default bandwidth rule and the default number of variance lags.
#include <cmath>

#include "stats/embedding.h"
#include "nlgc/nlgc.hpp"

namespace nlgc {

int coordinates(const Lags& lags, int conditioning_series) {
  int d = lags.cause + lags.effect + 1;
  for (const int l : stats::conditioning_lags(lags, conditioning_series)) d += l;
  return d;
}

// r = -2 / (d + 8) balances the squared bias of order eps^8 left after sharpening against the
// variance of order n^-2 eps^-d; s = -1 / (d + 3) for the sharpening. The programs' own
// decimals stand for d = 4 and d = 5, so that the defaults reproduce them.
Bandwidths default_bandwidths(int N, int d) {
  double r = -2.0 / (d + 8);
  double s = -1.0 / (d + 3);
  if (d == 4) {
    r = -0.16666667;
    s = -0.14285714;
  } else if (d == 5) {
    r = -0.153846;
    s = -0.125;
  }
  const double length = static_cast<double>(N);
  return {2.4 * std::pow(length, r), 4.0 * std::pow(length, s)};
}

// Fourth root of N, truncated: 500 -> 4, 625 -> 5 (exact), 15000 -> 11.
int default_variance_lags(int N) {
  return static_cast<int>(std::sqrt(std::sqrt(static_cast<double>(N))));
}

}  // namespace nlgc
