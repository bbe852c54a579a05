// Internal to the core: the local-permutation surrogates of a test.
#pragma once

#include <span>

#include "stats/adaptive_neighbourhood.h"
#include "stats/one_test_pipeline.h"

namespace nlgc::stats {

// The standardised T2 and HJ of surrogates first .. first + count - 1 of a test whose
// observed run is `embedding` with its `transformed` columns (transformed_columns of the
// embedding's columns through `transforms`: without sharpening the surrogates take the sums of
// the groups without the cause from them), on the context's team; the loop over the
// surrogates counts as one of the test's loops in its tally.
SurrogateStatistics run_surrogates(const Embedding& embedding, const Columns& transformed,
                                   std::span<const Transform> transforms,
                                   const Settings& settings, const Permutation& permutation,
                                   int first, int count, const RunContext& context);

// The permutation result of the test whose observed standardised statistics are T2_z and
// HJ_z: surrogates 0 .. B - 1, kept in the result when `keep` asks. Without `keep`, more
// than surrogates_in_memory() surrogates run in pieces of that many, twice over (the sums,
// then the squares around their mean), so that memory does not grow with B; the bits are
// those of the whole array.
PermutationResult permutation_result(const Embedding& embedding, const Columns& transformed,
                                     std::span<const Transform> transforms,
                                     const Settings& settings, const Permutation& permutation,
                                     double T2_z, double HJ_z, bool keep,
                                     const RunContext& context);

// The neighbourhood of a test's surrogates: its conditioning coordinates and its cause block
// from the transformed columns, the scheme and K of `permutation`.
NeighbourhoodChoice surrogate_neighbourhood(const Embedding& embedding, const Columns& transformed,
                                            const Permutation& permutation);

// The surrogates whose statistics a test keeps in memory at once when it need not keep them
// all (nlgc::testing::set_surrogates_in_memory).
int surrogates_in_memory();

// Refuses (Error out_of_memory naming `argument`) to keep the statistics of `surrogates`
// surrogates when they would not fit in the memory that this process may have.
void check_kept_surrogates_fit(long long surrogates, const char* argument);

}  // namespace nlgc::stats
