// Internal to the core: the checks and the coordinate columns of a test on samples that the
// caller has lagged (run_test_on_samples).
#pragma once

#include "nlgc/nlgc.hpp"
#include "stats/embedding.h"
#include "stats/validation.h"

namespace nlgc::stats {

struct PreparedSamples {
  Settings settings;
  Embedding embedding;
};

// Checks the samples and every option but the permutation, leaves out the incomplete
// observations when asked to, and resolves the defaults with N = n + L.
PreparedSamples prepare_samples(const Samples& samples, const Options& options);

// check_permutation, and without conditioning columns (no space to find neighbours in, where
// every observation is as near as any other) neighbours must be n: a full permutation.
void check_samples_permutation(const Permutation& permutation, const Embedding& embedding);

// The flags of every column (the cause columns, the effect, the conditioning columns) over
// the observations used, and the pairs of identical columns.
Diagnostics samples_diagnostics(const Samples& samples, const Embedding& embedding);

}  // namespace nlgc::stats
