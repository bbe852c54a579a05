// Many windows of the same series, one test each, spread over threads.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "nlgc/options.hpp"

namespace nlgc_python {

// The test of options on values [start, start + length) of every series, for each start, as
// a list in the order of starts: a Result, or for a window whose arguments the library refuses
// the exception that the package raises for them (not raised). Up to `workers` windows run at
// once, each on one thread, with the GIL released; the calling thread polls Python's signal
// handlers meanwhile, and one that raises (Ctrl-C) stops every window and is raised.
pybind11::list run_windows(pybind11::handle cause, pybind11::handle effect,
                           const pybind11::list& conditioning, const nlgc::Options& options,
                           const std::vector<int>& starts, int length, int workers);

}  // namespace nlgc_python
