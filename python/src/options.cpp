#include "options.h"

#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <string>

namespace py = pybind11;

namespace nlgc_python {

namespace {

nlgc::Transform transform_named(const std::string& name) {
  if (name == "none") return nlgc::Transform::none;
  if (name == "standardise") return nlgc::Transform::standardise;
  if (name == "ranks") return nlgc::Transform::ranks;
  throw py::value_error("transform must be 'standardise', 'ranks' or 'none', not '" + name + "'");
}

// Polled by the library on the calling thread between blocks of work. Python runs its signal
// handlers only when asked, and only with the GIL: this check asks, so Ctrl-C raises
// KeyboardInterrupt in the handler and stops the call. Taking the GIL costs other threads, so
// the check does so at most every 10 ms.
std::function<bool()> python_signal_check() {
  using clock = std::chrono::steady_clock;
  auto next = std::make_shared<clock::time_point>(clock::now());
  return [next]() {
    const clock::time_point now = clock::now();
    if (now < *next) return false;
    *next = now + std::chrono::milliseconds(10);
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
  };
}

}  // namespace

nlgc::Options options_from(const py::dict& keywords) {
  nlgc::Options options;
  for (const auto& [key_handle, value] : keywords) {
    const std::string key = py::cast<std::string>(key_handle);
    if (key == "transform")
      options.transform = transform_named(py::cast<std::string>(value));
    else if (key == "lag_cause")
      options.lags.cause = py::cast<int>(value);
    else if (key == "lag_effect")
      options.lags.effect = py::cast<int>(value);
    else if (key == "lag_conditioning")
      options.lags.conditioning = py::cast<std::vector<int>>(value);
    else if (key == "bandwidth")
      options.bandwidth = py::cast<double>(value);
    else if (key == "sharpening_bandwidth")
      options.sharpening_bandwidth = py::cast<double>(value);
    else if (key == "sharpening")
      options.sharpening = py::cast<bool>(value);
    else if (key == "variance_lags")
      options.variance_lags = py::cast<int>(value);
    else if (key == "threads")
      options.threads = py::cast<int>(value);
    else if (key == "surrogates")
      options.permutation.surrogates = py::cast<int>(value);
    else if (key == "neighbours")
      options.permutation.neighbours = py::cast<int>(value);
    else if (key == "seed")
      options.permutation.seed = py::cast<std::uint64_t>(value);
    else
      throw py::type_error("unknown option '" + key + "'");
  }
  options.cancel = python_signal_check();
  return options;
}

}  // namespace nlgc_python
