// Internal to the core: the pipeline of one test run on embedded columns, shared by run_test,
// the programs' four runs and the surrogates.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "nlgc/nlgc.hpp"
#include "stats/embedding.h"
#include "stats/kernel_sums.h"
#include "stats/run_context.h"
#include "stats/validation.h"

namespace nlgc::stats {

using Columns = std::vector<std::vector<double>>;

// Every column of the embedding through the transforms in turn (an empty list, or none,
// leaves the values as given).
Columns transformed_columns(const Columns& raw, int n, std::span<const Transform> transforms);

// The kernel sums and statistics of one run on transformed columns; fills every field of the
// result but the permutation and the input flags of its diagnostics. `shared`: the sums of
// the groups without the cause of a run without sharpening whose non-cause columns are these
// (kernel_sums).
Result run_on_columns(const Embedding& embedding, const Columns& transformed,
                      const Settings& settings, const RunContext& context,
                      const CauseFreeSums* shared = nullptr);

// The statistics of a run from its kernel sums: every field of run_on_columns's result.
Result result_of_sums(const Embedding& embedding, const Settings& settings,
                      const KernelSums& sums);

// The NaN that every kernel sum of a run on these columns comes to, found without the pair
// loops, or nothing when the loops must form them; and the sums of n observations that are
// all that NaN.
std::optional<double> nan_of_every_sum(const Columns& transformed, int n, bool sharpening);
KernelSums sums_of_nan(int n, double nan);

// The flags of the input series that a run uses (every window of each), and the pairs of
// identical series.
Diagnostics input_diagnostics(const Embedding& embedding, Series cause, Series effect,
                              std::span<const Series> conditioning);

// Converts a failed allocation into the library's error.
template <class F>
auto reporting_memory(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw Error(ErrorCode::out_of_memory, "out of memory for the work arrays of the test");
  }
}

}  // namespace nlgc::stats
