// Many tests on the series of one table, spread over threads.
#pragma once

#include <pybind11/pybind11.h>

namespace nlgc_python {

// One test per entry of tests, a tuple (columns, options, start, length): columns lists the
// positions in series (one-dimensional C-contiguous float64 arrays) of the cause, the effect
// and the conditioning series; the test reads values [start, start + length) of each, or all
// of them when length is negative. Returns a list in the order of tests: a Result, or for a
// test whose arguments the library refuses the exception that the package raises for them
// (not raised), named as by run_test. Up to `workers` tests run at once, each on one thread
// (a single test on all of them), with the GIL released; the calling thread polls Python's
// signal handlers meanwhile, and one that raises (Ctrl-C) stops every test and is raised.
pybind11::list run_many(const pybind11::list& series, const pybind11::list& tests, int workers);

}  // namespace nlgc_python
