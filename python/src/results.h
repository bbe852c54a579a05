// The library's results as plain Python values, which the package wraps in its result types.
#pragma once

#include <pybind11/pybind11.h>

#include "nlgc/result.hpp"

namespace nlgc_python {

// {n, d, bandwidth, sharpening_bandwidth, variance_lags, T2, T2_z, T2_p, HJ, HJ_z, HJ_p,
//  permutation (None or the dict of permutation_fields), series_flags (one tuple
//  (not_finite, no_variance, too_large) per input series), identical
//  (a list of index pairs), T2_variance_unreliable, HJ_variance_unreliable}
pybind11::dict result_fields(const nlgc::Result& result);

// {surrogates, neighbours, seed, T2_p, HJ_p, T2_mean, T2_sd, HJ_mean, HJ_sd}
pybind11::dict permutation_fields(const nlgc::PermutationResult& permutation);

// The scalar fields of a result back from result_fields' keys (those present); the flags and
// the permutation are left empty.
nlgc::Result result_from(const pybind11::dict& fields);

}  // namespace nlgc_python
