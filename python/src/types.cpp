/*
 * Registers the library's option and result types with pybind11, so that Python builds options
 * from keywords and reads results as attributes. Options cannot be changed once built, whereas the
 * scalar fields of a Result can. The order of registration matters: a default argument is
 * converted to a Python object while its constructor is being defined, so its type has to be known
 * by then. Vectors are copied on each read, either into a list or, through to_array, into a NumPy
 * array.
 */
#include "types.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "nlgc/options.hpp"
#include "nlgc/result.hpp"

namespace py = pybind11;

namespace nlgc_python {

// Allocates a new array and fills it, so the result shares no memory with the vector and may
// outlive it. An empty vector gives an array of length 0. The caller must hold the GIL, since this
// creates a Python object.
py::array_t<double> to_array(const std::vector<double>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

namespace {

// The enums, Lags and Permutation come before Options because its constructor has defaults of
// these types. Moving Options above them would make the import of the module fail, not just a
// later call.
void bind_options(py::module_& m) {
  py::enum_<nlgc::Transform>(m, "Transform", "How each coordinate column is prepared.")
      .value("none", nlgc::Transform::none)
      .value("standardise", nlgc::Transform::standardise)
      .value("ranks", nlgc::Transform::ranks)
      .value("differences", nlgc::Transform::differences);

  py::enum_<nlgc::Missing>(m, "Missing", "What a test does with incomplete observations.")
      .value("refuse", nlgc::Missing::refuse)
      .value("drop", nlgc::Missing::drop);

  // Reading conditioning builds a new list each time, so appending to that list in Python leaves
  // the Lags as it was.
  py::class_<nlgc::Lags>(m, "Lags", "Lags of the cause, the effect, each conditioning series.")
      .def(py::init([](int cause, int effect, std::vector<int> conditioning) {
             // The braces fill the fields by position, and cause and effect are both ints: if the
             // struct's fields changed places, this would still compile and swap the two lags.
             return nlgc::Lags{cause, effect, std::move(conditioning)};
           }),
           py::kw_only(), py::arg("cause") = 1, py::arg("effect") = 1,
           py::arg("conditioning") = std::vector<int>{})
      .def_readonly("cause", &nlgc::Lags::cause)
      .def_readonly("effect", &nlgc::Lags::effect)
      .def_readonly("conditioning", &nlgc::Lags::conditioning);

  // Registered ahead of Permutation, whose constructor has adaptive as a default.
  py::enum_<nlgc::Neighbourhood>(m, "Neighbourhood",
                                 "The neighbours among which the surrogates exchange the cause.")
      .value("adaptive", nlgc::Neighbourhood::adaptive)
      .value("nearest", nlgc::Neighbourhood::nearest);

  // The three numbers have no defaults here, so Python must name each of them; only the
  // neighbourhood may be left out. The seed is an unsigned 64-bit value: whole numbers up to 2^64
  // - 1 arrive exactly, and a negative one is a TypeError.
  py::class_<nlgc::Permutation>(m, "Permutation", "Settings of the local-permutation surrogates.")
      .def(py::init([](int surrogates, int neighbours, std::uint64_t seed,
                       nlgc::Neighbourhood neighbourhood) {
             // Also filled by position: surrogates and neighbours are both ints, so their order
             // has to follow the struct's declaration.
             return nlgc::Permutation{surrogates, neighbours, seed, neighbourhood};
           }),
           py::kw_only(), py::arg("surrogates"), py::arg("neighbours"), py::arg("seed"),
           py::arg("neighbourhood") = nlgc::Neighbourhood::adaptive)
      .def_readonly("surrogates", &nlgc::Permutation::surrogates)
      .def_readonly("neighbours", &nlgc::Permutation::neighbours)
      .def_readonly("seed", &nlgc::Permutation::seed)
      .def_readonly("neighbourhood", &nlgc::Permutation::neighbourhood);

  // Zeros ask for the library's defaults; without surrogates, no permutation test.
  py::class_<nlgc::Options>(m, "Options", "The options of one test (nlgc::Options).")
      .def(py::init([](nlgc::Transform transform, nlgc::Lags lags, double bandwidth,
                       double sharpening_bandwidth, int variance_lags, int threads,
                       nlgc::Permutation permutation, bool sharpening, nlgc::Missing missing,
                       bool keep_surrogates) {
             // Starts from the library's own defaults and assigns field by field, so a field that
             // is not named here, such as cancel, keeps its default. A new option needs an
             // argument, an assignment and a read-only attribute, and its place in the lambda's
             // parameters must match its place in the py::arg list, since pybind11 pairs them by
             // position.
             nlgc::Options options;
             options.transform = transform;
             options.missing = missing;
             options.keep_surrogates = keep_surrogates;
             options.lags = std::move(lags);
             options.bandwidth = bandwidth;
             options.sharpening_bandwidth = sharpening_bandwidth;
             options.variance_lags = variance_lags;
             options.threads = threads;
             options.permutation = permutation;
             options.sharpening = sharpening;
             return options;
           }),
           py::kw_only(), py::arg("transform") = nlgc::Transform::standardise,
           py::arg("lags") = nlgc::Lags{}, py::arg("bandwidth") = 0.0,
           py::arg("sharpening_bandwidth") = 0.0, py::arg("variance_lags") = 0,
           py::arg("threads") = 0, py::arg("permutation") = nlgc::Permutation{},
           py::arg("sharpening") = true, py::arg("missing") = nlgc::Missing::refuse,
           py::arg("keep_surrogates") = false)
      .def_readonly("missing", &nlgc::Options::missing)
      .def_readonly("keep_surrogates", &nlgc::Options::keep_surrogates)
      .def_readonly("transform", &nlgc::Options::transform)
      .def_readonly("lags", &nlgc::Options::lags)
      .def_readonly("bandwidth", &nlgc::Options::bandwidth)
      .def_readonly("sharpening_bandwidth", &nlgc::Options::sharpening_bandwidth)
      .def_readonly("variance_lags", &nlgc::Options::variance_lags)
      .def_readonly("threads", &nlgc::Options::threads)
      .def_readonly("permutation", &nlgc::Options::permutation)
      .def_readonly("sharpening", &nlgc::Options::sharpening);
}

// These classes, apart from Result, have no constructor for Python: their objects come only from
// the library's results.
void bind_results(py::module_& m) {
  py::class_<nlgc::SeriesFlags>(m, "SeriesFlags", "Conditions of one input series.")
      .def_readonly("not_finite", &nlgc::SeriesFlags::not_finite)
      .def_readonly("no_variance", &nlgc::SeriesFlags::no_variance)
      .def_readonly("too_large", &nlgc::SeriesFlags::too_large)
      .def_readonly("autocorrelation", &nlgc::SeriesFlags::autocorrelation)
      .def_readonly("effective_size", &nlgc::SeriesFlags::effective_size)
      .def_readonly("persistent", &nlgc::SeriesFlags::persistent);

  // The series flags and the identical pairs are converted anew on each read, so a caller that
  // loops over them should keep the list in a variable.
  py::class_<nlgc::Diagnostics>(m, "Diagnostics", "Degenerate data of one test.")
      .def_readonly("series", &nlgc::Diagnostics::series)
      .def_readonly("identical", &nlgc::Diagnostics::identical)
      .def_readonly("T2_variance_unreliable", &nlgc::Diagnostics::T2_variance_unreliable)
      .def_readonly("HJ_variance_unreliable", &nlgc::Diagnostics::HJ_variance_unreliable)
      .def("any", &nlgc::Diagnostics::any, "Whether anything is flagged.");

  // T2_z and HJ_z are properties rather than plain fields so that they arrive as float64 arrays
  // instead of lists. Each read copies all the values, and writing into the array does not change
  // the result.
  py::class_<nlgc::PermutationResult>(m, "PermutationResult", "The surrogates' p-values.")
      .def_readonly("surrogates", &nlgc::PermutationResult::surrogates)
      .def_readonly("neighbours", &nlgc::PermutationResult::neighbours)
      .def_readonly("seed", &nlgc::PermutationResult::seed)
      .def_readonly("neighbourhood", &nlgc::PermutationResult::neighbourhood)
      .def_readonly("neighbours_used", &nlgc::PermutationResult::neighbours_used)
      .def_readonly("r_squared", &nlgc::PermutationResult::r_squared)
      .def_readonly("p_T2", &nlgc::PermutationResult::p_T2)
      .def_readonly("p_HJ", &nlgc::PermutationResult::p_HJ)
      .def_readonly("T2_mean", &nlgc::PermutationResult::T2_mean)
      .def_readonly("T2_sd", &nlgc::PermutationResult::T2_sd)
      .def_readonly("HJ_mean", &nlgc::PermutationResult::HJ_mean)
      .def_readonly("HJ_sd", &nlgc::PermutationResult::HJ_sd)
      .def_property_readonly("T2_z", [](const nlgc::PermutationResult& p) { return to_array(p.T2_z); })
      .def_property_readonly("HJ_z", [](const nlgc::PermutationResult& p) { return to_array(p.HJ_z); });

  // Writable, so that result_line can be handed the statistics of a result that came back
  // through the package.
  py::class_<nlgc::Result>(m, "Result", "What one test returns (nlgc::Result).")
      .def(py::init<>())
      .def_readwrite("n", &nlgc::Result::n)
      .def_readwrite("dropped", &nlgc::Result::dropped)
      .def_readwrite("d", &nlgc::Result::d)
      .def_readwrite("bandwidth", &nlgc::Result::bandwidth)
      .def_readwrite("sharpening_bandwidth", &nlgc::Result::sharpening_bandwidth)
      .def_readwrite("variance_lags", &nlgc::Result::variance_lags)
      .def_readwrite("T2", &nlgc::Result::T2)
      .def_readwrite("T2_z", &nlgc::Result::T2_z)
      .def_readwrite("p_T2", &nlgc::Result::p_T2)
      .def_readwrite("HJ", &nlgc::Result::HJ)
      .def_readwrite("HJ_z", &nlgc::Result::HJ_z)
      .def_readwrite("p_HJ", &nlgc::Result::p_HJ)
      .def_readonly("permutation", &nlgc::Result::permutation)
      .def_readonly("diagnostics", &nlgc::Result::diagnostics)
      // The computed numbers in one call, for callers that make many rows of results.
      .def("computed", [](const nlgc::Result& r) {
        // Callers unpack this tuple by position, so its order is part of the interface and has to
        // stay in step with the docstring below. The dropped count, the permutation and the
        // diagnostics are not in it and must be read as attributes.
        return py::make_tuple(r.n, r.d, r.bandwidth, r.sharpening_bandwidth, r.variance_lags,
                              r.T2, r.T2_z, r.p_T2, r.HJ, r.HJ_z, r.p_HJ);
      }, "(n, d, bandwidth, sharpening_bandwidth, variance_lags, T2, T2_z, p_T2, HJ, HJ_z, p_HJ)");
}

}  // namespace

// Options go first so that Neighbourhood is registered before PermutationResult, which returns it;
// otherwise the generated docstring would show the C++ name. Call this once per module, as
// pybind11 refuses to register a type twice.
void bind_types(py::module_& m) {
  bind_options(m);
  bind_results(m);
}

}  // namespace nlgc_python
