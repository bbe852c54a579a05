/*
 * Builds the callable that a running test polls: it limits its own rate, takes the GIL, and lets
 * Python handle pending signals.
 */
#include "signal_check.h"

#include <pybind11/pybind11.h>

#include <chrono>
#include <memory>

namespace py = pybind11;

namespace nlgc_python {

std::function<bool()> python_signal_check() {
  using clock = std::chrono::steady_clock;
  // Shared, so that copies of the std::function keep one clock. It starts at the present time, so
  // the first poll already checks.
  auto next = std::make_shared<clock::time_point>(clock::now());
  return [next]() {
    const clock::time_point now = clock::now();
    if (now < *next) return false;
    *next = now + std::chrono::milliseconds(10);
    py::gil_scoped_acquire gil;
    // Nonzero means that a handler raised; the exception stays set for raise_as_python to pass on.
    return PyErr_CheckSignals() != 0;
  };
}

}  // namespace nlgc_python
