// Internal to the core: the local-permutation surrogates of a test.
#pragma once

#include <span>

#include "stats/one_test_pipeline.h"

namespace nlgc::stats {

// The standardised T2 and HJ of surrogates first .. first + count - 1 of a test whose
// observed run is `embedding` with its `transformed` columns, on the context's team; the loop
// over the surrogates counts as one of the test's loops in its tally.
SurrogateStatistics run_surrogates(const Embedding& embedding, const Columns& transformed,
                                   std::span<const Transform> transforms,
                                   const Settings& settings, const Permutation& permutation,
                                   int first, int count, const RunContext& context);

}  // namespace nlgc::stats
