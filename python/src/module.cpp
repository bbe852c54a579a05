// nlgc._native: the library's types and entry points for the nlgc package, which checks the
// arguments' types and labels the results. Every test runs with the GIL released.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "blocks.h"
#include "call.h"
#include "many.h"
#include "nlgc/nlgc.hpp"
#include "series.h"
#include "signal_check.h"
#include "types.h"
#include "windows.h"

namespace py = pybind11;
using namespace nlgc_python;

namespace {

// Takes the options by value, so the check goes into a copy and the caller's Options object is
// left unchanged. Each call gets a check of its own.
nlgc::Options cancellable(nlgc::Options options) {
  options.cancel = python_signal_check();
  return options;
}

// The pattern of the entry points that take series: wrap the Python objects while holding the GIL,
// add the signal check, then call the library without the GIL.
nlgc::Result run_test(py::handle cause, py::handle effect, const py::list& conditioning,
                      const nlgc::Options& options) {
  const SeriesSet series(cause, effect, conditioning);
  const nlgc::Options run = cancellable(options);
  // Passing the series lets a mismatch be reported by length. If the library refuses "effect" for
  // its length, with 90 values against 100 in the cause, Python sees "y: 90 values, but x has
  // 100".
  return without_gil(
      [&] {
        return nlgc::run_test(series.cause(), series.effect(), series.conditioning(), run);
      },
      &series);
}

// x takes the place of the cause and y that of the effect. The fixed array of four Results reaches
// Python as a list.
std::array<nlgc::Result, 4> run_both_directions(py::handle x, py::handle y,
                                                const py::list& conditioning,
                                                const nlgc::Options& options) {
  const SeriesSet series(x, y, conditioning);
  const nlgc::Options run = cancellable(options);
  return without_gil(
      [&] {
        return nlgc::run_both_directions(series.cause(), series.effect(), series.conditioning(),
                                         run);
      },
      &series);
}

// Returns the T2_z and HJ_z values as a pair of arrays for the surrogates selected by first and
// count, which lets a caller split the surrogates over several calls.
py::tuple surrogate_statistics(py::handle cause, py::handle effect, const py::list& conditioning,
                               const nlgc::Options& options, int first, int count) {
  const SeriesSet series(cause, effect, conditioning);
  const nlgc::Options run = cancellable(options);
  const nlgc::SurrogateStatistics statistics = without_gil(
      [&] {
        return nlgc::surrogate_statistics(series.cause(), series.effect(), series.conditioning(),
                                          run, first, count);
      },
      &series);
  // The arrays are made after without_gil has returned, because creating numpy objects needs the
  // GIL.
  return py::make_tuple(to_array(statistics.T2_z), to_array(statistics.HJ_z));
}

// Copies the values, so the result can be used without the GIL and without a hold on the array.
// The end pointer is right only for contiguous data, which the c_style parameter type ensures.
std::vector<double> to_vector(const py::array_t<double, py::array::c_style>& array) {
  return std::vector<double>(array.data(), array.data() + array.size());
}

// Takes the surrogates' statistics as arrays, which may have been gathered from several calls of
// surrogate_statistics, together with the observed values.
nlgc::PermutationResult summarise_surrogates(double observed_T2_z, double observed_HJ_z,
                                             const py::array_t<double, py::array::c_style>& T2_z,
                                             const py::array_t<double, py::array::c_style>& HJ_z,
                                             const nlgc::Permutation& permutation) {
  nlgc::SurrogateStatistics all;
  all.T2_z = to_vector(T2_z);
  all.HJ_z = to_vector(HJ_z);
  // No series are passed on, so any refusal keeps the library's wording, apart from the argument's
  // name.
  return without_gil([&] {
    return nlgc::summarise_surrogates(observed_T2_z, observed_HJ_z, all, permutation);
  });
}

// The test on samples: cause and conditioning are lists of one-dimensional C-contiguous
// float64 arrays (columns), read in place. The library's "conditioning" is the package's z.
nlgc::Result run_test_on_samples(const py::list& cause, py::handle effect,
                                 const py::list& conditioning, int effect_past,
                                 int largest_lag, const nlgc::Options& options) {
  // Keeps a reference to each column until the function returns, and so through the whole library
  // call.
  std::vector<py::array_t<double, py::array::c_style>> held;
  // Checks one column and returns a view of it. `name` is the package's name for the column, such
  // as "x[1]", since errors raised here never reach the library's translation.
  auto column = [&held](py::handle item, const std::string& name) {
    if (!py::isinstance<py::array_t<double, py::array::c_style>>(item) ||
        py::reinterpret_borrow<py::array>(item).ndim() != 1)
      throw py::type_error(name + ": expected a one-dimensional C-contiguous float64 array");
    held.push_back(py::reinterpret_borrow<py::array_t<double, py::array::c_style>>(item));
    return nlgc::Series(held.back().data(), static_cast<std::size_t>(held.back().shape(0)));
  };
  // Saves reallocations only. The views point at numpy's buffers, so they would survive `held`
  // moving its elements.
  held.reserve(cause.size() + 1 + conditioning.size());
  std::vector<nlgc::Series> x, z;
  for (std::size_t c = 0; c < cause.size(); ++c)
    x.push_back(column(cause[c], "x[" + std::to_string(c) + "]"));
  const nlgc::Series y = column(effect, "y");
  for (std::size_t c = 0; c < conditioning.size(); ++c)
    z.push_back(column(conditioning[c], "z[" + std::to_string(c) + "]"));
  const nlgc::Samples samples{x, y, z, effect_past, largest_lag};
  const nlgc::Options run = cancellable(options);
  // without_gil gets no SeriesSet because there is none here: the cause may have several columns.
  // The names that differ from those of run_test are therefore put right inside the lambda, before
  // the error reaches raise_as_python.
  return without_gil([&] {
    try {
      return nlgc::run_test_on_samples(samples, run);
    } catch (const nlgc::Error& error) {
      // The package's names: z for the conditioning columns, x[0] for the first cause column.
      std::string message = error.what();
      // This text can stand in the middle of a message, where raise_as_python, which replaces only
      // the name at the start, would leave it as it is.
      const std::string first = " but cause[0] has ";
      if (const auto at = message.find(first); at != std::string::npos)
        message.replace(at, first.size(), " but x[0] has ");
      const std::string library = "conditioning";
      // Other arguments keep their library names here, because raise_as_python already turns
      // "cause" into "x" and "effect" into "y". The error code is passed on unchanged, so
      // cancellation and failed allocation still map to their own Python exceptions.
      if (error.argument() != library || !message.starts_with(library))
        throw nlgc::Error(error.code(), message, error.argument(), error.index());
      // The message and the argument must change together, since raise_as_python compares the
      // start of the message with the argument and index. "conditioning[1]: ..." becomes "z[1]:
      // ..." with argument "z" and index 1, which match, so "z[1]" is what Python shows.
      throw nlgc::Error(error.code(), "z" + message.substr(library.size()), "z", error.index());
    }
  });
}

// Returns the pair (test, sharpening). The call goes through without_gil so that a refused N or d
// becomes a ValueError, as in the tests themselves.
py::tuple default_bandwidths(int N, int d) {
  const nlgc::Bandwidths b = without_gil([&] { return nlgc::default_bandwidths(N, d); });
  return py::make_tuple(b.test, b.sharpening);
}

std::string hypothesis_line(const std::string& cause, const std::string& effect,
                            const std::vector<std::string>& conditioning, bool ranks) {
  return nlgc::hypothesis_line(cause, effect, conditioning, ranks);
}

// d of a test with these lags: one conditioning series per entry of lag_conditioning.
int coordinates(int lag_cause, int lag_effect, std::vector<int> lag_conditioning) {
  // The size is taken before the vector is moved into Lags. Inside the call, it could be read
  // after the move, because the order in which arguments are evaluated is unspecified. Lags [1, 2]
  // give 2 conditioning series.
  const int series = static_cast<int>(lag_conditioning.size());
  return nlgc::coordinates(nlgc::Lags{lag_cause, lag_effect, std::move(lag_conditioning)}, series);
}

// Uses without_gil for its error translation, like default_bandwidths.
int default_variance_lags(int N) {
  return without_gil([&] { return nlgc::default_variance_lags(N); });
}

// The addresses of the values that a call with these arguments hands to the library: the
// tests compare them with the caller's arrays to show that nothing was copied.
py::list series_addresses(py::handle cause, py::handle effect, const py::list& conditioning) {
  // Built exactly as in run_test, so the addresses are those that a real call would use.
  const SeriesSet series(cause, effect, conditioning);
  py::list addresses;
  // Cast to an integer type so that Python receives plain numbers, in the order cause, effect,
  // conditioning.
  addresses.append(reinterpret_cast<std::uintptr_t>(series.cause().data()));
  addresses.append(reinterpret_cast<std::uintptr_t>(series.effect().data()));
  for (const nlgc::Series& s : series.conditioning())
    addresses.append(reinterpret_cast<std::uintptr_t>(s.data()));
  return addresses;
}

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The nlgc library's types and entry points; use the nlgc package, which checks the "
            "arguments.";
#if PYBIND11_VERSION_MAJOR == 2 && PYBIND11_VERSION_MINOR < 12
  // pybind11 before 2.12 reads numpy's type descriptors in numpy 1's layout: under numpy 2 the
  // arrays it makes get wrong strides (wrong numbers, silently), and its first numpy call can
  // deadlock two threads. Refused, in one line, rather than run.
  const std::string numpy_version =
      py::module_::import("numpy").attr("__version__").cast<std::string>();
  // rfind with position 0 tests for a prefix: "1.26.4" passes and "2.0.1" is refused. Throwing
  // here makes the import itself fail, before anything has been bound.
  if (numpy_version.rfind("1.", 0) != 0)
    throw py::import_error("nlgc._native was built with pybind11 " +
                           std::to_string(PYBIND11_VERSION_MAJOR) + "." +
                           std::to_string(PYBIND11_VERSION_MINOR) +
                           ", which does not support numpy " + numpy_version +
                           ": build it with pybind11 2.12 or later, or use numpy 1");
#endif
  // The types come first because pybind11 writes each function's signature when it is defined: a
  // type registered later would appear in the docstrings under its C++ name.
  bind_types(m);
  bind_blocks(m);
  // The names given to py::arg are the keywords that Python callers may use, so renaming one
  // changes the interface even if the C++ parameter keeps its name.
  m.def("run_test", &run_test, py::arg("cause"), py::arg("effect"), py::arg("conditioning"),
        py::arg("options"));
  m.def("run_both_directions", &run_both_directions, py::arg("x"), py::arg("y"),
        py::arg("conditioning"), py::arg("options"));
  m.def("surrogate_statistics", &surrogate_statistics, py::arg("cause"), py::arg("effect"),
        py::arg("conditioning"), py::arg("options"), py::arg("first"), py::arg("count"));
  m.def("summarise_surrogates", &summarise_surrogates, py::arg("observed_T2_z"),
        py::arg("observed_HJ_z"), py::arg("T2_z"), py::arg("HJ_z"), py::arg("permutation"));
  m.def("run_windows", &run_windows, py::arg("cause"), py::arg("effect"),
        py::arg("conditioning"), py::arg("options"), py::arg("starts"), py::arg("length"),
        py::arg("workers"));
  m.def("run_many", &run_many, py::arg("series"), py::arg("tests"), py::arg("workers"));
  m.def("run_test_on_samples", &run_test_on_samples, py::arg("cause"), py::arg("effect"),
        py::arg("conditioning"), py::arg("effect_past"), py::arg("largest_lag"),
        py::arg("options"));
  m.def("default_bandwidths", &default_bandwidths, py::arg("N"), py::arg("d"));
  m.def("default_variance_lags", &default_variance_lags, py::arg("N"));
  // Bound straight to the library function, as are padded_rows and result_line, so it runs with
  // the GIL held and without the translation in raise_as_python.
  m.def("bandwidth_line", &nlgc::bandwidth_line, py::arg("bandwidth"));
  m.def("hypothesis_line", &hypothesis_line, py::arg("cause"), py::arg("effect"),
        py::arg("conditioning"), py::arg("ranks"));
  m.def("result_line", &nlgc::result_line, py::arg("result"), py::arg("lag"));
  m.def("coordinates", &coordinates, py::arg("lag_cause"), py::arg("lag_effect"),
        py::arg("lag_conditioning"));
  m.def("series_addresses", &series_addresses, py::arg("cause"), py::arg("effect"),
        py::arg("conditioning"));
}
