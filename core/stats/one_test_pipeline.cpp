#include "stats/one_test_pipeline.h"

#include <cmath>

#include "stats/kernel_sums.h"
#include "stats/long_run_variance.h"
#include "stats/transforms.h"

namespace nlgc {

bool Diagnostics::any() const {
  for (const SeriesFlags& f : series)
    if (f.any()) return true;
  return !identical.empty() || T2_variance_unreliable || HJ_variance_unreliable;
}

namespace stats {

Columns transformed_columns(const Columns& raw, int n, std::span<const Transform> transforms) {
  Columns out = raw;
  for (std::vector<double>& column : out)
    for (const Transform t : transforms) {
      if (t == Transform::standardise) standardise(column.data(), n);
      if (t == Transform::ranks) to_uniform_scores(column.data(), n);
    }
  return out;
}

Result run_on_columns(const Embedding& embedding, const Columns& transformed,
                      const Settings& settings, const RunContext& context) {
  const int n = embedding.n;
  std::vector<const double*> columns;
  for (const std::vector<double>& c : transformed) columns.push_back(c.data());
  const KernelSums sums =
      kernel_sums(embedding.layout, columns, n, {settings.bandwidth, settings.sharpening_bandwidth},
                  context);
  const Standardised z = standardise_statistics(sums, n, embedding.largest_lag,
                                                bartlett_weights(settings.variance_lags));
  Result r;
  r.n = n;
  r.d = embedding.layout.coords();
  r.bandwidth = settings.bandwidth;
  r.sharpening_bandwidth = settings.sharpening_bandwidth;
  r.variance_lags = settings.variance_lags;
  r.T2 = sums.T2;
  r.T2_z = z.T2_z;
  r.p_T2 = z.p_T2;
  r.HJ = sums.HJ;
  r.HJ_z = z.HJ_z;
  r.p_HJ = z.p_HJ;
  r.diagnostics.T2_variance_unreliable = z.T2_unreliable;
  r.diagnostics.HJ_variance_unreliable = z.HJ_unreliable;
  return r;
}

namespace {

bool same_values(Series a, Series b) {
  for (std::size_t t = 0; t < a.size(); ++t)
    if (!(a[t] == b[t] || (std::isnan(a[t]) && std::isnan(b[t])))) return false;
  return true;
}

void merge(SeriesFlags& into, const SeriesFlags& more) {
  into.not_finite = into.not_finite || more.not_finite;
  into.no_variance = into.no_variance || more.no_variance;
  into.too_large = into.too_large || more.too_large;
}

}  // namespace

Diagnostics input_diagnostics(const Embedding& embedding, Series cause, Series effect,
                              std::span<const Series> conditioning) {
  std::vector<Series> series{cause, effect};
  series.insert(series.end(), conditioning.begin(), conditioning.end());
  Diagnostics d;
  d.series.resize(series.size());
  for (std::size_t c = 0; c < embedding.columns.size(); ++c) {
    SeriesFlags& flags = d.series[static_cast<std::size_t>(embedding.source[c])];
    if (flags.any()) continue;  // one finding per series is enough
    merge(flags, flags_of(embedding.columns[c].data(), embedding.n));
  }
  for (std::size_t a = 0; a < series.size(); ++a)
    for (std::size_t b = a + 1; b < series.size(); ++b)
      if (same_values(series[a], series[b]))
        d.identical.emplace_back(static_cast<int>(a), static_cast<int>(b));
  return d;
}

}  // namespace stats
}  // namespace nlgc
