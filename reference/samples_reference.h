// Literal reference of the test on samples that the caller has lagged, for tests only: the
// general reference's run with the coordinate columns given instead of embedded.
//
// The coordinates are, in this order: the cause columns, the first effect_past conditioning
// columns, the effect, the other conditioning columns. The groups are those of the general
// reference with the cause columns as the cause and the effect as the lead; the lagged sums
// of the long-run variances run over t = L + k .. n - 1 and the defaults take N = n + L.
#pragma once

#include "reference/general_reference.h"

namespace nlgc_ref::general {

struct SamplesConfig {
  Columns cause;         // at least one column of n values
  Column effect;         // n values
  Columns conditioning;  // zero or more columns of n values
  int effect_past = 0;   // 0 .. conditioning.size()
  int largest_lag = 1;   // L, at least 0
  std::vector<nlgc::Transform> transforms;
  double bandwidth = 0, sharpening_bandwidth = 0;  // 0: the default rule by d, N = n + L
  bool sharpening = true;
  int variance_lags = 0;  // 0: the default of N = n + L
  bool drop_incomplete = false;  // leave out the rows with a NaN or an infinity in any column
};

// One test on the columns. Throws std::invalid_argument for columns of different lengths, an
// effect_past out of range, fewer than two (complete) observations or a negative L.
nlgc::Result run_samples(const SamplesConfig& config, Intermediates* out = nullptr);

}  // namespace nlgc_ref::general
