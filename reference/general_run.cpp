// One whole test: difference the series (when asked), embed, transform every column,
// sharpen (unless off), kernel sums, statistics.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "reference/general_reference.h"

namespace nlgc_ref::general {

nlgc::Result run(const Config& given, Intermediates* out) {
  // Differencing comes first so that the checks, N and the embedding all see the shortened series:
  // 100 given values leave N = 99, and with L = 1 there are n = 98 observations.
  const Config config = differenced(given);
  check(config);
  int N = static_cast<int>(config.cause.size());

  Intermediates s;
  s.L = largest_lag(config);
  s.d = coordinate_count(config);
  s.n = N - s.L;

  s.columns = embed(config);
  // Incomplete rows must go before the transforms, since a single NaN would enter a column's mean
  // and turn the whole column into NaN.
  if (config.drop_incomplete) {
    s.columns = complete_rows(s.columns);
    const int kept = static_cast<int>(s.columns[0].size());
    s.dropped = s.n - kept;
    s.n = kept;
    // With N = 100, L = 2 and 5 incomplete rows, n falls from 98 to 93 and N becomes 95.
    N = kept + s.L;
    if (s.n < 2) {
      throw std::invalid_argument(std::to_string(s.n) + " complete observations; at least 2 needed");
    }
  }
  for (Column& column : s.columns) transform(column, config.transforms);

  // Bandwidths and lags follow from the series length N (of the complete observations, when
  // dropping), not from n.
  const double EPS = config.bandwidth != 0.0 ? config.bandwidth : default_bandwidth(N, s.d);
  const double eps2 = config.sharpening_bandwidth != 0.0 ? config.sharpening_bandwidth
                                                         : default_sharpening_bandwidth(N, s.d);
  const int K = config.variance_lags != 0 ? config.variance_lags : default_variance_lags(N);
  const std::vector<double> ohm = bartlett_weights(K);

  if (config.sharpening) {
    const double C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
    s.sharpened.assign(static_cast<std::size_t>(s.d), Column(static_cast<std::size_t>(s.n)));
    for (int c = 0; c < s.d; c++) {
      // Reads the unmoved columns and writes to a separate set; sharpening in place would make
      // each point depend on those moved before it.
      for (int j = 0; j < s.n; j++) s.sharpened[c][j] = sharpen(s.columns, c, j, eps2, C2);
    }
  } else {
    s.sharpened = s.columns;
  }

  // Fills the A, C, h, Q and T2 that statistics reads, so it has to run first.
  kernel_sums(s, kernel_groups(config), EPS);
  const Standardised z = statistics(s, ohm);

  nlgc::Result r;
  r.n = s.n;
  r.dropped = s.dropped;
  r.d = s.d;
  r.bandwidth = EPS;
  r.sharpening_bandwidth = config.sharpening ? eps2 : 0.0;
  r.variance_lags = K;
  r.T2 = s.T2;
  r.T2_z = z.T2_z;
  r.p_T2 = z.p_T2;
  r.HJ = s.Q;
  r.HJ_z = z.HJ_z;
  r.p_HJ = z.p_HJ;
  // The move empties s of its vectors, so it follows the last read of s.
  if (out != nullptr) *out = std::move(s);
  return r;
}

}  // namespace nlgc_ref::general
