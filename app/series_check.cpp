#include "series_check.h"

#include <cmath>

#include "report.h"

namespace nlgc {

SeriesFlaw flaw_of(const double* values, int count) {
  bool all_equal = true;
  for (int t = 0; t < count; ++t) {
    if (!std::isfinite(values[t])) return SeriesFlaw::not_finite;
    all_equal = all_equal && values[t] == values[0];
  }
  // A constant series may leave a small positive residue of cancellation.
  if (all_equal) return SeriesFlaw::no_variance;

  // The same one-pass moments as the standardisation, in the same order.
  double sum = 0.0, sumsq = 0.0;
  for (int t = 0; t < count; ++t) {
    sum = values[t] + sum;
    sumsq = values[t] * values[t] + sumsq;
  }
  const double mean = sum / count;
  const double meansq = sumsq / count;
  const double var = meansq - mean * mean;
  if (!std::isfinite(var)) return SeriesFlaw::too_large;  // finite values, overflowing sums
  if (var <= 0.0) return SeriesFlaw::no_variance;
  return SeriesFlaw::none;
}

std::string warning_line(const char* name, SeriesFlaw flaw) {
  const char* what = "";
  switch (flaw) {
    case SeriesFlaw::none:
      return "";
    case SeriesFlaw::not_finite:
      what = "holds an inf or nan value";
      break;
    case SeriesFlaw::no_variance:
      what = "has no variance that double precision can resolve";
      break;
    case SeriesFlaw::too_large:
      what = "has values too large for double precision to take their variance";
      break;
  }
  return format("Warning: series %s %s; results that involve it are not meaningful.\n", name,
                what);
}

}  // namespace nlgc
