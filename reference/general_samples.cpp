// One whole test on given columns: order them, transform every column, sharpen (unless off),
// kernel sums, statistics; as general_run.cpp after its embedding.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

#include "reference/samples_reference.h"

namespace nlgc_ref::general {

// Takes columns already aligned by row, so nothing is embedded or differenced here. The first
// effect_past conditioning columns go between the causes and the effect, the rest after it. One
// cause, three conditioning columns and effect_past = 1 give the order cause, conditioning 0,
// effect, conditioning 1, conditioning 2. The order matters to the last bit, because squared
// distances are added in column order.
nlgc::Result run_samples(const SamplesConfig& config, Intermediates* out) {
  const int n_cause = static_cast<int>(config.cause.size());
  const int n_conditioning = static_cast<int>(config.conditioning.size());
  if (n_cause < 1) throw std::invalid_argument("no cause column");
  if (config.effect_past < 0 || config.effect_past > n_conditioning) {
    throw std::invalid_argument("effect_past " + std::to_string(config.effect_past) + " for " +
                                std::to_string(n_conditioning) + " conditioning columns");
  }

  Intermediates s;
  for (int c = 0; c < n_cause; c++) s.columns.push_back(config.cause[c]);
  for (int c = 0; c < config.effect_past; c++) s.columns.push_back(config.conditioning[c]);
  s.columns.push_back(config.effect);
  for (int c = config.effect_past; c < n_conditioning; c++) {
    s.columns.push_back(config.conditioning[c]);
  }
  const int rows = static_cast<int>(config.effect.size());
  // Equal lengths are needed by the later steps, which use one row index across all columns.
  for (const Column& column : s.columns) {
    if (static_cast<int>(column.size()) != rows) {
      throw std::invalid_argument("a column has " + std::to_string(column.size()) +
                                  " values, the effect " + std::to_string(rows));
    }
  }
  // The columns do not show which lags they were built with, so the caller states the largest. It
  // enters N below and sets the row at which the lagged sums in statistics start.
  s.L = config.largest_lag;
  s.d = static_cast<int>(s.columns.size());
  s.n = rows;
  if (config.drop_incomplete) {
    s.columns = complete_rows(s.columns);
    s.n = static_cast<int>(s.columns[0].size());
    s.dropped = rows - s.n;
  }
  // Placed after the dropping so that one test covers both the given rows and the complete ones.
  if (s.n < 2) {
    throw std::invalid_argument(std::to_string(s.n) + " observations; at least 2 needed");
  }
  if (s.L < 0) throw std::invalid_argument("negative largest lag");
  // Recovers the series length that run would have used: 98 rows with a largest lag of 2 give N =
  // 100, and so the same default bandwidths and variance lags.
  const int N = s.n + s.L;
  for (Column& column : s.columns) transform(column, config.transforms);

  const double EPS = config.bandwidth != 0.0 ? config.bandwidth : default_bandwidth(N, s.d);
  const double eps2 = config.sharpening_bandwidth != 0.0 ? config.sharpening_bandwidth
                                                         : default_sharpening_bandwidth(N, s.d);
  const int K = config.variance_lags != 0 ? config.variance_lags : default_variance_lags(N);
  const std::vector<double> ohm = bartlett_weights(K);

  if (config.sharpening) {
    const double C2 = (EPS * EPS) / ((eps2 + eps2) * eps2);
    s.sharpened.assign(static_cast<std::size_t>(s.d), Column(static_cast<std::size_t>(s.n)));
    for (int c = 0; c < s.d; c++) {
      for (int j = 0; j < s.n; j++) s.sharpened[c][j] = sharpen(s.columns, c, j, eps2, C2);
    }
  } else {
    s.sharpened = s.columns;
  }

  // The cause columns first, the effect at n_cause + effect_past.
  const int lead = n_cause + config.effect_past;
  // In the example of five columns above, lead is 2 and the groups are 0 1 2 3 4, then 0 1 3 4,
  // then 1 2 3 4, then 1 3 4. Without conditioning columns the last group is empty; its distances
  // are 0, each kernel value is 1, and its density is 1 at every observation.
  std::array<std::vector<int>, 4> groups;
  for (int c = 0; c < s.d; c++) {
    const bool is_cause = c < n_cause;
    const bool is_lead = c == lead;
    groups[0].push_back(c);
    if (!is_lead) groups[1].push_back(c);
    if (!is_cause) groups[2].push_back(c);
    if (!is_cause && !is_lead) groups[3].push_back(c);
  }
  kernel_sums(s, groups, EPS);
  const Standardised z = statistics(s, ohm);

  nlgc::Result r;
  r.n = s.n;
  r.dropped = s.dropped;
  r.d = s.d;
  r.bandwidth = EPS;
  // Reported as 0 when sharpening is off, even if the configuration names a bandwidth.
  r.sharpening_bandwidth = config.sharpening ? eps2 : 0.0;
  r.variance_lags = K;
  r.T2 = s.T2;
  r.T2_z = z.T2_z;
  r.p_T2 = z.p_T2;
  r.HJ = s.Q;
  r.HJ_z = z.HJ_z;
  r.p_HJ = z.p_HJ;
  if (out != nullptr) *out = std::move(s);
  return r;
}

}  // namespace nlgc_ref::general
