// nlgc::Options from the keyword dictionary that the package builds, with a cancellation
// check that runs Python's signal handlers.
#pragma once

#include <pybind11/pybind11.h>

#include "nlgc/options.hpp"

namespace nlgc_python {

// Keys (all optional, the library's defaults otherwise): transform ("none", "standardise",
// "ranks"), lag_cause, lag_effect, lag_conditioning (a list of ints), bandwidth,
// sharpening_bandwidth, sharpening (a bool), variance_lags, threads, surrogates, neighbours,
// seed. The package has checked the types and the values that the library reads as "use the
// default" (zeros); the library checks the rest. An unknown key is a TypeError.
nlgc::Options options_from(const pybind11::dict& keywords);

}  // namespace nlgc_python
