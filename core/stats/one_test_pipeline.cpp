#include "stats/one_test_pipeline.h"

#include <cmath>
#include <optional>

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
  // The transforms work in place, so they run on this copy. Their order matters: ranks after
  // standardise end as uniform scores, whereas standardise after ranks ends as centred values.
  Columns out = raw;
  for (std::vector<double>& column : out)
    for (const Transform t : transforms) {
      if (t == Transform::standardise) standardise(column.data(), n);
      if (t == Transform::ranks) to_uniform_scores(column.data(), n);
    }
  return out;
}

// The NaN that every kernel sum of a run comes to, found without the pair loops, or nothing
// when the sums must be formed. A NaN in any coordinate of observation i* reaches the joint
// density of every observation (each pairs with i*, and the joint group holds every
// coordinate), so T2, HJ, h and the joint A are NaN throughout; with the sharpening an
// infinity does the same (i*'s own weight takes inf - inf, which makes every sharpened value
// of i* NaN). Without it an infinity only zeroes kernels, and the run goes on. The sums take
// the first NaN of the columns with its sign flipped, as the kernel's exponent -d^2 / (2 eps^2)
// flips it in the loops, so a run whose NaNs share one sign prints the signs of the literal
// computation; its payload (R's NA, say) survives. Where NaNs of both signs meet, which one
// the loops carry depends on the order of their operands, which the implementations differ
// in; this rule gives every implementation the same answer.
std::optional<double> nan_of_every_sum(const Columns& transformed, int n, bool sharpening) {
  for (const std::vector<double>& column : transformed)
    for (int i = 0; i < n; ++i)
      if (std::isnan(column[i])) return -column[i];
  if (sharpening)
    for (const std::vector<double>& column : transformed)
      for (int i = 0; i < n; ++i)
        if (std::isinf(column[i])) return -(column[i] - column[i]);
  return std::nullopt;
}

KernelSums sums_of_nan(int n, double nan) {
  KernelSums sums;
  for (std::vector<double>& A : sums.A) A.assign(static_cast<std::size_t>(n), nan);
  sums.h.assign(static_cast<std::size_t>(n), nan);
  for (double& C : sums.C) C = nan;
  sums.HJ = nan;
  sums.T2 = nan;
  return sums;
}

Result run_on_columns(const Embedding& embedding, const Columns& transformed,
                      const Settings& settings, const RunContext& context,
                      const CauseFreeSums* shared) {
  const int n = embedding.n;
  const bool sharpening = settings.sharpening_bandwidth != 0.0;
  KernelSums sums;
  if (const std::optional<double> nan = nan_of_every_sum(transformed, n, sharpening)) {
    sums = sums_of_nan(n, *nan);
    context.tally.note(1);  // the run took place, on the calling thread alone
  } else {
    std::vector<const double*> columns;
    for (const std::vector<double>& c : transformed) columns.push_back(c.data());
    sums = kernel_sums(embedding.layout, columns, n,
                       {settings.bandwidth, settings.sharpening_bandwidth}, context,
                       sharpening ? nullptr : shared);
  }
  return result_of_sums(embedding, settings, sums);
}

Result result_of_sums(const Embedding& embedding, const Settings& settings,
                      const KernelSums& sums) {
  const int n = embedding.n;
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

// Compares over the length of a, so b must be at least as long. NaN differs from itself under ==,
// hence the extra test that lets two series with gaps in the same places count as identical.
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
  std::vector<char> persistence_set(series.size(), 0);
  for (std::size_t c = 0; c < embedding.columns.size(); ++c) {
    const std::size_t s = static_cast<std::size_t>(embedding.source[c]);
    SeriesFlags& flags = d.series[s];
    // A series' first column holds its present values, in the time order of the run.
    if (!persistence_set[s]) {
      set_persistence(flags, embedding.columns[c].data(), embedding.n);
      persistence_set[s] = 1;
    }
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
