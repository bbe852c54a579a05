/// @file
/// The one exception type of the library: every refused argument, an allocation that failed
/// and a cancelled call. Its message names the argument and says what is wrong with it; the
/// same name is carried as a value, so that callers in other languages can word their own
/// error from it without reading the message.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace nlgc {

/// What an Error is about.
enum class ErrorCode : int {
  length_mismatch = 1,    ///< the series are not all of the same length
  too_few_values,         ///< fewer than two observations for the lags (or complete ones
                          ///< under Missing::drop), an empty series, or samples without a
                          ///< cause column
  bad_conditioning,       ///< an empty or missing conditioning series, or a lag list of
                          ///< another size
  bad_lag,                ///< a lag below 1
  bad_bandwidth,          ///< a bandwidth that is not a positive finite number
  bad_variance_lags,      ///< K below 1 or not below the number of observations
  bad_threads,            ///< a thread count below 0 or above 4096
  bad_permutation,        ///< surrogates below 1, neighbours below 1 or above n, a range
                          ///< of surrogates outside 0 .. INT_MAX
  out_of_memory,          ///< a work array could not be allocated
  too_many_values,        ///< more than 2^30 values in a series
  cancelled,              ///< the caller's cancellation check asked to stop
};

/// The library's exception: what() is one line that names the refused argument and says what
/// is wrong with it; code(), argument() and index() say the same as values.
class Error : public std::runtime_error {
 public:
  /// An error of `code` with its message, the refused argument's name and, for a
  /// conditioning series, its index.
  Error(ErrorCode code, const std::string& message, std::string argument = {}, int index = -1)
      : std::runtime_error(message), code_(code), argument_(std::move(argument)), index_(index) {}
  /// What the error is about.
  ErrorCode code() const noexcept { return code_; }
  /// The name of the refused argument, as the library spells it:
  /// - "cause", "effect", "conditioning": the series ("cause" also for too few or too many
  ///   values)
  /// - "lags", "lags.cause", "lags.effect", "lags.conditioning": the lags ("lags": too many
  ///   coordinates in all)
  /// - "bandwidth", "sharpening_bandwidth", "variance_lags", "threads": that option
  /// - "missing": too few complete observations left to drop to
  /// - "permutation.surrogates", "permutation.neighbours": that setting of the surrogates
  /// - "effect_past", "largest_lag": of run_test_on_samples's Samples
  /// - "transform": Transform::differences asked of run_test_on_samples (bad_lag: the samples
  ///   are lagged already)
  /// - "first", "count": of surrogate_statistics (also out_of_memory: "count" surrogates'
  ///   statistics would not fit)
  /// - "keep_surrogates": out_of_memory, the kept surrogates' statistics would not fit
  /// - "all": of summarise_surrogates (no surrogates, or T2_z and HJ_z of other sizes)
  /// - "" (empty): cancelled, and out_of_memory for an allocation that failed
  const std::string& argument() const noexcept { return argument_; }
  /// Which conditioning series, for "conditioning" and for one entry of "lags.conditioning";
  /// -1 otherwise.
  int index() const noexcept { return index_; }

 private:
  ErrorCode code_;
  std::string argument_;
  int index_;
};

}  // namespace nlgc
