// Calls into the library with the GIL released, and the library's errors as Python exceptions.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <optional>
#include <utility>

namespace nlgc_python {

// Raises the Python exception that stands for a failure of the library: ValueError for a
// refused argument (with the library's message), MemoryError for a failed allocation, and for a
// cancelled call the exception that Python's signal handler raised (KeyboardInterrupt on Ctrl-C).
[[noreturn]] void raise_as_python(std::exception_ptr failure);

// f() with the GIL released, so that other Python threads run meanwhile. The inputs must stay
// referenced by the caller for the duration.
template <class F>
auto without_gil(F&& f) -> decltype(f()) {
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
  if (failure) raise_as_python(failure);
  // A signal handler that raised at a poll after which the call had nothing left to stop.
  if (PyErr_Occurred()) throw pybind11::error_already_set();
  return std::move(*value);
}

}  // namespace nlgc_python
