// Calls into the library with the GIL released, and the library's errors as Python exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <optional>
#include <utility>

#include "series.h"

namespace nlgc_python {

// Raises the Python exception that stands for a failure of the library: ValueError for a
// refused argument, MemoryError for a failed allocation, and for a cancelled call the
// exception that Python's signal handler raised (KeyboardInterrupt on Ctrl-C). The ValueError
// names the argument as the package's callers pass it ("lags['x']", "y", "conditioning[1]"),
// from the name that the error carries; series: the call's, for the lengths of a mismatch.
[[noreturn]] void raise_as_python(std::exception_ptr failure, const SeriesSet* series);

// f() with the GIL released, so that other Python threads run meanwhile. The inputs must stay
// referenced by the caller for the duration.
template <class F>
auto without_gil(F&& f, const SeriesSet* series = nullptr) -> decltype(f()) {
  std::optional<decltype(f())> value;
  std::exception_ptr failure;
  {
    pybind11::gil_scoped_release released;
    try {
      value.emplace(f());
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) raise_as_python(failure, series);
  // A signal handler that raised at a poll after which the call had nothing left to stop.
  if (PyErr_Occurred()) throw pybind11::error_already_set();
  return std::move(*value);
}

}  // namespace nlgc_python
